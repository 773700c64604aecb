// The terminal subsystem: the emulated serial and keyboard driver, timed key
// input under the call's limits, and the byte stream of text, colours and
// cursor moves that reaches the caller and the local screen.
//
// It knows nothing of the message: callers position the cursor themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seam/backends.hpp"
#include "seam/keys.hpp"

namespace vorlan {

constexpr uint8_t CONTROL_STAND_IN = 0xFE;  // the small square of code page 437
constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;  // the caller's screen when nothing tells its height
using seam::MAX_SCREEN_ROWS;
using seam::MIN_SCREEN_ROWS;

// What the command line says of the call, filled once at start-up. (The
// sysop's password and access belong to the files that they open:
// SysopAccess, files/sysop.hpp.)
struct CallSettings {
    uint8_t port = 0;          // serial port, counted from 1
    uint16_t rate = 0;         // bit/s; 0 is local mode
    uint16_t remote = 0;       // 1: a caller is on the line
    uint16_t show_local = 0;   // option S: mirror output on the local screen
    int32_t call_start = 0;    // clock second when the command line was done
    int32_t time_allowed = 0;  // seconds for the whole call
    int32_t idle_allowed = 0;  // seconds one key wait may last
};

// The register block of every driver call; registers a call does not set
// keep what the previous call returned.
struct DriverRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    bool carry = false;
    bool zero = false;  // zero flag, as BIOS 01h reports it
    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
};

// Where this program last put the cursor and which colours it selected.
struct TerminalState {
    int16_t column = 0;  // 0 until the screen is first cleared: goto_xy is off
    int16_t row = 0;
    uint16_t foreground = 0;  // colour number, code - 30
    uint16_t background = 0;  // colour number, code - 40
    uint16_t bold = 0, underline = 0, blink = 0, reverse = 0, concealed = 0;
};

// Whoever draws what the screen shows now. When the terminal has lost the
// screen (the program was stopped and went on) or its height changed, the
// next key wait asks the owner to draw all of it again. A modal view puts
// itself in front of the owner it covers for as long as it shows
// (ScreenOwnerScope). The screens under it take a new height into their
// state at once, so that whoever closes the modal view draws them right.
class ScreenOwner {
  public:
    // Draws the whole screen again, for the height rows() tells now.
    virtual void repaint() = 0;
    // Takes the height rows() tells now into this screen's state and into
    // that of the screens it covers; draws nothing.
    virtual void follow_height() = 0;

  protected:
    ~ScreenOwner() = default;
};

// Shows, and takes back, the warning that a limit of the call is near (the
// setting VORLAN_WARN). The next key takes it back and is then the key of
// the wait it came up in, as if there had been no warning.
class LimitWarning {
  public:
    enum class Limit { inactivity, call_time };
    virtual void show(Limit limit, int32_t seconds_left) = 0;
    virtual void take_back() = 0;

  protected:
    ~LimitWarning() = default;
};

// Why the process ends, beside its exit code.
enum class Ending : uint8_t {
    caller_gone,  // the carrier, a hang-up signal, the line or the keyboard gone
    inactivity,   // the inactivity allowance ran out
    call_time,    // the call's time allowance ran out
    sysop_abort,  // Alt-K on the local keyboard
    password,     // the sysop password given wrongly three times
    saved,
    abandoned,
    no_line,  // the driver did not answer at start-up
};

// Interrupt services the emulated driver answers: FOSSIL (INT 14h) and the
// BIOS keyboard (INT 16h).
enum class Service { fossil, keyboard };

class Terminal {
  public:
    explicit Terminal(seam::Backends& backends) : backends_(backends) {}

    CallSettings settings;
    DriverRegs regs;
    TerminalState state;

    // Driver operations.
    void port_init(uint8_t port);
    void port_set_rate(uint8_t port, uint16_t rate);
    uint16_t port_carrier(uint8_t port);

    // The caller's screen height: rows 1 to rows() are drawn.
    int16_t rows() const { return rows_; }
    // A line feed at row rows() scrolls the rows drawn and no others: the
    // height is the one the caller's terminal reported itself, or nothing
    // told any and the screen has the 25 rows it always had, or the line
    // keeps a scrolling region of the rows drawn. Otherwise the terminal may
    // be taller than the rows drawn, and a scroll is drawn as a repaint.
    bool last_row_scrolls() const { return last_row_scrolls_; }
    // Takes the height the setting, the line or the console tell now; when
    // it changed, the screen's owner draws the screen again. Every key wait
    // does this first.
    void follow_screen_size();

    // Timed key input.
    KeyCode get_key();
    // The key get_key() would return now, left waiting; 0 when none is
    // there (get_key would wait). A caller's key pair shows as 256.
    KeyCode waiting_key();
    // Drops the keys that have come and wait unread (the line's or, in local
    // mode, the keyboard's): typed before a question showed, they are no
    // answer to it.
    void discard_typed_ahead();
    // The rest of an ANSI cursor sequence after an ESC: 5, 24, 4, 19, 27 or 0.
    KeyCode decode_escape();

    // Screen output.
    void put_char(int ch);
    void put_string(const char* s);
    // Text that came from a file written by someone else (a quoted message,
    // an imported file): each byte below 20h goes out as CONTROL_STAND_IN so
    // that it cannot act on the caller's terminal, and the columns stay right.
    void put_text(const char* s);
    void put_text(const char* s, size_t n);  // the first n bytes of s, as above
    void goto_xy(int16_t column, int16_t row);
    void cursor_up(int16_t n);
    void cursor_down(int16_t n);
    void cursor_forward(int16_t n);
    void cursor_back(int16_t n);
    void set_attribute(int16_t code);
    // ESC [ K: the row from the cursor to its end shows blanks.
    void erase_to_end();
    void clear_screen();
    void erase_all_rows();
    // Before a screen the terminal lost is drawn again: colours and
    // attributes back to the terminal's own, then clear_screen().
    void clear_for_repaint();

    // The owner of the screen from now on; returns the one before.
    ScreenOwner* set_screen_owner(ScreenOwner* owner) {
        ScreenOwner* previous = screen_owner_;
        screen_owner_ = owner;
        return previous;
    }

    void set_limit_warning(LimitWarning* warning) { limit_warning_ = warning; }
    // The screen's owner draws it all again (nothing before start-up drew it).
    void repaint_screen() {
        if (screen_owner_ != nullptr) screen_owner_->repaint();
    }

    [[noreturn]] void end_process(int code, Ending why) {
        ending_ = why;
        backends_.exit.end(code);
        __builtin_unreachable();  // Exit::end never returns
    }
    // Why the process is ending (caller_gone when the platform ended it).
    Ending ending() const { return ending_; }
    int32_t clock_now() { return backends_.clock.now(); }

  private:
    void driver_call(Service service);  // the interrupt, with regs in and out
    uint16_t port_receive(uint8_t port);
    void port_send(uint8_t port, uint8_t byte);
    // port_send of each of the n bytes, the line taking them in one call.
    void port_send_run(uint8_t port, const char* bytes, size_t n);
    void local_write(uint8_t ch);
    KeyCode local_read_key();
    uint16_t local_key_waiting();
    int key_ready();
    KeyCode take_key();  // the key key_ready() found
    void check_local_abort();
    // The height as the sysop's setting, the line or the console tell it
    // now, else as the host passed it.
    int16_t told_rows();
    // Finds whether last_row_scrolls() holds for the height drawn, and tells
    // the line when that changed.
    void decide_scrolling();
    // The n bytes as put_char of each would send them.
    void put_run(const char* s, size_t n);
    void send_sequence(const char* format, int a, int b = -1);

    seam::Backends& backends_;
    int16_t rows_ = SCREEN_ROWS;           // the caller's screen height
    bool rows_told_ = false;               // the line and the console know the height
    bool last_row_scrolls_ = true;         // a line feed at row rows_ scrolls just rows 1 to rows_
    bool scrolling_told_ = false;          // the line knows last_row_scrolls_
    ScreenOwner* screen_owner_ = nullptr;  // nullptr: nothing to repaint yet
    LimitWarning* limit_warning_ = nullptr;
    bool warning_up_ = false;   // a limit's warning shows: the next key takes it back
    bool time_warned_ = false;  // the call's time has had its warning
    Ending ending_ = Ending::caller_gone;
    char ansi_buffer_[80] = {};  // each parameterised sequence is built here
};

// Makes owner the screen's owner while it lives; the one before comes back.
class ScreenOwnerScope {
  public:
    ScreenOwnerScope(Terminal& terminal, ScreenOwner& owner)
        : terminal_(terminal), previous_(terminal.set_screen_owner(&owner)) {}
    ~ScreenOwnerScope() { terminal_.set_screen_owner(previous_); }
    ScreenOwnerScope(const ScreenOwnerScope&) = delete;
    ScreenOwnerScope& operator=(const ScreenOwnerScope&) = delete;
    // What the owner covers: it draws that first, then itself on top.
    ScreenOwner* covered() const { return previous_; }
    // The covered screens follow the height (a modal owner's follow_height).
    void follow_covered() const {
        if (previous_ != nullptr) previous_->follow_height();
    }

  private:
    Terminal& terminal_;
    ScreenOwner* previous_;
};

}  // namespace vorlan

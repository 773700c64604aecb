// Every service the program stands on, one interface each: the caller's
// line, the local console and the clock (what the emulated driver stands
// on), the sleep of the key wait, text streams and the file system, the
// draft store, the one way out of the process with the hook it tells first,
// and the start-up messages; beside them the settings read once at start-up
// and the range of screen heights. The program gets the Linux versions
// (linux/, plugged in by main.cpp); tests hand in fakes with scripted input
// and captured output.
//
// Nothing here knows about the editor: bytes and key words in, bytes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vorlan::seam {

// Seconds on a monotonic clock.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual int32_t now() = 0;
};

// The caller's line. Every call returns at once.
class Line {
  public:
    virtual ~Line() = default;
    virtual bool open(unsigned port) = 0;     // 1-based port; false: the line cannot be used
    virtual void set_rate(uint32_t bps) = 0;  // 8N1 at bps; ignored by non-tty lines
    virtual int peek() = 0;                   // next received byte, left waiting; -1 none
    virtual int receive() = 0;                // next received byte, taken; -1 none
    virtual bool send(uint8_t byte) = 0;      // queued for transmit; false: dropped
    // The n bytes (n > 0) taken or dropped as n calls of send() would do
    // it, in one call (screen output is sent in runs); the answer is the
    // last byte's.
    virtual bool send_run(const uint8_t* bytes, size_t n) = 0;
    virtual bool carrier() = 0;  // false once the peer has hung up
    // After open() failed: what was wrong, in one line for the sysop (the
    // setting, its value and the reason); empty when there is nothing to say.
    virtual std::string why_not() const { return {}; }
    // The caller's screen height as far as the line learns it (the telnet
    // client's window size report, the tty's window size); 0: not known.
    virtual int caller_rows() { return 0; }
    // True when caller_rows() is the caller's terminal's own report (telnet's
    // window size report); false for the size of a tty, which the host that
    // made it chose.
    virtual bool rows_from_caller() { return false; }
    // True when a line option keeps a scrolling region of the rows drawn on
    // the caller's terminal (vt, bbs): a line feed at the last row drawn
    // then scrolls those rows alone, however tall the terminal is.
    virtual bool keeps_scroll_region() const { return false; }
    // The height the program draws for from now on.
    virtual void screen_rows(int rows) { (void)rows; }
    // True once when what the caller's screen shows may be wrong (the line
    // began to send the caller another character set): the next key wait
    // draws it all again.
    virtual bool screen_lost() { return false; }
    // Whether a line feed at the last row drawn scrolls the rows drawn and no
    // others (false: the caller's terminal may have rows below them).
    virtual void last_row_scrolls(bool scrolls) { (void)scrolls; }
    // True when a key option sends a caller's keys as the local keyboard's
    // (the arrows, Home, End...): a NUL and the PC scan code; a NUL of the
    // caller's own never arrives then.
    virtual bool key_pairs() const { return false; }
};

// The sysop's keyboard and screen. Key words are BIOS words: AH scan code,
// AL character.
class Console {
  public:
    virtual ~Console() = default;
    virtual void start(bool remote) = 0;   // once, when the mode is known
    virtual void write(uint8_t byte) = 0;  // local screen output (ANSI interpreted)
    virtual int peek_key() = 0;            // waiting key word, left waiting; -1 none
    virtual int read_key() = 0;            // key word, taken; waits for one if needed
    // True once when the screen the program drew may be gone (the process
    // was stopped and went on): the next key wait repaints it.
    virtual bool screen_lost() { return false; }
    // The terminal's height (local mode); 0: not known.
    virtual int terminal_rows() { return 0; }
    // The height the program draws for from now on.
    virtual void screen_rows(int rows) { (void)rows; }
};

// Sleep between key-wait passes. Returns when the line or the console may
// have input, the line may have hung up, or the clock has reached
// deadline (a Clock second). A deadline of NO_DEADLINE waits for input only.
class Waiter {
  public:
    static constexpr int32_t NO_DEADLINE = INT32_MAX;
    virtual ~Waiter() = default;
    virtual void wait(int32_t deadline) = 0;
};

// A stream with the text-mode rules of the program's files: CR LF on disk is
// LF in memory, a LF written reaches the disk as CR LF, and 1Ah ends reading.
class TextStream {
  public:
    virtual ~TextStream() = default;
    virtual int get() = 0;               // next byte, or -1 at end of file or error
    virtual bool put(uint8_t byte) = 0;  // false: the write failed
    virtual bool error() const = 0;      // sticky error indicator
    virtual bool close() = 0;            // false: the close reported a failure
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<TextStream> open_read(const std::string& name) = 0;
    virtual std::unique_ptr<TextStream> open_write(const std::string& name) = 0;
    // Like open_write, but the file is only replaced when the stream closes
    // without a fault, all of it at once: a failure leaves the old file as
    // it was. (Plain open_write where that cannot be had.)
    virtual std::unique_ptr<TextStream> open_replace(const std::string& name) {
        return open_write(name);
    }
    virtual bool remove(const std::string& name) = 0;
};

// Whose draft it is. Every draft's bytes begin with two lines: a mark, and
// the owner line naming its caller; a file of the store whose second line
// is another's belongs to that other caller.
struct DraftOwner {
    std::string key;      // hexadecimal digits, a digest of the caller's name: the file's name
    std::string line;     // the owner line
    std::string old_key;  // the digits an earlier version named the file by ("" none)
};

// Drafts kept between calls, one a caller. The store hands out, replaces
// and removes only files whose owner line is the one it is given.
class DraftStore {
  public:
    enum class Found { none, draft, cut };
    static constexpr size_t MAX_BYTES = 64 * 1024;  // 374 lines of 79 and their ends fit
    virtual ~DraftStore() = default;
    // none: no draft, or a file that is no draft of this caller's (left
    // alone); cut: a file larger than a draft can be, its first MAX_BYTES
    // (the file stays as it is).
    virtual Found read(const DraftOwner& owner, std::string& bytes) = 0;
    // The whole draft or nothing: a new file, on the disk, put in place of
    // the old one. False when it could not be written.
    virtual bool write(const DraftOwner& owner, const std::string& bytes) = 0;
    virtual void remove(const DraftOwner& owner) = 0;
};

// Told first on every way out, while the caller's line may still be there:
// the program's last chance to keep what the caller typed. True when the
// exchange file was just written (VORLAN_ABORT then leaves it).
class EndingHook {
  public:
    virtual bool before_end(int code) = 0;

  protected:
    ~EndingHook() = default;
};

// Every way out of the process goes through here. The Linux version restores
// the console, flushes the line's queue for a bounded time and ends the
// process; a test's version records the code and unwinds.
class Exit {
  public:
    virtual ~Exit() = default;
    [[noreturn]] virtual void end(int code) = 0;
    // The hook end() tells first; nullptr for none.
    virtual void set_hook(EndingHook* hook) { (void)hook; }
};

// The start-up failure messages. Standard error on Linux, so that they
// never reach a caller connected through stdio.
class Diagnostics {
  public:
    virtual ~Diagnostics() = default;
    virtual void write(const char* text) = 0;
};

// Screen heights the program draws for. A height a line or a console
// reports is kept in this range: a report of 3 or 3,000 rows is a fault,
// not a screen. A setting outside it is left out (and said so).
constexpr int MIN_SCREEN_ROWS = 16;
constexpr int MAX_SCREEN_ROWS = 200;

// What the sysop or the host's wrapper set for the program, read once at
// start-up.
struct Settings {
    enum class Drafts { off, exchange_file, store };
    enum class Keys { standard, extended };
    // The caller's character set as the host tells it: UTF-8, code page 437
    // (or US-ASCII), or to be learnt from the caller's own bytes.
    enum class Charset { not_told, utf8, cp437, from_caller };
    static constexpr int MAX_DRAFT_DAYS = 3650;  // ten years

    int rows = 0;                 // VORLAN_ROWS: the caller's screen height; 0 not set
    int host_rows = 0;            // VORLAN_HOST_ROWS: the host's word for it; 0 not set
    Drafts drafts = Drafts::off;  // VORLAN_DRAFTS: msgtmp, or a directory (the store)
    std::string caller;           // VORLAN_CALLER: whose drafts; "" keeps none in the store
    int draft_days = 7;           // VORLAN_DRAFT_DAYS: older drafts are removed unasked
    int warn_seconds = 0;         // VORLAN_WARN: a warning so long before a limit; 0 none
    Keys keys = Keys::standard;   // VORLAN_KEYS=extended: undo, reformat, blocks, replace
    std::string quote_author;     // VORLAN_QUOTE_AUTHOR: quotes go in behind its initials (cp437)
    Charset charset = Charset::not_told;  // VORLAN_CHARSET: utf-8, cp437, us-ascii or auto

    static const Settings& none() {
        static const Settings nothing_set;
        return nothing_set;
    }
};

// Where there is no store.
class NoDrafts : public DraftStore {
  public:
    Found read(const DraftOwner&, std::string&) override { return Found::none; }
    bool write(const DraftOwner&, const std::string&) override { return false; }
    void remove(const DraftOwner&) override {}
    static NoDrafts& instance() {
        static NoDrafts none;
        return none;
    }
};

// What the emulated driver and the files subsystem are handed.
struct Backends {
    Line& line;
    Console& console;
    Clock& clock;
    Waiter& waiter;
    FileSystem& files;
    Exit& exit;
    Diagnostics& diagnostics;
    const Settings& settings = Settings::none();
    DraftStore& drafts = NoDrafts::instance();
};

}  // namespace vorlan::seam

// The local console on Linux: the terminal the program runs in (local
// mode), or the sysop's tty named by VORLAN_CONSOLE (remote mode), or
// nothing at all.
//
// A console that is a terminal goes raw at start and gets its modes back at
// exit. Keys are decoded into BIOS words; in a UTF-8 locale the bytes 80h to
// FFh are shown as their code page 437 glyphs and typed characters arrive as
// code page 437 bytes. A terminal taller than the rows the program draws
// for gets a scrolling region of just those rows when the program first
// clears the screen, moved when that height changes.
#pragma once

#include <poll.h>
#include <termios.h>

#include "bytes/key_decoder.hpp"
#include "linux/channel.hpp"
#include "linux/tty_modes.hpp"
#include "seam/backends.hpp"

namespace vorlan::os {

class LinuxConsole : public seam::Console {
  public:
    static constexpr size_t OUTPUT_BOUND = 1 << 20;
    static constexpr size_t KEY_BOUND = 1 << 16;  // decoded keys before reading pauses

    explicit LinuxConsole(seam::Diagnostics& diagnostics)
        : diagnostics_(diagnostics), queue_(OUTPUT_BOUND) {}

    // read_key() sleeps through this waiter when no key is there, and ends
    // the process through exit when the call is over meanwhile; connected
    // once, right after construction (the waiter needs the console too).
    void connect(seam::Waiter& waiter, seam::Exit& exit) {
        waiter_ = &waiter;
        exit_ = &exit;
    }

    void start(bool remote) override;
    void write(uint8_t byte) override;
    int peek_key() override;
    int read_key() override;
    bool screen_lost() override;
    int terminal_rows() override;
    void screen_rows(int rows) override;

    bool started() const { return started_; }
    bool remote() const { return remote_; }
    bool keyboard_lost() const { return keyboard_lost_; }
    bool has_key() const { return decoder_.has_key(); }
    void before_sleep() {
        take_back();
        drain();
    }
    // A key wait must return to repaint the screen.
    bool repaint_due() {
        take_back();
        return screen_lost_;
    }
    void add_poll(pollfd* fds, int& count);
    bool after_poll(const pollfd* fds);
    int64_t hold_until_ms() const { return decoder_.release_at(); }
    void tick(int64_t now_ms) { decoder_.tick(now_ms); }
    bool output_waiting() const { return !queue_.empty(); }
    int out_fd() const { return channel_.out_fd(); }
    void drain();
    // At exit: the scrolling region is reset (queued like any output), then,
    // once the caller has drained the output, the modes go back.
    void end_scroll_region();
    void restore();

  private:
    void pump();
    void push(std::string_view bytes);
    // After SIGCONT: whoever stopped us (a job-control shell) may have put
    // the terminal back in its own modes and drawn over the screen.
    void take_back();
    void set_region();

    seam::Diagnostics& diagnostics_;
    seam::Waiter* waiter_ = nullptr;
    seam::Exit* exit_ = nullptr;
    bool started_ = false;
    bool remote_ = false;
    bool keyboard_lost_ = false;
    bool utf8_ = false;
    bool region_wanted_ = false;  // taller than the program's screen: a region at the first clear
    bool region_set_ = false;
    int terminal_rows_ = 0;         // the terminal's height; 0 not known
    int program_rows_ = 25;         // the height the program draws for
    int window_changes_seen_ = -1;  // signals::window_changes() when the height was read
    size_t clear_matched_ = 0;      // bytes of ESC [ 2 J seen so far
    TtyModes tty_;                  // the terminal whose modes we changed
    int resumes_seen_ = 0;          // signals::resumes() when we last took the terminal back
    bool screen_lost_ = false;      // local mode: the screen wants a repaint
    Channel channel_;
    OutputQueue queue_;
    bytes::KeyDecoder decoder_;
    int in_index_ = -1;
    int out_index_ = -1;
};

}  // namespace vorlan::os

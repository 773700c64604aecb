// The caller's line on Linux: standard input and output, an inherited
// descriptor, or a tty device, as VORLAN_PORT<n> names it.
//
// Received bytes pass the line options' stages and wait in a buffer of
// keys; bytes sent pass the stages and wait in a transmit queue of our own
// that drains whenever the line takes more, so sending never blocks.
#pragma once

#include <poll.h>
#include <termios.h>

#include <cstdint>
#include <string>

#include "bytes/line_place.hpp"
#include "bytes/stage_chain.hpp"
#include "linux/channel.hpp"
#include "linux/tty_modes.hpp"
#include "seam/backends.hpp"

namespace vorlan::os {

class LinuxLine : public seam::Line {
  public:
    static constexpr size_t TRANSMIT_BOUND = 1 << 20;  // bytes queued at most
    static constexpr size_t RECEIVE_BOUND = 1 << 20;   // keys buffered before reading pauses
    static constexpr int64_t HOLD_DELAY_MS = 50;       // a stage's held input goes after this
    static constexpr size_t DRAIN_AT = 4096;        // queued bytes that make send() write at once
    static constexpr size_t STAGE_SIZE = DRAIN_AT;  // bytes gathered before they are queued

    LinuxLine() : queue_(TRANSMIT_BOUND) {}
    ~LinuxLine() override;

    bool open(unsigned port) override;
    void set_rate(uint32_t bps) override;
    int peek() override;
    int receive() override;
    bool send(uint8_t byte) override;
    bool send_run(const uint8_t* bytes, size_t n) override;
    bool carrier() override;
    std::string why_not() const override { return why_not_; }
    int caller_rows() override;
    // Telnet's window size report is the caller's own; a tty's size is the host's.
    bool rows_from_caller() override { return open_ && chain_.caller_rows() > 0; }
    bool keeps_scroll_region() const override { return chain_.keeps_scroll_region(); }
    void screen_rows(int rows) override;
    void last_row_scrolls(bool scrolls) override;
    bool key_pairs() const override { return chain_.key_pairs(); }
    bool screen_lost() override { return open_ && chain_.screen_lost(); }
    // Before open(): the caller's character set as the host told it.
    void tell_charset(seam::Settings::Charset charset) { charset_ = charset; }

    // For the key wait and the exit path.
    bool is_open() const { return open_; }
    bool gone() const { return gone_; }
    bool has_keys() const { return head_ < keys_.size(); }
    // Before the key wait sleeps: the stages give up what they held back and
    // the queue drains as far as the line takes it.
    void before_sleep();
    // Descriptors to watch; after poll(), true when input or a hang-up came.
    void add_poll(pollfd* fds, int& count);
    bool after_poll(const pollfd* fds);
    int64_t hold_until_ms() const;  // -1 when no stage holds input
    void tick(int64_t now_ms);
    bool output_waiting() const { return staged_ > 0 || !queue_.empty() || !unsent_.empty(); }
    int out_fd() const { return channel_.out_fd(); }
    void drain();
    void discard_output();
    // At exit, while the caller is still there: the stages' last bytes.
    void finish();
    // At exit: a stdio tty gets its own modes back; other lines stay as set.
    void restore();

  private:
    // Opens what value names; false with the reason in why.
    bool open_place(const char* value, std::string& why);
    void pump();
    void unstage();  // the gathered bytes on to the stages or the queue
    void take_input(const char* bytes, size_t size);
    void lost();
    void set_up_tty(int fd, int slot);

    std::string why_not_;  // why open() failed
    // The caller's character set as the host told it (VORLAN_CHARSET).
    seam::Settings::Charset charset_ = seam::Settings::Charset::not_told;
    bool open_ = false;
    bool gone_ = false;
    bool stdio_ = false;
    bool plain_ = true;             // no line options: bytes pass both ways unchanged
    bool modem_ = false;            // a tty with modem lines: carrier is DCD
    TtyModes tty_;                  // the tty whose modes and speed we set
    TtyModes tty_2_;                // stdout when it is another tty than stdin
    int resumes_seen_ = 0;          // signals::resumes() when the tty modes were last set
    int tty_rows_ = 0;              // the tty's window height; 0 not known
    int window_changes_seen_ = -1;  // signals::window_changes() when it was read
    Channel channel_;
    bytes::StageChain chain_;
    char stage_[STAGE_SIZE];  // the editor's latest bytes, not yet queued
    size_t staged_ = 0;
    std::string unsent_;  // editor bytes not yet through the stages
    std::string passed_;  // what the stages gave, on its way to the queue (its room kept)
    OutputQueue queue_;
    size_t drain_mark_ = DRAIN_AT;  // as DRAIN_AT, above what the line refused
    bool refused_ = false;          // the last write left bytes queued
    std::string keys_;              // received bytes after the stages
    size_t head_ = 0;
    int64_t last_input_ms_ = 0;
    int in_index_ = -1;  // where add_poll() put the descriptors
    int out_index_ = -1;
};

}  // namespace vorlan::os

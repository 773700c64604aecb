// Descriptors used without ever blocking, and the queue of bytes waiting
// to go out on one.
//
// Standard input and output are shared with the process that started us, so
// their O_NONBLOCK flag is not ours to change: a tty or a pipe is opened
// again through /proc (a description of our own), a socket is read and
// written with MSG_DONTWAIT. Only when neither works is the shared flag set,
// and then put back at exit.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlan::os {

class Channel {
  public:
    Channel() = default;
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // in and out may be the same descriptor, or -1 for none. owned: opened
    // by us (a device path); it is closed with the channel. False when a
    // descriptor is not open.
    bool attach(int in, int out, bool owned);
    bool has_input() const { return in_.fd >= 0; }
    bool has_output() const { return out_.fd >= 0; }
    int in_fd() const { return in_.fd; }
    int out_fd() const { return out_.fd; }
    // The descriptors as handed in (for termios, which belongs to the tty).
    int original_in() const { return in_.original; }
    int original_out() const { return out_.original; }

    // > 0 bytes, 0 end of file, -1 with errno (EAGAIN: nothing now).
    ssize_t read_some(char* buffer, size_t size);
    ssize_t write_some(const char* bytes, size_t size);

    // Puts back the O_NONBLOCK flags it had to change and closes what it
    // opened.
    void release();

  private:
    struct End {
        int fd = -1;           // what we read or write
        int original = -1;     // what was handed in
        bool socket = false;   // MSG_DONTWAIT on each call
        bool opened = false;   // fd is ours to close
        int saved_flags = -1;  // file status flags to put back, -1 none
    };
    bool prepare(End& end, int fd, bool owned);
    static void release_end(End& end);

    End in_;
    End out_;
    bool shared_ = false;  // out_ is in_ (one descriptor both ways)
};

// Bytes waiting for the line to take them, up to a bound.
class OutputQueue {
  public:
    explicit OutputQueue(size_t bound) : bound_(bound) {}
    // False when bytes were dropped because the queue was full.
    bool push(std::string_view bytes);
    bool empty() const { return head_ == data_.size(); }
    size_t size() const { return data_.size() - head_; }
    size_t bound() const { return bound_; }
    std::string_view front() const { return std::string_view(data_).substr(head_); }
    void consume(size_t n);
    void clear();

  private:
    size_t bound_;
    std::string data_;
    size_t head_ = 0;
};

// Writes what the channel takes now; false when the far end is gone.
bool drain_queue(Channel& channel, OutputQueue& queue);

}  // namespace vorlan::os

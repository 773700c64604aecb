// The built program as a separate process, for the whole-process figures,
// started by the one launcher (launch.hpp) in a pseudo-terminal of its own
// (its standard input and output) in a scratch directory, optionally with a
// socket as its caller's line on fd 3, and watched through /proc: CPU time to the nanosecond,
// context switches (wake-ups), memory, and whether it sleeps in poll(). Nothing here decides what a
// figure should be; every wait has a timeout so that a fault shows as a missing figure, never as a
// hung benchmark.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "launch.hpp"

namespace vorlan::bench {

using launch::Memory;
using launch::now_us;
using launch::ScratchDir;

struct Launch {
    std::vector<std::string> argv;                         // argv[0] is the program run
    std::vector<std::pair<std::string, std::string>> env;  // on top of a clean one
    std::string dir;                                       // working directory
    int line_fd = -1;                                      // when >= 0: becomes the child's fd 3
    int err_fd = -1;  // the child's standard error; -1: /dev/null
};

class EditorProcess {
  public:
    EditorProcess() = default;
    ~EditorProcess();  // kills the process if it is still running
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;

    // Forks and executes; false when the pty or the fork failed.
    bool start(const Launch& launch);

    // Appends what the terminal has to output(), waiting up to timeout_ms
    // for something to arrive.
    void pump(int timeout_ms);
    bool wait_for(const std::string& text, int timeout_ms);
    bool wait_for_size(size_t size, int timeout_ms);
    // Writes all of bytes to the terminal, reading its output meanwhile.
    bool type(const std::string& bytes, int timeout_ms = 15000);
    // The exit code, -(signal), or -1000 when it did not end in time (it is
    // then killed). The child's resource use goes into *usage.
    int wait_exit(int timeout_ms, rusage* usage = nullptr);

    int64_t cpu_ns() const;                    // user and system time so far
    long wakeups() const;                      // voluntary and involuntary context switches
    long status_kib(const char* field) const;  // e.g. "VmHWM"; -1 when absent
    Memory memory() const;
    // Resident KiB of the mappings that lie within [from, to): for a program
    // run under qemu, its own address space without qemu's.
    long rss_kib_within(uint64_t from, uint64_t to) const;
    bool sleeping_in_poll() const;
    // Output has not grown for quiet_ms and the process sleeps in poll().
    bool settle(int quiet_ms, int timeout_ms);

    pid_t pid() const { return pid_; }
    int terminal() const { return pty_ ? pty_->master : -1; }
    bool running() const { return pid_ > 0 && !ended_; }
    std::string& output() { return output_; }

  private:
    pid_t pid_ = -1;
    std::unique_ptr<launch::Pty> pty_;
    bool ended_ = false;
    int code_ = -1000;
    clockid_t cpu_clock_{};
    std::string output_;
};

}  // namespace vorlan::bench

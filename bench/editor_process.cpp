/*
 * Starts one program on a pseudo-terminal and watches it from outside. What it prints gathers in
 * one buffer, which the waits fill through pump() and then compare with a text, a size or a quiet
 * spell. start() comes first, since it sets the terminal and process id the rest rely on.
 * wait_exit() stores the exit code and marks the process as ended, after which the destructor
 * neither signals nor reaps it.
 */
#include "editor_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vorlan::bench {

EditorProcess::~EditorProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool EditorProcess::start(const Launch& how) {
    try {
        pty_ = std::make_unique<launch::Pty>();
    } catch (const std::exception&) {
        return false;
    }
    launch::Launch run;
    run.argv = how.argv;
    run.env = launch::base_environment(how.dir);
    launch::set_env(run.env, "TERM", "ansi");
    for (const auto& [name, value] : how.env) launch::set_env(run.env, name, value);
    run.cwd = how.dir;
    run.in = run.out = pty_->slave;
    run.controlling_tty = true;
    run.err = how.err_fd;
    if (how.line_fd >= 0) run.fds = {{3, how.line_fd}};
    run.close_others = true;  // no descriptor of the benchmark's costs the editor a poll
    pid_ = launch::spawn(run);
    pty_->close_slave();
    if (pid_ < 0) return false;
    if (::clock_getcpuclockid(pid_, &cpu_clock_) != 0) cpu_clock_ = CLOCK_MONOTONIC;
    return true;
}

void EditorProcess::pump(int timeout_ms) {
    const int master = terminal();
    if (master < 0) return;
    pollfd p{master, POLLIN, 0};
    // With a timeout of 0 the poll is skipped and whatever has already come is read at once.
    if (timeout_ms > 0 && ::poll(&p, 1, timeout_ms) <= 0) return;
    launch::read_available(master, output_);
}

bool EditorProcess::wait_for(const std::string& text, int timeout_ms) {
    const int64_t end = now_us() + int64_t{timeout_ms} * 1000;
    // The search covers all output gathered so far, so a text that came before the call matches
    // immediately.
    while (output_.find(text) == std::string::npos) {
        if (now_us() >= end) return false;
        pump(10);
    }
    return true;
}

bool EditorProcess::wait_for_size(size_t size, int timeout_ms) {
    const int64_t end = now_us() + int64_t{timeout_ms} * 1000;
    while (output_.size() < size) {
        if (now_us() >= end) return false;
        pump(10);
    }
    return true;
}

bool EditorProcess::type(const std::string& bytes, int timeout_ms) {
    const int64_t end = now_us() + int64_t{timeout_ms} * 1000;
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so done marks where the next one begins. When
        // nothing is taken, pumping empties the terminal's output side, so an editor held up there
        // can get back to reading keys. The deadline is checked only then.
        const ssize_t n = ::write(terminal(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (now_us() >= end) return false;
        pump(1);
    }
    return true;
}

int EditorProcess::wait_exit(int timeout_ms, rusage* usage) {
    if (ended_) return code_;
    // Output is read during the wait, since a child blocked on a full terminal could not finish. A
    // later call returns the stored code and leaves usage untouched.
    code_ = launch::wait_exit(
        pid_, timeout_ms, [&] { pump(5); }, usage);
    ended_ = true;
    return code_;
}

int64_t EditorProcess::cpu_ns() const {
    timespec ts{};
    if (!running() || ::clock_gettime(cpu_clock_, &ts) != 0) return -1;
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

long EditorProcess::status_kib(const char* field) const {
    return launch::status_field(pid_, field);
}

long EditorProcess::wakeups() const {
    return launch::status_field(pid_, "voluntary_ctxt_switches") +
           launch::status_field(pid_, "nonvoluntary_ctxt_switches");
}

Memory EditorProcess::memory() const {
    return launch::memory(pid_);
}

long EditorProcess::rss_kib_within(uint64_t from, uint64_t to) const {
    return launch::rss_kib_within(pid_, from, to);
}

bool EditorProcess::sleeping_in_poll() const {
    return launch::sleeping_in_poll(pid_);
}

bool EditorProcess::settle(int quiet_ms, int timeout_ms) {
    const int64_t end = now_us() + int64_t{timeout_ms} * 1000;
    size_t seen = output_.size();
    int64_t since = now_us();
    while (now_us() < end) {
        pump(5);
        if (output_.size() != seen) {
            seen = output_.size();
            since = now_us();
        } else if (now_us() - since >= int64_t{quiet_ms} * 1000 && sleeping_in_poll()) {
            return true;
        }
    }
    return false;
}

}  // namespace vorlan::bench

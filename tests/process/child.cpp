/*
 * Runs one process on a pseudo-terminal and gathers what it writes. The constructor lays out the
 * directory, environment and descriptors before the spawn; afterwards the waits on the child go
 * through pump(), which appends terminal bytes to output_ and standard error to errors_. Nothing
 * here empties those strings, so a search covers the run from its start. exit_code_ stays -2000
 * until wait_exit() has run, which is how the destructor knows whether a process is left to kill.
 */
#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <stdexcept>

namespace vorlan::test {

using launch::now_ms;
using launch::read_available;

Child::Child(const ChildSpec& setup) : pty_(setup.rows, setup.columns) {
    for (const auto& [name, bytes] : setup.files) dir_.write(name, bytes);
    for (const std::string& name : setup.fifos) {
        if (::mkfifo((dir_ / name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    }
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

    launch::Launch run;
    run.env = launch::base_environment(dir_.path);
    launch::set_env(run.env, "TERM", "xterm");
    // Applied last, so that a test can replace TERM or a base value as well as add its own.
    for (const auto& [name, value] : setup.env) launch::set_env(run.env, name, value);
    run.argv = setup.command;
    if (run.argv.empty()) run.argv.push_back(VORLAN_BINARY);
    // The arguments follow whichever command was chosen: {"qemu", "prog"} with {"1", "0"} runs
    // qemu prog 1 0.
    run.argv.insert(run.argv.end(), setup.args.begin(), setup.args.end());
    run.cwd = dir_.path;
    // A session of its own with the pty as its terminal.
    run.in = run.out = pty_.slave;
    run.controlling_tty = true;
    run.err = err[1];
    run.fds = setup.fds;
    run.no_core_files = true;  // the fatal-signal tests leave no core files
    pid_ = launch::spawn(run);
    ::close(err[1]);
    // A constructor that throws gets no destructor call, so the read end has to be closed here;
    // pty_ and dir_ clean up after themselves.
    if (pid_ < 0) {
        ::close(err[0]);
        throw std::runtime_error("fork");
    }
    err_fd_ = err[0];
    ::fcntl(err_fd_, F_SETFL, ::fcntl(err_fd_, F_GETFL) | O_NONBLOCK);
}

Child::~Child() {
    // Once waited for, the process id may belong to another process and must not be signalled.
    if (exit_code_ == -2000 && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0) ::close(err_fd_);
}

void Child::pump(int timeout_ms) {
    pollfd fds[2];
    int count = 0;
    if (pty_.master >= 0) fds[count++] = pollfd{pty_.master, POLLIN, 0};
    if (err_fd_ >= 0) fds[count++] = pollfd{err_fd_, POLLIN, 0};
    if (count == 0) {
        ::usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return;
    }
    ::poll(fds, static_cast<nfds_t>(count), timeout_ms);
    // Both are read whatever poll() reported: they are non-blocking, so an empty one costs
    // nothing.
    if (pty_.master >= 0) read_available(pty_.master, output_);
    if (err_fd_ >= 0) read_available(err_fd_, errors_);
}

bool Child::wait_for(const std::string& text, int timeout_ms) {
    return wait_until([&] { return output_.find(text) != std::string::npos; }, timeout_ms);
}

bool Child::wait_until(const std::function<bool()>& done, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    while (!done()) {
        const int64_t left = end - now_ms();
        if (left <= 0) return false;
        // Slices of at most 50 ms, since `done` may watch a file or /proc, which wakes no poll();
        // with 30 ms left the slice is 30.
        pump(static_cast<int>(left < 50 ? left : 50));
    }
    return true;
}

bool Child::wait_for_on(int fd, std::string& into, const std::string& text, int timeout_ms) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int64_t end = now_ms() + timeout_ms;
    while (into.find(text) == std::string::npos) {
        const int64_t left = end - now_ms();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left < 50 ? left : 50));
        read_available(fd, into);
    }
    return true;
}

void Child::type(const std::string& bytes) {
    // A full pty is read meanwhile: the child may be waiting to write.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pty_.master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else {
            pump(10);
        }
    }
}

void Child::signal(int sig) {
    ::kill(pid_, sig);
}

int Child::wait_exit(int timeout_ms) {
    // Pumping keeps a child that is still writing from blocking on a full pty. The code is kept,
    // so a second call returns it without waiting again.
    if (exit_code_ == -2000) exit_code_ = launch::wait_exit(pid_, timeout_ms, [&] { pump(20); });
    return exit_code_;
}

void Child::settle(int ms) {
    const int64_t end = now_ms() + ms;
    for (int64_t left = ms; left > 0; left = end - now_ms()) pump(static_cast<int>(left));
}

bool Child::sleeping_in_poll() const {
    return launch::sleeping_in_poll(pid_);
}

long Child::cpu_ticks() const {
    return launch::cpu_ticks(pid_);
}

}  // namespace vorlan::test

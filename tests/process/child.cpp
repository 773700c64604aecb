#include "child.hpp"
#include "fd_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorlan::test {

namespace {

void remove_tree(const std::string& dir) {
    if (dir.empty()) return;
    const std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

}  // namespace

Pty::Pty(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    char name[64];
    if (::openpty(&master, &slave, name, nullptr, &size) != 0) throw std::runtime_error("openpty");
    slave_path = name;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() {
    close_master();
    if (slave >= 0) ::close(slave);
}

termios Pty::first_modes() {
    const Pty fresh;
    return fresh.modes();
}

termios Pty::modes() const {
    termios t{};
    ::tcgetattr(master, &t);
    return t;
}

void Pty::close_master() {
    if (master >= 0) ::close(master);
    master = -1;
}

Child::Child(const ChildSpec& setup) : pty_(setup.rows, setup.columns) {
    char pattern[] = "/tmp/vorlan-process-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    for (const auto& [name, bytes] : setup.files)
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    for (const std::string& name : setup.fifos) {
        if (::mkfifo((dir_ + "/" + name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    }
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm", "HOME=" + dir_, "LC_ALL=C"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    }
    for (const auto& [name, value] : setup.env) {
        for (auto it = env.begin(); it != env.end();) {
            it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
        }
        env.push_back(name + "=" + value);
    }
    std::vector<std::string> args = setup.command;
    if (args.empty()) args.push_back(VORLAN_BINARY);
    args.insert(args.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        // The child: a session of its own with the pty as its terminal.
        ::setsid();
        ::ioctl(pty_.slave, TIOCSCTTY, 0);
        ::dup2(pty_.slave, 0);
        ::dup2(pty_.slave, 1);
        ::dup2(err[1], 2);
        // Moved up out of the way first, so that no target clobbers a source.
        std::vector<std::pair<int, int>> moved;
        for (const auto& [target, source] : setup.fds)
            moved.emplace_back(target, ::fcntl(source, F_DUPFD, 100));
        for (const auto& [target, source] : moved) ::dup2(source, target);
        for (const auto& [target, source] : moved) ::close(source);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);  // the fatal-signal tests leave no core files
        if (::chdir(dir_.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(err[1]);
    err_fd_ = err[0];
    ::fcntl(err_fd_, F_SETFL, ::fcntl(err_fd_, F_GETFL) | O_NONBLOCK);
}

Child::~Child() {
    if (exit_code_ == -2000 && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0) ::close(err_fd_);
    remove_tree(dir_);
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
    if (pty_.master >= 0) read_available(pty_.master, output_);
    if (err_fd_ >= 0) read_available(err_fd_, errors_);
}

bool Child::wait_for(const std::string& text, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    while (output_.find(text) == std::string::npos) {
        const int64_t left = end - now_ms();
        if (left <= 0) return false;
        pump(static_cast<int>(left < 50 ? left : 50));
    }
    return true;
}

bool Child::wait_until(const std::function<bool()>& done, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    while (!done()) {
        const int64_t left = end - now_ms();
        if (left <= 0) return false;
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
    if (exit_code_ != -2000) return exit_code_;
    const int64_t end = now_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pump(0);
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return exit_code_;
        }
        if (now_ms() >= end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            exit_code_ = -1000;
            return exit_code_;
        }
        pump(20);
    }
}

void Child::settle(int ms) {
    const int64_t end = now_ms() + ms;
    for (int64_t left = ms; left > 0; left = end - now_ms()) pump(static_cast<int>(left));
}

bool Child::sleeping_in_poll() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long number = -1;
    if (!(in >> number)) return false;  // "running"
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

long Child::cpu_ticks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

}  // namespace vorlan::test

#include "editor_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vorlan::bench {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The number after "field:" in a /proc file of "name: value" lines.
long field_value(const std::string& text, const char* field) {
    const std::string key = std::string(field) + ":";
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n')
            return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
        at += key.size();
    }
    return -1;
}

}  // namespace

int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

ScratchDir::ScratchDir() {
    char pattern[] = "/tmp/vorlan-bench-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    const std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    return slurp(path_ + "/" + name);
}

EditorProcess::~EditorProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

bool EditorProcess::start(const Launch& launch) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return false;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);

    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=ansi", "LC_ALL=C",
                                    "HOME=" + launch.dir};
    for (const auto& [name, value] : launch.env) env.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    std::vector<std::string> args = launch.argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) {
        ::close(slave);
        return false;
    }
    if (pid_ == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        // Moved up out of the way first, so that no target clobbers a source.
        const int tty = ::fcntl(slave, F_DUPFD, 100);
        const int err = ::fcntl(launch.err_fd >= 0 ? launch.err_fd : ::open("/dev/null", O_WRONLY),
                                F_DUPFD, 100);
        const int line = launch.line_fd >= 0 ? ::fcntl(launch.line_fd, F_DUPFD, 100) : -1;
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(err, 2);
        if (line >= 0) ::dup2(line, 3);
        ::close_range(line >= 0 ? 4 : 3, ~0u, 0);
        if (::chdir(launch.dir.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(slave);
    if (::clock_getcpuclockid(pid_, &cpu_clock_) != 0) cpu_clock_ = CLOCK_MONOTONIC;
    return true;
}

void EditorProcess::pump(int timeout_ms) {
    if (master_ < 0) return;
    pollfd p{master_, POLLIN, 0};
    if (timeout_ms > 0 && ::poll(&p, 1, timeout_ms) <= 0) return;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // nothing now, or the slave side has closed
    }
}

bool EditorProcess::wait_for(const std::string& text, int timeout_ms) {
    const int64_t end = now_us() + int64_t{timeout_ms} * 1000;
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
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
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
    const int64_t end = now_us() + int64_t{timeout_ms} * 1000;
    for (;;) {
        int status = 0;
        rusage ru{};
        const pid_t r = ::wait4(pid_, &status, WNOHANG, &ru);
        if (r == pid_) {
            pump(0);
            ended_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            if (usage != nullptr) *usage = ru;
            return code_;
        }
        if (now_us() >= end) {
            ::kill(pid_, SIGKILL);
            ::wait4(pid_, &status, 0, &ru);
            ended_ = true;
            code_ = -1000;
            return code_;
        }
        pump(5);
    }
}

int64_t EditorProcess::cpu_ns() const {
    timespec ts{};
    if (!running() || ::clock_gettime(cpu_clock_, &ts) != 0) return -1;
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

long EditorProcess::status_kib(const char* field) const {
    return field_value(slurp("/proc/" + std::to_string(pid_) + "/status"), field);
}

long EditorProcess::wakeups() const {
    const std::string status = slurp("/proc/" + std::to_string(pid_) + "/status");
    return field_value(status, "voluntary_ctxt_switches") +
           field_value(status, "nonvoluntary_ctxt_switches");
}

Memory EditorProcess::memory() const {
    const std::string rollup = slurp("/proc/" + std::to_string(pid_) + "/smaps_rollup");
    return Memory{field_value(rollup, "Rss"), field_value(rollup, "Pss")};
}

long EditorProcess::rss_kib_within(uint64_t from, uint64_t to) const {
    std::istringstream smaps(slurp("/proc/" + std::to_string(pid_) + "/smaps"));
    long kib = 0;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2) {
            inside = start >= from && end <= to;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            kib += std::strtol(line.c_str() + 4, nullptr, 10);
        }
    }
    return kib;
}

bool EditorProcess::sleeping_in_poll() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long number = -1;
    if (!(in >> number)) return false;  // "running"
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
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

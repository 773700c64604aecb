#include "launch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vorlan::launch {

namespace {

std::string proc(pid_t pid, const char* file) {
    return read_file("/proc/" + std::to_string(pid) + "/" + file);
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

// The parent of a process; -1 when it is gone (a process that ends while
// its file is read fails the read, which read_file takes as no file).
pid_t parent_of(pid_t pid) {
    const std::string stat = proc(pid, "stat");
    const size_t close = stat.rfind(')');  // the name may hold blanks
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

std::vector<pid_t> all_processes() {
    std::vector<pid_t> pids;
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) return pids;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(dir);
    return pids;
}

}  // namespace

std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found;
    if (pid <= 0) return found;
    const std::vector<pid_t> all = all_processes();
    std::vector<pid_t> parents{pid};
    for (size_t i = 0; i < parents.size(); ++i) {
        for (const pid_t p : all) {
            if (parent_of(p) == parents[i]) {
                found.push_back(p);
                parents.push_back(p);
            }
        }
    }
    return found;
}

// The steady clock keeps deadlines right when the wall clock is set.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Drains what is there now. True means the descriptor is merely empty for the moment, false that
// it ended or failed. On a blocking descriptor the loop would hang in read once the data ran out.
bool read_available(int fd, std::string& into) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The search covers all of `into`, so text left there by an earlier call succeeds at once, without
// reading.
bool read_until(int fd, std::string& into, const std::string& text, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    while (into.find(text) == std::string::npos) {
        const int64_t left = end - now_ms();
        if (left <= 0 || fd < 0) return false;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left < 50 ? left : 50));
        // The awaited text can come together with the end of the stream, so it is looked for once
        // more before giving up.
        if (!read_available(fd, into)) return into.find(text) != std::string::npos;
    }
    return true;
}

// A full buffer is retried every 5 ms with no deadline; the call returns once all bytes are
// written or on a real error.
bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

std::vector<std::string> base_environment(const std::string& home) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home, "LC_ALL=C"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    }
    return env;
}

void set_env(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    for (auto it = env.begin(); it != env.end();) {
        // The "=" is part of the comparison, so setting HOME leaves HOMEDIR alone. Every earlier
        // entry of the name goes, leaving one value.
        it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
    }
    env.push_back(name + "=" + value);
}

pid_t spawn(const Launch& setup) {
    // execve takes pointers to mutable, null-terminated strings; these copies supply them and must
    // outlive `args` and `envp`.
    std::vector<std::string> argv = setup.argv;
    std::vector<std::string> env = setup.env;
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls from here on.
    const int null = ::open("/dev/null", O_RDWR);
    const int in = setup.in >= 0 ? setup.in : null;
    if (setup.controlling_tty) {
        ::setsid();
        ::ioctl(in, TIOCSCTTY, 0);
    }
    // Moved out of the way first, so that no target clobbers a source.
    std::vector<std::pair<int, int>> moved;
    // Each copy lands at 200 or above, so targets have to stay below that. With the pairs 3 from 4
    // and 4 from 3, both sources are copied before either target is overwritten. The final dup2
    // copies do not inherit close-on-exec, so they survive execve.
    moved.emplace_back(0, ::fcntl(in, F_DUPFD, 200));
    moved.emplace_back(1, ::fcntl(setup.out >= 0 ? setup.out : null, F_DUPFD, 200));
    moved.emplace_back(2, ::fcntl(setup.err >= 0 ? setup.err : null, F_DUPFD, 200));
    int highest = 2;
    for (const auto& [target, source] : setup.fds) {
        moved.emplace_back(target, ::fcntl(source, F_DUPFD, 200));
        if (target > highest) highest = target;
    }
    for (const auto& [target, source] : moved) ::dup2(source, target);
    for (const auto& [target, source] : moved) ::close(source);
    for (const auto& [target, source] : moved) {
        // O_NONBLOCK belongs to the open file description, so a parent sharing it sees the flag
        // cleared too.
        const int flags = ::fcntl(target, F_GETFL);
        ::fcntl(target, F_SETFL, flags & ~O_NONBLOCK);
    }
    // Closes only above the highest target: with targets 3 and 5, an inherited 4 stays open.
    if (setup.close_others) ::close_range(static_cast<unsigned>(highest) + 1, ~0u, 0);
    if (setup.no_core_files) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
    }
    // wait_exit reports 126 for a failed chdir and 127 for a failed execve, which takes argv[0] as
    // a path and does not search PATH.
    if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
}

// Gives the exit code, or the negated signal number (-9 for SIGKILL), -1000 after a timeout and
// -1001 when wait4 fails. With `meanwhile` the loop never sleeps, so that function sets its pace.
int wait_exit(pid_t pid, int timeout_ms, const std::function<void()>& meanwhile, rusage* usage) {
    const int64_t end = now_ms() + timeout_ms;
    rusage ru{};
    for (;;) {
        int status = 0;
        const pid_t r = ::wait4(pid, &status, WNOHANG, &ru);
        if (r == pid) {
            if (meanwhile) meanwhile();  // what the child wrote last
            if (usage != nullptr) *usage = ru;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        if (r < 0) return -1001;
        if (now_ms() >= end) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &ru);
            if (usage != nullptr) *usage = ru;
            return -1000;
        }
        if (meanwhile) {
            meanwhile();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

bool sleeping_in_poll(pid_t pid) {
    std::istringstream in(proc(pid, "syscall"));
    long number = -1;
    // The kernel writes a word instead of a number while the process runs, so parsing fails.
    if (!(in >> number)) return false;  // "running"
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    // Some architectures have no poll system call, and there the C library's poll shows up as
    // ppoll.
    return number == SYS_ppoll;
}

long cpu_ticks(pid_t pid) {
    const std::string stat = proc(pid, "stat");
    // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream rest(stat.substr(paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

long status_field(pid_t pid, const char* field) {
    return field_value(proc(pid, "status"), field);
}

Memory memory(pid_t pid) {
    const std::string rollup = proc(pid, "smaps_rollup");
    return Memory{field_value(rollup, "Rss"), field_value(rollup, "Pss")};
}

// Counts only mappings lying wholly inside the range: for 0x1000 to 0x5000, one at 1000-3000 adds
// its Rss and one at 4000-6000 adds nothing.
long rss_kib_within(pid_t pid, uint64_t from, uint64_t to) {
    std::istringstream smaps(proc(pid, "smaps"));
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

Pty::Pty(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    char name[64];
    // Both ends are then marked close-on-exec: a stray master in a child would keep the line up
    // after close_master.
    if (::openpty(&master, &slave, name, nullptr, &size) != 0) throw std::runtime_error("openpty");
    slave_path = name;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() {
    close_master();
    close_slave();
}

termios Pty::first_modes() {
    const Pty fresh;
    return fresh.modes();
}

termios Pty::modes() const {
    // Linux answers on the master with the slave's modes, so this works after close_slave too.
    termios t{};
    ::tcgetattr(master, &t);
    return t;
}

void Pty::close_master() {
    if (master >= 0) ::close(master);
    // The -1 lets the destructor close again without hitting a reused descriptor number.
    master = -1;
}

void Pty::close_slave() {
    if (slave >= 0) ::close(slave);
    slave = -1;
}

ScratchDir::ScratchDir() {
    char name[] = "/tmp/vorlan-run-XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    path = name;
}

ScratchDir::~ScratchDir() {
    // The error code keeps remove_all from throwing out of the destructor.
    std::error_code failed;
    std::filesystem::remove_all(path, failed);
    if (failed)
        std::fprintf(stderr, "could not remove %s: %s\n", path.c_str(), failed.message().c_str());
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    return read_file(*this / name);
}

bool ScratchDir::exists(const std::string& name) const {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat((*this / name).c_str(), &st) == 0;
}

void ScratchDir::make_dir(const std::string& name) const {
    ::mkdir((*this / name).c_str(), 0755);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A marker rather than an empty string tells a file that cannot be opened from an empty one.
    if (!in) return "<none>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vorlan::launch

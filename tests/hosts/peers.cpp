#include "peers.hpp"
#include "fd_io.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vorlan::peers {

namespace {

using test::now_ms;
using test::read_available;

bool read_until_on(int fd, std::string& into, const std::string& text, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    while (into.find(text) == std::string::npos) {
        const int64_t left = end - now_ms();
        if (left <= 0 || fd < 0) return false;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left < 50 ? left : 50));
        if (!read_available(fd, into)) return into.find(text) != std::string::npos;
    }
    return true;
}

void write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

void set_nonblocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}
void set_cloexec(int fd) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

std::vector<std::string> base_environment(const std::string& home) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home, "LC_ALL=C"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    }
    return env;
}

void set_env(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    for (auto it = env.begin(); it != env.end();) {
        it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
    }
    env.push_back(name + "=" + value);
}

pid_t spawn(const Spawn& setup) {
    std::vector<std::string> argv = setup.argv;
    std::vector<std::string> env = setup.env;
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child.
    const int null = ::open("/dev/null", O_RDWR);
    const int in = setup.in >= 0 ? setup.in : null;
    if (setup.controlling_tty) {
        ::setsid();
        ::ioctl(in, TIOCSCTTY, 0);
    }
    // Moved out of the way first, so that no target clobbers a source.
    std::vector<std::pair<int, int>> moved;
    moved.emplace_back(0, ::fcntl(in, F_DUPFD, 200));
    moved.emplace_back(1, ::fcntl(setup.out >= 0 ? setup.out : null, F_DUPFD, 200));
    moved.emplace_back(2, ::fcntl(setup.err >= 0 ? setup.err : null, F_DUPFD, 200));
    for (const auto& [target, source] : setup.fds)
        moved.emplace_back(target, ::fcntl(source, F_DUPFD, 200));
    for (const auto& [target, source] : moved) ::dup2(source, target);
    for (const auto& [target, source] : moved) ::close(source);
    for (const auto& [target, source] : moved) {
        const int flags = ::fcntl(target, F_GETFL);
        ::fcntl(target, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
}

int wait_exit(pid_t pid, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        if (r < 0) return -1001;
        if (now_ms() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::string* output) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    Spawn setup;
    setup.argv = argv;
    setup.env = env;
    setup.out = setup.err = pipe_fds[1];
    const pid_t pid = spawn(setup);
    ::close(pipe_fds[1]);
    set_nonblocking(pipe_fds[0]);
    std::string out;
    // A tool may leave a daemon holding the pipe (the tmux server): read
    // until the tool itself has ended, not until end of file.
    int code = -1000;
    const int64_t end = now_ms() + TIMEOUT_MS;
    for (;;) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        ::poll(&p, 1, 20);
        read_available(pipe_fds[0], out);
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            read_available(pipe_fds[0], out);
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            break;
        }
        if (now_ms() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
    }
    ::close(pipe_fds[0]);
    if (output != nullptr) *output = out;
    return code;
}

bool eventually(const std::function<bool()>& done, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    while (!done()) {
        if (now_ms() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ScratchDir::ScratchDir() {
    char name[] = "/tmp/vorlan-peers-XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    path = name;
}

ScratchDir::~ScratchDir() {
    const std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << path;
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    if (!in) return "<none>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ScratchDir::exists(const std::string& name) const {
    struct stat st;
    return ::lstat((*this / name).c_str(), &st) == 0;
}

void ScratchDir::make_dir(const std::string& name) const {
    ::mkdir((*this / name).c_str(), 0755);
}

bool FileStamp::operator==(const FileStamp& o) const {
    return exists == o.exists && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
}

FileStamp stamp(const std::string& path) {
    FileStamp s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

void age(const std::string& path) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

PtyPair::PtyPair() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    char name[64];
    if (::openpty(&master, &slave, name, nullptr, &size) != 0) throw std::runtime_error("openpty");
    slave_path = name;
    set_nonblocking(master);
    set_cloexec(master);
    set_cloexec(slave);
}

PtyPair::~PtyPair() {
    close_master();
    close_slave();
}

void PtyPair::close_master() {
    if (master >= 0) ::close(master);
    master = -1;
}

void PtyPair::close_slave() {
    if (slave >= 0) ::close(slave);
    slave = -1;
}

bool PtyPair::read_until(std::string& into, const std::string& text, int timeout_ms) {
    return read_until_on(master, into, text, timeout_ms);
}

void PtyPair::write(const std::string& bytes) {
    write_all(master, bytes);
}

SocketPair::SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair");
    ours = fds[0];
    theirs = fds[1];
    set_nonblocking(ours);
}

SocketPair::~SocketPair() {
    close_ours();
    close_theirs();
}

void SocketPair::close_ours() {
    if (ours >= 0) ::close(ours);
    ours = -1;
}

void SocketPair::close_theirs() {
    if (theirs >= 0) ::close(theirs);
    theirs = -1;
}

bool SocketPair::read_until(std::string& into, const std::string& text, int timeout_ms) {
    return read_until_on(ours, into, text, timeout_ms);
}

void SocketPair::write(const std::string& bytes) {
    write_all(ours, bytes);
}

Listener::Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 1) != 0)
        throw std::runtime_error("listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
}

Listener::~Listener() {
    if (fd_ >= 0) ::close(fd_);
}

int Listener::accept_one(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

bool have_tool(const std::string& path, const char* name) {
    if (path.empty() || path.find("NOTFOUND") != std::string::npos ||
        ::access(path.c_str(), X_OK) != 0) {
        ADD_FAILURE() << name << " was not found (install the Debian package " << name
                      << ", tools/install-deps.sh does)";
        return false;
    }
    return true;
}

Tmux::Tmux(const std::string& tmux, const std::string& dir) : tool_(tmux) {
    static int serial = 0;
    socket_ = "vorlan-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    config_ = dir + "/tmux.conf";
    std::ofstream(config_) << "set -g status off\nset -g history-limit 0\n";
    env_ = base_environment(dir);
    set_env(env_, "TERM", "xterm");
    // tmux takes the pane's bytes as UTF-8 only in a UTF-8 locale.
    set_env(env_, "LC_ALL", "C.UTF-8");
}

Tmux::~Tmux() {
    if (started_) tmux({"kill-server"});
}

int Tmux::tmux(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv = {tool_, "-L", socket_, "-f", config_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(argv, env_, output);
}

bool Tmux::start(const std::string& command, const std::string& cwd,
                 const std::vector<std::string>& env, int rows) {
    rows_ = rows;
    std::vector<std::string> args = {"new-session",        "-d", "-s", "t", "-x", "80", "-y",
                                     std::to_string(rows), "-c", cwd};
    for (const std::string& e : env) {
        args.push_back("-e");
        args.push_back(e);
    }
    args.push_back(command);
    std::string output;
    started_ = tmux(args, &output) == 0;
    if (!started_) ADD_FAILURE() << "tmux new-session failed: " << output;
    return started_;
}

void Tmux::resize(int rows) {
    rows_ = rows;
    tmux({"resize-window", "-t", "t", "-x", "80", "-y", std::to_string(rows)});
}

void Tmux::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

void Tmux::text(const std::string& literal) {
    tmux({"send-keys", "-t", "t", "-l", literal});
}

std::vector<std::string> Tmux::screen() {
    std::string output;
    tmux({"capture-pane", "-p", "-t", "t"}, &output);
    std::vector<std::string> rows;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rows.push_back(line);
    }
    rows.resize(static_cast<size_t>(rows_));
    last_ = rows;
    return rows;
}

std::string Tmux::dump() {
    std::string all;
    for (const std::string& r : screen()) all += "|" + r + "\n";
    return all;
}

bool Tmux::wait_for(const std::string& text, int timeout_ms) {
    return eventually(
        [&] {
            for (const std::string& r : screen()) {
                if (r.find(text) != std::string::npos) return true;
            }
            return false;
        },
        timeout_ms);
}

void Tmux::record_bells(const std::string& file) {
    tmux({"set-option", "-g", "monitor-bell", "on"});
    tmux({"set-hook", "-g", "alert-bell", "run-shell 'echo bell >> " + file + "'"});
}

std::string Tmux::row(int n) {
    return n >= 1 && n <= static_cast<int>(last_.size()) ? last_[static_cast<size_t>(n - 1)] : "";
}

}  // namespace vorlan::peers

/*
 * Runs outside tools and gives tests an end to talk to them over: socket pairs, a loopback
 * listener and a tmux pane. Each tmux action is a short-lived process: a Tmux method builds the
 * arguments, Tmux::tmux puts the server's socket name and config in front, and run_tool spawns it
 * and collects the output. Waiting for the screen is polling: wait_for repeats a capture through
 * eventually. A capture also stays in the object for row(), so screen() must come before row().
 * TelnetCaller joins the parts: the listener's port goes into the pane's command, the connection
 * is accepted, and start_editor passes it on.
 */
#include "peers.hpp"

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

using launch::now_ms;
using launch::read_available;

// Adds the flag to those already set, so that the descriptor's other status flags are kept.
void set_nonblocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// Returns what wait_exit gives for the tool, or -1 with *output untouched when no pipe could be
// made.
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
    // A blocking read in the callback below could hold up the wait past its timeout.
    set_nonblocking(pipe_fds[0]);
    std::string out;
    // A tool may leave a daemon holding the pipe (the tmux server): read
    // until the tool itself has ended, not until end of file.
    const int code = wait_exit(pid, TIMEOUT_MS, [&] {
        // Paces the loop: it sleeps up to 20 ms, less when output arrives.
        pollfd p{pipe_fds[0], POLLIN, 0};
        ::poll(&p, 1, 20);
        read_available(pipe_fds[0], out);
    });
    ::close(pipe_fds[0]);
    if (output != nullptr) *output = out;
    return code;
}

// The check comes before the clock, so `done` runs at least once even with a timeout of 0. A slow
// `done` is not interrupted and can overrun the limit.
bool eventually(const std::function<bool()>& done, int timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    while (!done()) {
        if (now_ms() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Nanoseconds count too, so a rewrite to the same size within one second can still show. Two
// stamps of missing files are equal.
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
    // utimensat takes the access time first, then the modification time; both get the same value.
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

SocketPair::SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair");
    ours = fds[0];
    theirs = fds[1];
    // The flag belongs to this end alone; the child's end stays blocking, as a program expects of
    // its line.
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

// While this copy is open, `ours` sees no end of file even when the child has exited. The -1 lets
// the destructor call this again.
void SocketPair::close_theirs() {
    if (theirs >= 0) ::close(theirs);
    theirs = -1;
}

bool SocketPair::read_until(std::string& into, const std::string& text, int timeout_ms) {
    return launch::read_until(ours, into, text, timeout_ms);
}

void SocketPair::write(const std::string& bytes) {
    launch::write_all(ours, bytes);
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
    // The bind to port 0 made the kernel choose; the number has to be read back for clients.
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
    // The failure recorded here does not stop the test, so the caller must return on false.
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
    // The process id separates test programs running at once, the serial the servers within one:
    // the second in process 4711 is vorlan-test-4711-2.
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
    // Each entry, in the form NAME=value, needs a -e of its own.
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
    // Set along with the window, since screen() cuts or pads to this height.
    rows_ = rows;
    tmux({"resize-window", "-t", "t", "-x", "80", "-y", std::to_string(rows)});
}

void Tmux::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

// With -l the word "Enter" is typed as five letters; keys() would press the key.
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
    // Callers get exactly rows_ entries, blank ones where the capture was short or failed.
    rows.resize(static_cast<size_t>(rows_));
    last_ = rows;
    return rows;
}

// Takes a new capture, so row() afterwards reads this one.
std::string Tmux::dump() {
    std::string all;
    for (const std::string& r : screen()) all += "|" + r + "\n";
    return all;
}

// Looks at one row at a time: text that wraps onto the next row, or ends in blanks at a row's end,
// is not found.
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

// The alert-bell hook fires only for windows whose bells are monitored, hence the option first.
void Tmux::record_bells(const std::string& file) {
    tmux({"set-option", "-g", "monitor-bell", "on"});
    tmux({"set-hook", "-g", "alert-bell", "run-shell 'echo bell >> " + file + "'"});
}

// Counts from 1, so row(1) is last_[0]; outside the capture, or before the first one, it gives "".
std::string Tmux::row(int n) {
    return n >= 1 && n <= static_cast<int>(last_.size()) ? last_[static_cast<size_t>(n - 1)] : "";
}

TelnetCaller::TelnetCaller(const std::string& tmux_tool, const std::string& telnet_tool,
                           const std::string& dir, int rows)
    : tmux(tmux_tool, dir) {
    // The listener is declared before tmux, so its port is already open here. The sleep keeps the
    // pane readable after telnet ends. On failure `socket` stays -1 and connected() is false.
    if (!tmux.start(
            "'" + telnet_tool + "' 127.0.0.1 " + std::to_string(listener.port) + "; exec sleep 600",
            dir, {}, rows))
        return;
    socket = listener.accept_one();
    if (socket < 0) ADD_FAILURE() << "the telnet client did not connect\n" << tmux.dump();
}

pid_t TelnetCaller::start_editor(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& options, const std::string& home,
                                 const std::string& cwd) {
    Spawn setup;
    setup.argv = {program};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.env = base_environment(home);
    // Options "telnet,vt" would give "fd:3,telnet,vt"; the 3 must match the descriptor mapped
    // below.
    set_env(setup.env, "VORLAN_PORT1", "fd:3," + options);
    setup.cwd = cwd;
    setup.fds = {{3, socket}};
    return spawn(setup);
}

// The test keeps its own copy after start_editor, so the editor closing its descriptor does not by
// itself end the connection for the telnet client; this copy must go too.
void TelnetCaller::close_socket() {
    if (socket >= 0) ::close(socket);
    socket = -1;
}

}  // namespace vorlan::peers

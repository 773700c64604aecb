// Faults of the caller's line against the built program: a caller who stops
// reading for a long time, a socket peer that stops receiving or resets, a
// line that drops during a large paste or during the exit flush, and the
// hang-up signals inside a prompt, the quote window and a help screen.
// Where a fault must end the run promptly, the time is printed and checked
// against a bound well below the waits it must not sit out (the 3 s exit
// flush, the inactivity allowance).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "child.hpp"
#include "harness.hpp"

namespace vorlan::test {
namespace {

constexpr const char* PROMPT = "Press any key ...";
constexpr const char* STATUS = "Insert : On";
constexpr int DROP_ENDS_WITHIN_MS = 2000;    // the exit flush alone would take 3 s
constexpr int SIGNAL_ENDS_WITHIN_MS = 1000;  // the process is asleep in poll()

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The same keys typed all at once on the fakes: what the line must carry.
// A tty line tells the height of its window (the Pty's 25 rows), which is
// its maker's, not the caller's terminal's: a scroll is then a repaint.
struct OnFakes {
    std::string stream;
    std::string msgtmp;
    int exit_code;
};

OnFakes on_fakes(const std::string& keys, bool tty = false) {
    Harness h;
    if (tty) {
        h.line.rows = 25;
        h.line.rows_reported = false;
    }
    h.line.type(keys);
    const int code = h.run({"1", "2400", "10", "300"});
    const auto saved = h.files.files.find("MSGTMP");
    return {h.line.output, saved == h.files.files.end() ? "" : saved->second, code};
}

// Keys that make a lot of output: lines of text, then page flips that
// repaint the whole window each time.
std::string typing(int lines) {
    std::string keys;
    for (int i = 0; i < lines; ++i)
        keys += "line " + std::to_string(i) + " of a message typed while nobody reads\r";
    return keys;
}

std::string page_flips(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += "\x12\x03";  // Ctrl-R, Ctrl-C
    return keys;
}

// The caller's end of a line, and how the program is given the other end.
enum class Kind { unix_socket, tcp_socket, tty_device };

const char* name_of(Kind kind) {
    switch (kind) {
        case Kind::unix_socket:
            return "unix socket";
        case Kind::tcp_socket:
            return "tcp socket";
        case Kind::tty_device:
            return "tty device";
    }
    return "?";
}

class CallerLine {
  public:
    explicit CallerLine(Kind kind) : kind_(kind) {
        if (kind == Kind::tty_device) {
            pty_ = std::make_unique<Pty>();
            fd_ = pty_->master;
            return;
        }
        int pair[2] = {-1, -1};
        if (kind == Kind::unix_socket) {
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        } else {
            tcp_pair(pair);
        }
        fd_ = pair[0];
        theirs_ = pair[1];
        // Little room in the kernel: a caller who stops reading soon refuses writes.
        const int small = 4096;
        ::setsockopt(theirs_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~CallerLine() {
        if (fd_ >= 0 && !pty_) ::close(fd_);
        if (theirs_ >= 0) ::close(theirs_);
    }
    CallerLine(const CallerLine&) = delete;
    CallerLine& operator=(const CallerLine&) = delete;

    ChildSpec setup() const {
        ChildSpec setup;
        setup.args = {"1", "2400", "10", "300"};
        if (pty_) {
            setup.env = {{"VORLAN_PORT1", pty_->slave_path}};
        } else {
            setup.env = {{"VORLAN_PORT1", "fd:3"}};
            setup.fds = {{3, theirs_}};
        }
        return setup;
    }
    // Once the child has its end.
    void started() {
        if (theirs_ >= 0) ::close(theirs_);
        theirs_ = -1;
    }

    bool read_until(const std::string& text) { return Child::wait_for_on(fd_, seen_, text); }
    // Reads until `size` bytes have come in all, or the timeout.
    bool read_until_size(size_t size) {
        for (int tries = 0; tries < TIMEOUT_MS / 50 && seen_.size() < size; ++tries)
            Child::wait_for_on(fd_, seen_, std::string("\x01\x02 never sent"), 50);
        return seen_.size() >= size;
    }
    // Writes what the line takes without reading anything back.
    void write_all(const std::string& bytes) {
        size_t done = 0;
        const auto start = Clock::now();
        while (done < bytes.size() && ms_since(start) < TIMEOUT_MS) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
        }
        ASSERT_EQ(done, bytes.size()) << "the program stopped taking keys";
    }
    // Keys written but not yet read by the program.
    int unread() const {
        int n = 0;
        if (pty_) {
            ::ioctl(pty_->slave, FIONREAD, &n);
        } else {
            ::ioctl(fd_, SIOCOUTQ, &n);
        }
        return n;
    }

    // The ways the line goes.
    void stop_receiving() { ::shutdown(fd_, SHUT_RD); }
    void reset() {
        const linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close();
    }
    void close() {
        if (pty_) {
            pty_->close_master();
            ::close(pty_->slave);
            pty_->slave = -1;
        } else {
            ::close(fd_);
        }
        fd_ = -1;
    }

    Kind kind() const { return kind_; }
    const std::string& seen() const { return seen_; }

  private:
    static void tcp_pair(int pair[2]) {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        pair[0] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Before connect(), so that the window stays small.
        const int small = 4096;
        ::setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ASSERT_EQ(::connect(pair[0], reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        pair[1] = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
        const int one = 1;
        ::setsockopt(pair[1], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    Kind kind_;
    std::unique_ptr<Pty> pty_;
    int fd_ = -1;
    int theirs_ = -1;
    std::string seen_;
};

// Write system calls the process has made (a tty line is written with write()).
long write_calls(pid_t pid) {
    const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    const size_t at = io.find("syscw:");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 6));
}

// Every key taken and the program back asleep in its key wait, for 200 ms
// on end (keys written to a pty can still be on their way to the other side).
bool caught_up(Child& child, CallerLine& line) {
    auto since = Clock::now();
    return child.wait_until([&] {
        if (line.unread() != 0 || !child.sleeping_in_poll()) since = Clock::now();
        return ms_since(since) >= 200;
    });
}

// Started and in the message window, with everything sent so far read.
void start_call(CallerLine& line) {
    line.started();
    ASSERT_TRUE(line.read_until(PROMPT)) << line.seen();
    line.write_all("x");
    ASSERT_TRUE(line.read_until(STATUS)) << line.seen();
}

TEST(LineFaults, CallerWhoStopsReadingHoldsUpNothingAndLosesNothing) {
    const std::string first = std::string(1, 'x') + typing(40) + page_flips(30);
    const std::string second = page_flips(30);
    const std::string third = page_flips(30);
    const std::string save =
        "\x0b"
        "D";
    for (const Kind kind : {Kind::unix_socket, Kind::tty_device}) {
        SCOPED_TRACE(name_of(kind));
        const bool tty = kind == Kind::tty_device;
        const OnFakes shown = on_fakes(first + second, tty);
        const OnFakes saved = on_fakes(first + second + third + save, tty);
        ASSERT_EQ(saved.exit_code, 0);
        CallerLine line(kind);
        Child child(line.setup());
        ASSERT_NO_FATAL_FAILURE(start_call(line));
        // The caller stops reading; the editor's output (some 200 KB) is far
        // more than the kernel holds, and it must still take every key.
        ASSERT_NO_FATAL_FAILURE(line.write_all(first.substr(1)));
        ASSERT_TRUE(caught_up(child, line)) << "the editor did not get back to its key wait";
        // With the line refusing, more keys: all there when the editor next
        // runs, so that it takes them in one go.
        const long writes_before = write_calls(child.pid());
        child.signal(SIGSTOP);
        ASSERT_NO_FATAL_FAILURE(line.write_all(second));
        child.signal(SIGCONT);
        ASSERT_TRUE(caught_up(child, line));
        if (kind == Kind::tty_device) {
            // A refused write waits for room, or for more to send: it is not
            // tried again for every byte the editor sends (a write per key at
            // most, should some keys of the first lot still be on their way).
            const size_t sent = shown.stream.size() - on_fakes(first, tty).stream.size();
            const long writes = write_calls(child.pid()) - writes_before;
            std::printf("%ld writes for %zu bytes sent while the line refused them\n", writes,
                        sent);
            EXPECT_LT(writes, static_cast<long>(sent / 16));
        }
        // Longer than any bound of ours; then the caller reads again and gets
        // every byte, in order.
        ::sleep(4);
        ASSERT_TRUE(line.read_until_size(shown.stream.size()));
        EXPECT_TRUE(line.seen() == shown.stream)
            << line.seen().size() << " bytes against " << shown.stream.size();
        // Stopped again, and the call is ended: the save is done and the
        // program leaves once its bounded exit flush is over.
        ASSERT_NO_FATAL_FAILURE(line.write_all(third));
        ASSERT_TRUE(caught_up(child, line));
        ASSERT_NO_FATAL_FAILURE(line.write_all(save));
        EXPECT_EQ(child.wait_exit(), 0);
        EXPECT_EQ(read_file(child.dir() + "/MSGTMP"), saved.msgtmp);
    }
}

struct Drop {
    const char* what;
    Kind kind;
    void (CallerLine::*act)();
    bool key_after;  // the program learns of it only when it next writes
};

const Drop DROPS[] = {
    {"caller stops receiving: EPIPE", Kind::unix_socket, &CallerLine::stop_receiving, true},
    {"caller resets: ECONNRESET", Kind::tcp_socket, &CallerLine::reset, false},
    {"far end of the tty closes", Kind::tty_device, &CallerLine::close, false},
};

TEST(LineFaults, LineGoneEndsTheCallPromptlyWithCode2) {
    std::string paste;
    while (paste.size() < 8000) paste += "A large paste arrives while the caller reads nothing. ";
    for (const Drop& drop : DROPS) {
        for (const bool pasting : {false, true}) {
            SCOPED_TRACE(std::string(drop.what) + (pasting ? ", during a large paste" : ", idle"));
            CallerLine line(drop.kind);
            Child child(line.setup());
            ASSERT_NO_FATAL_FAILURE(start_call(line));
            if (pasting) {
                ASSERT_NO_FATAL_FAILURE(line.write_all(paste));
            }
            const auto start = Clock::now();
            (line.*drop.act)();
            if (drop.key_after) {
                ASSERT_NO_FATAL_FAILURE(line.write_all("a"));
            }
            EXPECT_EQ(child.wait_exit(), 2);
            const long ms = ms_since(start);
            std::printf("%s%s: ended %ld ms after the line went\n", drop.what,
                        pasting ? ", during a paste" : "", ms);
            EXPECT_LT(ms, DROP_ENDS_WITHIN_MS);
        }
    }
}

TEST(LineFaults, LineGoneDuringTheExitFlushKeepsTheSavesCode) {
    const std::string keys = std::string(1, 'x') + typing(5) + page_flips(120);
    const std::string save =
        "\x0b"
        "D";
    const OnFakes saved = on_fakes(keys + save);
    struct Case {
        const char* what;
        Kind kind;
        void (CallerLine::*act)();
        int sig;
    };
    const Case cases[] = {
        {"caller resets", Kind::tcp_socket, &CallerLine::reset, 0},
        {"caller closes", Kind::unix_socket, &CallerLine::close, 0},
        {"far end of the tty closes", Kind::tty_device, &CallerLine::close, 0},
        {"SIGHUP", Kind::unix_socket, nullptr, SIGHUP},
        {"SIGTERM", Kind::tty_device, nullptr, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallerLine line(c.kind);
        Child child(line.setup());
        ASSERT_NO_FATAL_FAILURE(start_call(line));
        // Output piled up that the caller does not read, then the save.
        ASSERT_NO_FATAL_FAILURE(line.write_all(keys.substr(1) + save));
        const std::string msgtmp = child.dir() + "/MSGTMP";
        ASSERT_TRUE(child.wait_until([&] {
            return read_file(msgtmp) == saved.msgtmp && child.sleeping_in_poll();
        })) << "the save is not done, or the program is not in its exit flush";
        const auto start = Clock::now();
        if (c.act != nullptr) (line.*c.act)();
        if (c.sig != 0) child.signal(c.sig);
        EXPECT_EQ(child.wait_exit(), 0);
        const long ms = ms_since(start);
        std::printf("%s during the exit flush: ended %ld ms after\n", c.what, ms);
        EXPECT_LT(ms, DROP_ENDS_WITHIN_MS);
        EXPECT_EQ(read_file(msgtmp), saved.msgtmp);
    }
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(LineFaults, HangUpSignalInAPromptTheQuoteWindowOrHelpEndsWithCode2) {
    struct State {
        const char* name;
        std::string keys;
        const char* shown;
    };
    const State states[] = {
        {"search prompt",
         "\x11"
         "F",
         "String to search for : "},
        {"quote window",
         "\x0b"
         "Q ",
         "Second line of the reply."},
        {"help screen", "\x0b?", "Press any key to return ... "},
    };
    for (const bool local : {false, true}) {
        for (const State& state : states) {
            for (const int sig : {SIGHUP, SIGTERM}) {
                SCOPED_TRACE(std::string(local ? "local, " : "remote with a console, ") +
                             state.name + ", " + strsignal(sig));
                Pty console;
                const termios console_before = console.modes();
                ChildSpec setup;
                if (local) {
                    setup.args = {"1", "0", "10", "300"};
                } else {
                    setup.args = {"-S", "1", "2400", "10", "300"};
                    setup.env = {{"VORLAN_CONSOLE", console.slave_path}};
                }
                setup.files = {
                    {"MSGTMP", "First line of the reply.\r\nSecond line of the reply.\r\n"},
                    {"VORLHELP.TXT", "Help for the editor.\r\n"}};
                Child child(setup);
                // The modes every new pty starts with: read from the child's
                // own pty now, they may already be the program's raw ones.
                const termios terminal_before = Pty::first_modes();
                std::string on_console;
                ASSERT_TRUE(child.wait_for(PROMPT)) << child.output();
                child.type("x");
                ASSERT_TRUE(child.wait_for(STATUS));
                child.type(state.keys);
                ASSERT_TRUE(child.wait_for(state.shown)) << child.output();
                if (!local) {
                    // The sysop's screen shows the same, and is raw meanwhile.
                    ASSERT_TRUE(Child::wait_for_on(console.master, on_console, state.shown));
                    EXPECT_FALSE(same_modes(console_before, console.modes()));
                }
                child.settle(100);
                const auto start = Clock::now();
                child.signal(sig);
                EXPECT_EQ(child.wait_exit(), 2);
                const long ms = ms_since(start);
                EXPECT_LT(ms, SIGNAL_ENDS_WITHIN_MS) << ms << " ms";
                EXPECT_TRUE(same_modes(terminal_before, child.terminal().modes()));
                EXPECT_TRUE(same_modes(console_before, console.modes()));
            }
        }
    }
}

// Standard output is a pipe whose reader has gone away (a host's relay that
// died before the editor started): the first write fails with EPIPE, which
// ends the call with 2. The signal a write to such a pipe raises must not
// kill the program instead: a pipe, unlike a socket, has no way to ask for
// the error without it.
TEST(LineFaults, StdioPipeWithoutAReaderEndsWithCode2NotSigpipe) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::close(pipe_fds[0]);
    ChildSpec setup;
    setup.args = {"1", "2400", "10", "300"};
    setup.fds = {{1, pipe_fds[1]}};
    Child child(setup);
    ::close(pipe_fds[1]);
    EXPECT_EQ(child.wait_exit(), 2);
}

}  // namespace
}  // namespace vorlan::test

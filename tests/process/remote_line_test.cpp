// The caller's line as VORLAN_PORT1 names it: standard input and output, an
// inherited descriptor, a tty device; raw modes, the exact byte stream, a
// transmit queue that never blocks, the terminal as the call leaves it
// with the line's options, and lines that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "child.hpp"
#include "launch.hpp"
#include "lean_compare.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

constexpr const char* STREAM_START = "\r\n\rVORLAN v2.00";
constexpr const char* PROMPT = "Press any key ...";
constexpr const char* ABANDON =
    "\x0b"
    "ay";  // Ctrl-K A, then yes
constexpr const char* DRIVER_ABSENT = "\n\aExternal communications FOSSIL driver not responding!";

void expect_raw_line(const termios& t, speed_t speed) {
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(cfgetospeed(&t), speed);
}

std::string rendered_row(const std::string& stream, int row) {
    Screen screen;
    screen.feed(stream);
    return screen.row(row);
}

// Writes all of `bytes` to fd, failing the test if the far end stops
// taking them for TIMEOUT_MS.
void write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        ASSERT_EQ(::poll(&p, 1, TIMEOUT_MS), 1) << "the program stopped reading its line";
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
    }
}

TEST(RemoteLine, StdioTtyIsRawWhileTheCallLastsAndGetsItsModesBack) {
    ChildSpec setup;
    setup.args = {"1", "2400", "10", "300"};
    Child child(setup);
    const termios before = Pty::first_modes();
    ASSERT_TRUE(child.wait_for(PROMPT)) << child.output();
    EXPECT_EQ(child.output().rfind(STREAM_START, 0), 0u) << child.output();
    expect_raw_line(child.terminal().modes(), B2400);

    // Keys a cooked tty would eat: Ctrl-S moves left, Ctrl-Q is a prefix, Ctrl-C pages.
    child.type("x");
    child.type(
        "ac\x13\x13"
        "b\x04\x04"
        "d");
    ASSERT_TRUE(child.wait_until([&] { return rendered_row(child.output(), 2) == "bacd"; }))
        << rendered_row(child.output(), 2);
    child.type(ABANDON);
    EXPECT_EQ(child.wait_exit(), 1);
    const termios after = child.terminal().modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(child.errors(), "");
}

TEST(RemoteLine, InheritedSocketCarriesTheCallUntilThePeerHangsUp) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ChildSpec setup;
    setup.args = {"1", "9600", "10", "300"};
    setup.env = {{"VORLAN_PORT1", "fd:3"}};
    setup.fds = {{3, pair[1]}};
    Child child(setup);
    ::close(pair[1]);
    std::string stream;
    ASSERT_TRUE(Child::wait_for_on(pair[0], stream, PROMPT)) << stream;
    EXPECT_EQ(stream.rfind(STREAM_START, 0), 0u);
    write_all(pair[0], "xHello");
    ASSERT_TRUE(Child::wait_for_on(pair[0], stream, "o\x1b[K"));
    EXPECT_EQ(rendered_row(stream, 2), "Hello");
    EXPECT_EQ(child.output(), "");  // nothing on the terminal: the call is on the socket
    ::close(pair[0]);
    EXPECT_EQ(child.wait_exit(), 2);
}

TEST(RemoteLine, TransmitQueueNeverBlocksTheEditor) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int small = 4096;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ChildSpec setup;
    setup.args = {"1", "2400", "10", "300"};
    setup.env = {{"VORLAN_PORT1", "fd:3"}};
    setup.fds = {{3, pair[1]}};
    Child child(setup);
    ::close(pair[1]);
    // A long message typed while nobody reads the line: the editor's output
    // (some 20 KiB) overflows the socket, and the editor must still take
    // every key and come back to its key wait instead of blocking in a write.
    std::string keys = "x";
    for (int line = 0; line < 20; ++line)
        keys += "line " + std::to_string(line) + " of a message typed in a hurry\r";
    keys += "the end";
    write_all(pair[0], keys);
    bool waiting = false;
    for (int tries = 0; tries < TIMEOUT_MS / 200 && !waiting; ++tries) {
        ::usleep(200 * 1000);
        waiting = child.sleeping_in_poll();
        if (waiting) {
            ::usleep(200 * 1000);  // and still there: not a moment before the keys came
            waiting = child.sleeping_in_poll();
        }
    }
    EXPECT_TRUE(waiting) << "the editor did not get back to its key wait";
    // Nothing was lost meanwhile.
    std::string stream;
    for (int tries = 0; tries < TIMEOUT_MS / 100 && rendered_row(stream, 22) != "the end"; ++tries)
        Child::wait_for_on(pair[0], stream, "\x01 not sent", 100);
    EXPECT_GT(stream.size(), 16384u);
    Screen screen;
    screen.feed(stream);
    EXPECT_EQ(screen.row(21), "line 19 of a message typed in a hurry") << screen.dump();
    EXPECT_EQ(screen.row(22), "the end") << screen.dump();
    write_all(pair[0], ABANDON);
    EXPECT_EQ(child.wait_exit(), 1);
    ::close(pair[0]);
}

// However the line's options change the bytes, a saved call leaves the
// caller's terminal as the plain stream leaves it: the host's next text
// shows in the same colours from the same place, and vt's scrolling region
// (set at the first clear, after the arrows' mode at the start) is gone.
TEST(RemoteLine, EveryLineOptionEndsTheCallAsThePlainStreamDoes) {
    // Typing, then insert mode off (row 1 drawn last, in white), then the
    // save, each after the editor waited for a key.
    const std::string steps[] = {"xHello there\rsecond line", "\x16",
                                 "\x0b"
                                 "D"};
    std::string plain;
    for (const std::string options : {"", ",lean", ",vt", ",vt,lean", ",bbs,lean"}) {
        SCOPED_TRACE("fd:3" + options);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        ChildSpec setup;
        setup.args = {"1", "38400", "10", "300"};
        setup.env = {{"VORLAN_PORT1", "fd:3" + options}};
        setup.fds = {{3, pair[1]}};
        Child child(setup);
        ::close(pair[1]);
        std::string stream;
        for (const std::string& keys : steps) {
            ASSERT_TRUE(child.wait_until([&] {
                Child::wait_for_on(pair[0], stream, "\x01 never sent", 10);
                return child.sleeping_in_poll();
            }));
            write_all(pair[0], keys);
        }
        EXPECT_EQ(child.wait_exit(), 0);
        // All of it, to the end of the file the program's exit leaves.
        EXPECT_FALSE(launch::read_until(pair[0], stream, "\x01 never sent", TIMEOUT_MS));
        ::close(pair[0]);
        if (options.empty()) {
            plain = stream;
            continue;
        }
        Screen plain_screen;
        Screen shown;
        plain_screen.feed(plain + host_text_after(25));
        shown.feed(stream + host_text_after(25));
        EXPECT_EQ(difference(plain_screen, shown), "");
        if (options.find("vt") != std::string::npos) {
            EXPECT_EQ(stream.rfind("\x1b[?1l", 0), 0u);
            EXPECT_NE(stream.find("\x1b[1;25r\f"), std::string::npos);
            const std::string reset =
                "\x1b"
                "7\x1b[r\x1b"
                "8";
            EXPECT_EQ(stream.substr(stream.size() - reset.size()), reset);
        }
    }
}

TEST(RemoteLine, TtyDeviceIsOpenedRawAndItsHangUpEndsTheCall) {
    Pty line;
    ChildSpec setup;
    setup.args = {"1", "38400", "10", "300"};
    setup.env = {{"VORLAN_PORT1", line.slave_path}};
    Child child(setup);
    std::string stream;
    ASSERT_TRUE(Child::wait_for_on(line.master, stream, PROMPT)) << stream;
    EXPECT_EQ(stream.rfind(STREAM_START, 0), 0u);
    expect_raw_line(line.modes(), B38400);
    EXPECT_NE(line.modes().c_cflag & CLOCAL, 0u);  // a pty has no modem lines
    ASSERT_EQ(::write(line.master, "x", 1), 1);
    ASSERT_TRUE(Child::wait_for_on(line.master, stream, "Insert : On"));
    line.close_master();
    ::close(line.slave);
    line.slave = -1;
    EXPECT_EQ(child.wait_exit(), 2);
}

TEST(RemoteLine, RateOutsideTheTableIsPassedOnToTheTty) {
    Pty line;
    ChildSpec setup;
    setup.args = {"1", "57600", "10", "300"};
    setup.env = {{"VORLAN_PORT1", line.slave_path}};
    Child child(setup);
    std::string stream;
    ASSERT_TRUE(Child::wait_for_on(line.master, stream, PROMPT)) << stream;
    const termios modes = line.modes();
    EXPECT_EQ(cfgetospeed(&modes), static_cast<speed_t>(B57600));
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait_exit(), 2);
}

TEST(RemoteLine, LineThatCannotBeUsedEndsWithTheDriverMessage) {
    const char* values[] = {"/nonexistent", "fd:99", "fd:x", "stdio,bogus"};
    for (const char* value : values) {
        ChildSpec setup;
        setup.args = {"1", "2400", "10", "300"};
        setup.env = {{"VORLAN_PORT1", value}};
        Child child(setup);
        EXPECT_EQ(child.wait_exit(), 1) << value;
        // The driver's message, then the sysop's line on what was wrong.
        EXPECT_EQ(child.errors().rfind(
                      DRIVER_ABSENT + std::string("\nvorlan: VORLAN_PORT1=\"") + value + "\": ", 0),
                  0u)
            << child.errors();
        EXPECT_EQ(child.output(), "") << value;
    }
}

// Callers of one board whose terminals speak UTF-8 and code page 437, with
// the caller's character set learnt from the caller's own bytes
// (VORLAN_CHARSET=auto): each one's i grave is one byte in the message and
// one column on the screen, a quote line the screen got in code page 437
// before the caller was learnt is drawn again in UTF-8, and a code page 437
// caller's bytes stay as they are. Where the host tells UTF-8 and converts
// the output itself, the caller's keys are decoded and the output is not.
TEST(RemoteLine, EachCallersCharacterSetFromTheHostOrTheirOwnBytes) {
    const struct {
        const char* name;
        const char* port;
        const char* charset;
        std::string typed;  // i grave, then x
        Screen::Speaks screen;
        bool output_utf8;  // the program's own output turns to UTF-8
    } cases[] = {
        {"a UTF-8 caller, learnt", "stdio,utf8", "auto",
         "\xC3\xAC"
         "x",
         Screen::Speaks::utf8, true},
        {"a UTF-8 caller, learnt, lean", "stdio,utf8,lean", "auto",
         "\xC3\xAC"
         "x",
         Screen::Speaks::utf8, true},
        {"a code page 437 caller, learnt", "stdio,utf8", "auto",
         "\x8D"
         "x",
         Screen::Speaks::cp437, false},
        {"a UTF-8 caller, told, the host converts", "stdio", "utf-8",
         "\xC3\xAC"
         "x",
         Screen::Speaks::cp437, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildSpec setup;
        setup.args = {"1", "2400", "10", "300"};
        setup.env = {{"VORLAN_PORT1", c.port}, {"VORLAN_CHARSET", c.charset}};
        setup.files = {{"MSGTMP", "Caf\x82 au lait\r\n"}};
        Child child(setup);
        ASSERT_TRUE(child.wait_for(PROMPT)) << child.errors();
        child.type("x");
        ASSERT_TRUE(child.wait_for("Insert : On"));
        // The quote window, its notice, quote 0 marked and put below line 0;
        // its 82h goes out before the caller types a letter of 80h or above.
        child.type("\x0bQx\r\x11");
        ASSERT_TRUE(child.wait_until([&] {
            Screen screen;
            screen.feed(child.output());
            return screen.row(3) == "Caf\x82 au lait" && screen.cursor_row() == 2;
        }));
        child.type(c.typed);
        const auto shown = [&] {
            Screen screen(Screen::Clears::bbs, 25, c.screen);
            screen.feed(child.output());
            return screen.row(2) == "\x8Dx" && screen.row(3) == "Caf\x82 au lait" &&
                   screen.cursor_row() == 2 && screen.cursor_column() == 3;
        };
        ASSERT_TRUE(child.wait_until(shown)) << [&] {
            Screen screen(Screen::Clears::bbs, 25, c.screen);
            screen.feed(child.output());
            return screen.dump();
        }();
        EXPECT_EQ(child.output().find("\xC3\xA9") != std::string::npos, c.output_utf8);
        child.type(
            "\x0b"
            "D");
        EXPECT_EQ(child.wait_exit(), 0);
        EXPECT_EQ(launch::read_file(child.dir() + "/MSGTMP"), "\x8Dx\r\nCaf\x82 au lait\r\n");
        EXPECT_EQ(child.errors(), "");
    }
}

TEST(RemoteLine, PortNumberPicksItsVariable) {
    Pty line;
    ChildSpec setup;
    setup.args = {"2", "2400", "10", "300"};
    setup.env = {{"VORLAN_PORT1", "/nonexistent"}, {"VORLAN_PORT2", line.slave_path}};
    Child child(setup);
    std::string stream;
    EXPECT_TRUE(Child::wait_for_on(line.master, stream, PROMPT)) << stream;
    child.signal(SIGHUP);
    EXPECT_EQ(child.wait_exit(), 2);
}

TEST(RemoteLine, SysopConsoleMirrorsTheCallAndAltKEndsIt) {
    Pty console;
    const termios before = console.modes();
    ChildSpec setup;
    setup.args = {"-S", "1", "2400", "10", "300"};
    setup.env = {{"VORLAN_CONSOLE", console.slave_path}};
    Child child(setup);
    std::string shown;
    ASSERT_TRUE(Child::wait_for_on(console.master, shown, PROMPT)) << shown;
    ASSERT_TRUE(child.wait_for(PROMPT));
    EXPECT_EQ(console.modes().c_lflag & (ECHO | ICANON), 0u);
    child.type("xhi");
    ASSERT_TRUE(Child::wait_for_on(console.master, shown, "Insert : On"));
    // Other keys on the console are dropped; Alt-K (ESC k) ends the call.
    ASSERT_EQ(::write(console.master, "zz\x1bk", 4), 4);
    EXPECT_EQ(child.wait_exit(), 2);
    EXPECT_EQ(rendered_row(child.output(), 2), "hi");
    EXPECT_EQ(console.modes().c_lflag, before.c_lflag);
}

}  // namespace
}  // namespace vorlan::test

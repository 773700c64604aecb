// Where the program meets the system, whatever a sysop or a line gets
// wrong: a FIFO where a file belongs, a file or a disk where the line
// belongs, a save past the file-size limit, a stop and go on by job control,
// and every mistake in VORLAN_PORT1 told in words.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "child.hpp"
#include "launch.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

using launch::now_ms;

constexpr const char* PROMPT = "Press any key ...";
constexpr const char* DRIVER_ABSENT = "\n\aExternal communications FOSSIL driver not responding!";
const std::vector<std::string> REMOTE = {"1", "2400", "10", "300"};

std::string rendered_row(const std::string& stream, int row) {
    Screen screen;
    screen.feed(stream);
    return screen.row(row);
}

using launch::read_file;

// A directory of the test's own, for files named in VORLAN_PORT1.
struct Scratch : launch::ScratchDir {
    std::string file(const std::string& name, const std::string& bytes) const {
        write(name, bytes);
        return *this / name;
    }
};

// Files a replacement of MSGTMP left beside it (MSGTMP.XXXXXX).
int replacements_in(const std::string& dir) {
    int count = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d))
            count += std::string(entry->d_name).rfind("MSGTMP.", 0) == 0 ? 1 : 0;
        ::closedir(d);
    }
    return count;
}

// How a call ends while the program would once have been stuck in open().
enum class Ending { sighup, sigterm, hang_up };

void end_call(Child& child, Ending ending) {
    switch (ending) {
        case Ending::sighup:
            child.signal(SIGHUP);
            break;
        case Ending::sigterm:
            child.signal(SIGTERM);
            break;
        case Ending::hang_up:
            child.terminal().close_master();
            break;
    }
}

// A FIFO named where the program opens a file: with no writer (or reader)
// at the other end, open() would wait for ever, deaf to the line and to the
// host's signals. The program refuses it as the file it is not, goes its
// usual failure way, and the call still ends with 2 when the host ends it.
TEST(Hardening, AFifoInPlaceOfAFileNeverHoldsTheProgram) {
    struct Case {
        const char* name;
        std::string fifo;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
        std::string keys;   // after the first key
        std::string shown;  // what the screen shows then, on row 1 (or in the start-up lines)
        Ending ending;
    };
    const Case cases[] = {
        {"MSGTMP at start-up", "MSGTMP", {}, REMOTE, "", "Insert : On", Ending::sighup},
        {"MSGTMP at a save",
         "MSGTMP",
         {},
         REMOTE,
         "hello\x0b"
         "D",
         "Unable to save your message ( CTRL-K A to abort ) Press a key ...",
         Ending::sigterm},
        {"the editor's help",
         "VORLHELP.TXT",
         {},
         REMOTE,
         "\x0b?",
         "Sysop Error : Unable to find Help files.  Please notify Sysop.",
         Ending::hang_up},
        {"the quote window's help",
         "QVORLHLP.TXT",
         {{"MSGTMP", "quoted\r\n"}},
         REMOTE,
         "\x0bQ ?",
         "Cannot open QVORLHLP.TXT ... Please notify SysOp.  Press a key ...",
         Ending::sighup},
        {"an import",
         "in.txt",
         {},
         {"-P[]", "1", "2400", "10", "300"},
         "\x0bIin.txt\r",
         "Unable to open file, in.txt.  Press any key ...",
         Ending::sigterm},
        {"an export",
         "out.txt",
         {},
         {"-P[]", "1", "2400", "10", "300"},
         "text\x0b"
         "Eout.txt\r",
         "Cannot create file, out.txt.  Press a key ...",
         Ending::hang_up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildSpec setup;
        setup.args = c.args;
        setup.files = c.files;
        setup.fifos = {c.fifo};
        Child child(setup);
        ASSERT_TRUE(child.wait_for(PROMPT)) << child.output();
        if (c.fifo == "MSGTMP") {
            EXPECT_NE(child.output().find("Not a Reply -- No Quotes in Quote buffer."),
                      std::string::npos);
        }
        child.type("x" + c.keys);
        EXPECT_TRUE(child.wait_until([&] { return rendered_row(child.output(), 1) == c.shown; }))
            << rendered_row(child.output(), 1);
        const int64_t start = now_ms();
        end_call(child, c.ending);
        EXPECT_EQ(child.wait_exit(), 2);
        std::printf("[ figure   ] %s: ended %lld ms after the host ended it\n", c.name,
                    static_cast<long long>(now_ms() - start));
        struct stat st {};
        EXPECT_EQ(::stat((child.dir() + "/" + c.fifo).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    }
}

// What VORLAN_PORT1 may name: a tty, a socket, or a pipe for stdio and fd:N;
// a tty for a path. Anything else is refused before a byte is read or
// written (a text file, a disk, a directory stay as they were), with the
// driver's message and a line that says which setting was wrong, and how.
TEST(Hardening, EveryMistakeInTheLineIsToldInWords) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string notes = scratch.file("notes.txt", "the sysop's notes\r\n");
    const std::string log = scratch.file("host.log", "line 1 of the host's log\n");
    const std::string input = scratch.file("keys.txt",
                                           "xhello\x0b"
                                           "D");
    const std::string block = scratch.path + "/loop0";
    const bool have_block = ::mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    if (!have_block)
        std::printf("[ note     ] no block device node could be made: that row is left out\n");
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int input_fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(log_fd, 0);
    ASSERT_GE(input_fd, 0);
    const std::string options = " (the options are vt bbs lean utf8 crlf telnet)";

    struct Case {
        const char* name;
        const char* value;  // nullptr: VORLAN_PORT1 not set
        std::vector<std::pair<int, int>> fds;
        std::string why;
    };
    std::vector<Case> cases = {
        {"a blank before an option",
         "fd:0, telnet",
         {},
         "VORLAN_PORT1=\"fd:0, telnet\": unknown line option \" telnet\"" + options},
        {"a misspelt option",
         "stdio,telnet,ut8",
         {},
         "VORLAN_PORT1=\"stdio,telnet,ut8\": unknown line option \"ut8\"" + options},
        {"a serial device that does not exist",
         "/nonexistent/ttyS0",
         {},
         "VORLAN_PORT1=\"/nonexistent/ttyS0\": cannot open /nonexistent/ttyS0: No such file or "
         "directory"},
        {"a closed descriptor", "fd:7", {}, "VORLAN_PORT1=\"fd:7\": descriptor 7 is not open"},
        {"no number after fd:",
         "fd:x",
         {},
         "VORLAN_PORT1=\"fd:x\": \"fd:\" wants the number of an open descriptor, e.g. fd:3"},
        {"a text file as the device",
         notes.c_str(),
         {},
         "VORLAN_PORT1=\"" + notes + "\": " + notes + " is a regular file, not a tty"},
        {"a directory as the device",
         scratch.path.c_str(),
         {},
         "VORLAN_PORT1=\"" + scratch.path + "\": " + scratch.path + " is a directory, not a tty"},
        {"a device that is no tty",
         "/dev/null",
         {},
         "VORLAN_PORT1=\"/dev/null\": /dev/null is a character device, not a tty"},
        {"an inherited log file",
         "fd:3",
         {{3, log_fd}},
         "VORLAN_PORT1=\"fd:3\": descriptor 3 is a regular file, not a tty, a socket or a pipe"},
        {"standard input from a file",
         "stdio",
         {{0, input_fd}},
         "VORLAN_PORT1=\"stdio\": standard input is a regular file, not a tty, a socket or a "
         "pipe"},
        {"standard output into a file",
         nullptr,
         {{1, log_fd}},
         "VORLAN_PORT1 (not set: standard input and output): standard output is a regular file, "
         "not a tty, a socket or a pipe"},
        {"a control byte in the value",
         "fd:3\x1b[2J",
         {},
         "VORLAN_PORT1=\"fd:3\\x1B[2J\": \"fd:\" wants the number of an open descriptor, e.g. "
         "fd:3"},
    };
    if (have_block) {
        cases.push_back(
            {"a disk's block device as the device",
             block.c_str(),
             {},
             "VORLAN_PORT1=\"" + block + "\": " + block + " is a block device, not a tty"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildSpec setup;
        setup.args = REMOTE;
        if (c.value != nullptr) setup.env = {{"VORLAN_PORT1", c.value}};
        setup.fds = c.fds;
        Child child(setup);
        EXPECT_EQ(child.wait_exit(), 1);
        EXPECT_EQ(child.errors(), DRIVER_ABSENT + std::string("\nvorlan: ") + c.why + "\n");
        EXPECT_EQ(child.output(), "");
    }
    ::close(log_fd);
    ::close(input_fd);
    EXPECT_EQ(read_file(notes), "the sysop's notes\r\n");
    EXPECT_EQ(read_file(log), "line 1 of the host's log\n");
    EXPECT_EQ(read_file(input),
              "xhello\x0b"
              "D");

    // Names are taken in any case; only paths keep theirs.
    ChildSpec setup;
    setup.args = REMOTE;
    setup.env = {{"VORLAN_PORT1", "STDIO,VT"}};
    Child child(setup);
    EXPECT_TRUE(child.wait_for(PROMPT)) << child.errors();
    child.signal(SIGHUP);
    EXPECT_EQ(child.wait_exit(), 2);
}

// The sysop's console must be a terminal too: a file named there is neither
// read as keys nor written over with the mirrored screen; the call goes on
// without a console.
TEST(Hardening, AConsoleThatIsNoTerminalIsLeftAlone) {
    Scratch scratch;
    const std::string notes = scratch.file("notes.txt", "the sysop's notes\r\n");
    ChildSpec setup;
    setup.args = {"-S", "1", "2400", "10", "300"};
    setup.env = {{"VORLAN_CONSOLE", notes}};
    Child child(setup);
    ASSERT_TRUE(child.wait_for(PROMPT)) << child.errors();
    child.type("xhello");
    ASSERT_TRUE(child.wait_until([&] { return rendered_row(child.output(), 2) == "hello"; }));
    child.signal(SIGHUP);
    EXPECT_EQ(child.wait_exit(), 2);
    EXPECT_EQ(child.errors(), "vorlan: cannot use the console " + notes + ": not a tty\n");
    EXPECT_EQ(read_file(notes), "the sysop's notes\r\n");
}

// A save past the file-size limit fails like a full disk: the program is
// not killed, row 1 says so and editing goes on, and the host's MSGTMP (the
// message being answered) stays whole, with nothing of the failed save left
// beside it; a later save, with the limit raised, writes the whole message;
// an ending without one applies VORLAN_ABORT.
TEST(Hardening, ASavePastTheFileSizeLimitFailsAndEditingGoesOn) {
    const std::string QUOTED = "The message being answered, one line\r\n";
    const std::string message =
        "The first line of a message that will not fit under the limit\r"
        "and a second line, so that the file is well over a hundred bytes\r"
        "and the end";
    const std::string saved =
        "The first line of a message that will not fit under the limit\r\n"
        "and a second line, so that the file is well over a hundred bytes\r\n"
        "and the end\r\n";
    for (bool raise_it : {true, false}) {
        SCOPED_TRACE(raise_it ? "saved later" : "hung up later");
        ChildSpec setup;
        setup.args = REMOTE;
        setup.env = {{"VORLAN_ABORT", "remove"}};
        setup.files = {{"MSGTMP", QUOTED}};
        Child child(setup);
        ASSERT_TRUE(child.wait_for(PROMPT));
        child.type("x" + message);
        ASSERT_TRUE(
            child.wait_until([&] { return rendered_row(child.output(), 4) == "and the end"; }));
        rlimit limit{};
        ASSERT_EQ(::prlimit(child.pid(), RLIMIT_FSIZE, nullptr, &limit), 0);
        rlimit low = limit;
        low.rlim_cur = 100;
        ASSERT_EQ(::prlimit(child.pid(), RLIMIT_FSIZE, &low, nullptr), 0);
        child.type(
            "\x0b"
            "D");
        ASSERT_TRUE(child.wait_until([&] {
            return rendered_row(child.output(), 1) ==
                   "Unable to save your message ( CTRL-K A to abort ) Press a key ...";
        })) << rendered_row(child.output(), 1);
        child.type(" ");
        ASSERT_TRUE(child.wait_until([&] {
            return rendered_row(child.output(), 1) == "Please notify Sysop.  Press a key ...";
        })) << rendered_row(child.output(), 1);
        child.type(" ");
        ASSERT_TRUE(
            child.wait_until([&] { return rendered_row(child.output(), 1) == "Insert : On"; }));
        EXPECT_EQ(read_file(child.dir() + "/MSGTMP"), QUOTED);
        EXPECT_EQ(replacements_in(child.dir()), 0);
        if (raise_it) {
            ASSERT_EQ(::prlimit(child.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
            child.type(
                "\x0b"
                "D");
            EXPECT_EQ(child.wait_exit(), 0);
            EXPECT_EQ(read_file(child.dir() + "/MSGTMP"), saved);
        } else {
            child.terminal().close_master();
            EXPECT_EQ(child.wait_exit(), 2);
            EXPECT_EQ(read_file(child.dir() + "/MSGTMP"), "<none>") << "the cut message was left";
        }
    }
}

char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

// Stopped the way job control stops it, the shell meanwhile putting its
// terminal in cooked mode.
void stop_as_a_shell_does(Child& child) {
    child.signal(SIGSTOP);
    ASSERT_TRUE(child.wait_until([&] { return process_state(child.pid()) == 'T'; }));
    termios cooked = child.terminal().modes();
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST;
    ASSERT_EQ(::tcsetattr(child.terminal().master, TCSANOW, &cooked), 0);
}

// Local mode, stopped and continued the way job control does it: the shell
// meanwhile puts the terminal back in cooked mode and writes over the
// screen. On going on, the program takes its modes back and draws the whole
// screen again.
TEST(Hardening, StoppedAndContinuedTakesTheTerminalBackAndRepaints) {
    ChildSpec setup;
    setup.args = {"1", "0", "10", "300"};
    Child child(setup);
    ASSERT_TRUE(child.wait_for(PROMPT));
    child.type("x");
    child.type("first line\rsecond");
    ASSERT_TRUE(child.wait_until([&] { return rendered_row(child.output(), 3) == "second"; }));
    ASSERT_TRUE(child.wait_until([&] { return child.sleeping_in_poll(); }));

    ASSERT_NO_FATAL_FAILURE(stop_as_a_shell_does(child));
    const size_t mark = child.output().size();
    child.signal(SIGCONT);

    // Drawn again whole: what comes after the stop shows the screen alone.
    auto after = [&] { return child.output().substr(mark); };
    ASSERT_TRUE(child.wait_until([&] {
        Screen screen;
        screen.feed(after());
        return screen.row(1) == "Insert : On" && screen.row(2) == "first line" &&
               screen.row(3) == "second" && screen.cursor_row() == 3 && screen.cursor_column() == 7;
    })) << after();
    const termios modes = child.terminal().modes();
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(modes.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(modes.c_oflag & OPOST, 0u);

    // Keys act at once again, without echo: Ctrl-Z deletes, it stops nothing.
    child.type("!\x1a");
    ASSERT_TRUE(child.wait_until([&] { return rendered_row(child.output(), 3) == "second!"; }))
        << rendered_row(child.output(), 3);
    child.type(
        "\x0b"
        "ay");
    EXPECT_EQ(child.wait_exit(), 1);
}

// The caller's line on the program's own tty (standard input and output),
// stopped and continued the same way: the call's raw modes come back, at the
// call's rate, and the keys go on reaching the editor unchanged.
TEST(Hardening, StoppedAndContinuedTakesTheCallersTtyBack) {
    ChildSpec setup;
    setup.args = REMOTE;
    Child child(setup);
    ASSERT_TRUE(child.wait_for(PROMPT));
    child.type("x");
    ASSERT_TRUE(child.wait_until([&] { return child.sleeping_in_poll(); }));

    ASSERT_NO_FATAL_FAILURE(stop_as_a_shell_does(child));
    child.signal(SIGCONT);

    ASSERT_TRUE(child.wait_until([&] { return (child.terminal().modes().c_lflag & ICANON) == 0; }));
    const termios modes = child.terminal().modes();
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(modes.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(modes.c_oflag & OPOST, 0u);
    EXPECT_EQ(::cfgetospeed(&modes), B2400);
    // Ctrl-S moves left, Ctrl-Z deletes: neither is taken by the tty.
    child.type("ab\x13\x13\x1a");
    ASSERT_TRUE(child.wait_until([&] { return rendered_row(child.output(), 2) == "b"; }))
        << rendered_row(child.output(), 2);
    child.type(
        "\x0b"
        "ay");
    EXPECT_EQ(child.wait_exit(), 1);
}

}  // namespace
}  // namespace vorlan::test

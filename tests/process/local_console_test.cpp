// Local mode in a real pseudo-terminal: xterm keys on the rendered screen,
// raw modes while the editor runs and the terminal's own modes after it.
#include <gtest/gtest.h>

#include <cstring>

#include "child.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

constexpr const char* PROMPT = "Press any key ...";
constexpr const char* STATUS = "Insert : On";
constexpr const char* ABANDON =
    "\x0b"
    "ay";  // Ctrl-K A, then yes

void expect_same_modes(const termios& a, const termios& b) {
    EXPECT_EQ(a.c_iflag, b.c_iflag);
    EXPECT_EQ(a.c_oflag, b.c_oflag);
    EXPECT_EQ(a.c_cflag, b.c_cflag);
    EXPECT_EQ(a.c_lflag, b.c_lflag);
    EXPECT_EQ(0, std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc));
}

void expect_raw(const termios& t) {
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

// Waits until row `row` of the rendered screen reads `text`.
bool wait_for_row(Child& child, int row, const std::string& text) {
    return child.wait_until([&] {
        Screen screen;
        screen.feed(child.output());
        return screen.row(row) == text;
    });
}

// Started in local mode and past the first key: the editor's screen is up.
ChildSpec local(int rows = 25, int columns = 80) {
    ChildSpec setup;
    setup.args = {"1", "0", "10", "300"};
    setup.rows = rows;
    setup.columns = columns;
    return setup;
}

void start_editing(Child& child) {
    ASSERT_TRUE(child.wait_for(PROMPT)) << child.output();
    child.type("x");
    ASSERT_TRUE(child.wait_for(STATUS)) << child.output();
}

TEST(LocalConsole, XtermKeysEditTheMessageAndTheModesComeBack) {
    Child child(local());
    const termios before = Pty::first_modes();
    ASSERT_TRUE(child.wait_for(PROMPT)) << child.output();
    expect_raw(child.terminal().modes());
    child.type("x");
    ASSERT_TRUE(child.wait_for(STATUS));

    child.type("first\rsecond\rthird");
    child.type("\x1b[A");                // Up: onto "second"
    child.type("\x1b[H<");               // Home
    child.type("\x1b[F>");               // End
    child.type("\x1b[D\x1b[D|");         // Left twice
    child.type("\x1b[B\x1b[1~\x1b[C*");  // Down onto "third", Home (VT220), Right
    child.type("\x1bOA\x1bOH^");         // Up and Home, application cursor mode
    ASSERT_TRUE(wait_for_row(child, 3, "^<secon|d>"));

    Screen screen;
    screen.feed(child.output());
    EXPECT_EQ(screen.row(1), STATUS) << screen.dump();
    EXPECT_EQ(screen.row(2), "first") << screen.dump();
    EXPECT_EQ(screen.row(4), "t*hird") << screen.dump();
    EXPECT_EQ(screen.cursor_row(), 3);
    EXPECT_EQ(screen.cursor_column(), 2);

    child.type(ABANDON);
    EXPECT_EQ(child.wait_exit(), 1);
    expect_same_modes(before, child.terminal().modes());
}

TEST(LocalConsole, PageKeysMoveTheWindow) {
    Child child(local());
    start_editing(child);
    child.type("L1\rL2\rL3");
    child.type("\x1b[A\x1b[A");  // back on L1
    child.type("\x1b[6~");       // PgDn: the last line comes to the top
    ASSERT_TRUE(wait_for_row(child, 2, "L3"));
    {
        Screen screen;
        screen.feed(child.output());
        EXPECT_EQ(screen.row(3), "") << screen.dump();
        EXPECT_EQ(screen.cursor_row(), 2);
    }
    child.type("\x1b[5~");    // PgUp
    child.type("\x1b[1;5F");  // Ctrl-End: the bottom of the window
    child.type("!");
    ASSERT_TRUE(wait_for_row(child, 4, "L3!"));
    Screen screen;
    screen.feed(child.output());
    EXPECT_EQ(screen.row(2), "L1") << screen.dump();
    EXPECT_EQ(screen.row(3), "L2") << screen.dump();
    child.type(ABANDON);
    EXPECT_EQ(child.wait_exit(), 1);
}

TEST(LocalConsole, LoneEscapeIsTheEscKey) {
    // ESC, "[" and "A" typed as three keys, each after the delay: the Esc
    // key, then the editor's own decoding of the caller's cursor sequence.
    Child child(local());
    start_editing(child);
    child.type("one\rtwo");
    ASSERT_TRUE(wait_for_row(child, 3, "two"));
    child.type("\x1b");
    child.settle(200);
    child.type("[");
    child.settle(200);
    child.type("A#");
    ASSERT_TRUE(wait_for_row(child, 2, "one#"));
    child.type(ABANDON);
    EXPECT_EQ(child.wait_exit(), 1);
}

TEST(LocalConsole, Utf8TerminalShowsCodePage437) {
    ChildSpec setup = local();
    setup.env = {{"LC_ALL", "C.UTF-8"}};
    Child child(setup);
    start_editing(child);
    child.type("caf\xc3\xa9 \xe2\x95\x94\xe2\x82\xac!");  // e acute, a box corner, a euro sign
    // Typed as UTF-8, kept as the bytes 82h and C9h, shown as UTF-8 again;
    // the euro sign has no code page 437 byte and is dropped.
    ASSERT_TRUE(child.wait_for("!"));
    child.settle(100);
    const std::string& out = child.output();
    EXPECT_NE(out.find("\xc3\xa9"), std::string::npos);
    EXPECT_NE(out.find("\xe2\x95\x94"), std::string::npos);
    EXPECT_EQ(out.find("\xe2\x82\xac"), std::string::npos);
    for (char raw : {'\x82', '\xc9'}) EXPECT_EQ(out.find(raw), std::string::npos);
    child.type(ABANDON);
    EXPECT_EQ(child.wait_exit(), 1);
}

// Told to draw 25 rows (VORLAN_ROWS) on a taller terminal: the terminal gets
// a scrolling region of those rows, so that the line feed at the last row
// scrolls only the editor's screen.
TEST(LocalConsole, TallTerminalGetsAScrollingRegionUntilExit) {
    ChildSpec setup = local(40, 100);
    setup.env = {{"VORLAN_ROWS", "25"}};
    Child child(setup);
    start_editing(child);
    const size_t region = child.output().find("\x1b[1;25r");
    ASSERT_NE(region, std::string::npos);
    // Set as the screen is cleared; the form feed clears and homes as on a PC.
    EXPECT_EQ(child.output().substr(region + 7, 7), "\x1b[2J\x1b[H");
    EXPECT_EQ(child.output().find("\x1b[1;25r", region + 1), std::string::npos);
    child.type(ABANDON);
    EXPECT_EQ(child.wait_exit(), 1);
    const std::string& out = child.output();
    EXPECT_EQ(out.substr(out.size() - 7),
              "\x1b"
              "7\x1b[r\x1b"
              "8");  // reset, cursor kept
    EXPECT_EQ(child.errors(), "");
}

TEST(LocalConsole, SmallTerminalIsWarnedAbout) {
    Child child(local(20, 60));
    start_editing(child);
    child.type(ABANDON);
    EXPECT_EQ(child.wait_exit(), 1);
    EXPECT_NE(child.errors().find("60 columns and 20 rows"), std::string::npos) << child.errors();
    EXPECT_EQ(child.output().find("\x1b[1;25r"), std::string::npos);
}

}  // namespace
}  // namespace vorlan::test

// What the caller sees after whole editing sequences, from start-up on: the
// rendered 80 x 25 screen, its cursor and row 1's colours.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

// Runs the program on these caller bytes (after the key at "Press any key")
// and renders everything it sent.
void session(Harness& h, Screen& screen, const std::string& keys) {
    h.line.type("x");
    h.line.type(keys);
    ASSERT_EQ(h.run(), -1);
    screen.feed(h.line.output);
}

void expect_indicator(const Screen& screen, const char* text) {
    EXPECT_EQ(screen.row(1), text);
    for (int column = 1; column <= 12; ++column) EXPECT_EQ(screen.cell(column, 1).foreground, 7);
}

TEST(ScreenView, TypingAParagraphWrapsAtTheLastBlank) {
    Harness h;
    Screen screen;
    const std::string paragraph =
        "The quick brown fox jumps over the lazy dog and keeps running along the river "
        "bank until night falls.";
    session(h, screen, paragraph);
    expect_indicator(screen, "Insert : On");
    EXPECT_EQ(screen.row(2),
              "The quick brown fox jumps over the lazy dog and keeps running along the");
    EXPECT_EQ(screen.row(3), "river bank until night falls.");
    EXPECT_EQ(screen.row(4), "");
    EXPECT_EQ(screen.cursor_row(), 3);
    EXPECT_EQ(screen.cursor_column(), 30);
    EXPECT_EQ(screen.cell(1, 2).foreground, 6);
    EXPECT_EQ(screen.cell(1, 3).foreground, 6);
}

TEST(ScreenView, ThirtyLinesScrollTheWindowAndPagingBringsThemBack) {
    Harness h;
    Screen screen;
    std::string keys;
    for (int i = 0; i < 30; ++i) keys += "line " + std::to_string(i) + "\r";
    session(h, screen, keys);
    expect_indicator(screen, "Insert : On");
    EXPECT_EQ(screen.row(2), "line 7");
    EXPECT_EQ(screen.row(24), "line 29");
    EXPECT_EQ(screen.row(25), "");
    EXPECT_EQ(screen.cursor_row(), 25);
    EXPECT_EQ(screen.cursor_column(), 1);

    Harness paged;
    Screen paged_screen;
    session(paged, paged_screen, keys + "\x12" + "\x05\x05");  // page up, two lines up
    expect_indicator(paged_screen, "Insert : On");
    EXPECT_EQ(paged_screen.row(2), "line 0");
    EXPECT_EQ(paged_screen.row(25), "line 23");
    EXPECT_EQ(paged_screen.cursor_row(), 23);
    EXPECT_EQ(paged_screen.cursor_column(), 1);
}

TEST(ScreenView, JoinSplitAndOverwrite) {
    Harness h;
    Screen screen;
    // Two lines, joined by Backspace at column 0 of the second, split again
    // by Enter, then the insert mode off and a word typed over.
    session(h, screen,
            "hello\rworld"
            "\x11S\b"                         // to column 0 of "world", join
            "\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D"  // back to column 0
            "\x16"                            // overwrite
            "HELLO");
    expect_indicator(screen, "Insert : Off");
    EXPECT_EQ(screen.row(2), "HELLOworld");
    EXPECT_EQ(screen.row(3), "");
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 6);
}

}  // namespace
}  // namespace vorlan::test

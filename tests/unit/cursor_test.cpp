// Cursor moves, scrolling and the repaint paths, as {message, cursor, keys}
// -> {cursor, window, bytes}. None of them changes the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_case.hpp"

namespace vorlan::test {
namespace {

const std::string UP = "\x1b[1A";
const std::string DOWN = "\x1b[1B";
const std::string RIGHT = "\x1b[1C";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// scroll_down by one line from row 25: one line feed, the new last line,
// the cursor back, and row 1 written again.
std::string one_line_down(const std::string& new_last, int cursor_column) {
    return at(1, 25) + "\n" + new_last + at(cursor_column, 25) +
           status_stream(true, cursor_column, 25);
}

TEST(CursorMoves, LinesAndColumns) {
    const std::vector<std::string> forty = numbered_lines(40);
    const std::vector<std::string> long_short = {std::string(65, 'x'), "", "y"};
    const EditCase cases[] = {
        {"Ctrl-D on an empty line stops at column 78",
         {""},
         {0, 0},
         repeat("\x04", 80),
         {},
         0,
         78,
         0,
         repeat(RIGHT, 78)},
        {"Ctrl-S at column 0", {"abc"}, {0, 0}, "\x13", {}, 0, 0, 0, ""},
        {"Ctrl-S", {"abc"}, {0, 2}, "\x13", {}, 0, 1, 0, "\x1b[1D"},
        {"Ctrl-X inside the window", forty, {3, 4}, "\x18", {}, 4, 4, 0, DOWN},
        {"Ctrl-X on row 25 scrolls one line",
         forty,
         {23, 0},
         "\x18",
         {},
         24,
         0,
         1,
         one_line_down("line 24", 1)},
        {"Ctrl-X on the last line", {"a", "b"}, {1, 0}, "\x18", {}, 1, 0, 0, ""},
        {"Ctrl-E inside the window", forty, {3, 4}, "\x05", {}, 2, 4, 0, UP},
        {"Ctrl-E on row 2 repaints one line up",
         forty,
         {5, 3, 5},
         "\x05",
         {},
         4,
         3,
         4,
         whole_window(forty, 4, 4, 2)},
        {"Ctrl-E on line 0", {"a", "b"}, {0, 0}, "\x05", {}, 0, 0, 0, ""},
        {"down onto a short line keeps column 60", long_short, {0, 60}, "\x18", {}, 1, 60, 0, DOWN},
        {"and back up", long_short, {1, 60}, "\x05", {}, 0, 60, 0, UP},
        {"Ctrl-Q S", {"abc"}, {0, 2}, "\x11S", {}, 0, 0, 0, at(1, 2)},
        {"Ctrl-Q D",
         {"abc"},
         {0, 0},
         "\x11"
         "D",
         {},
         0,
         3,
         0,
         at(4, 2)},
        {"Ctrl-Q D on 79 characters: column 79",
         {std::string(79, 'w')},
         {0, 0},
         "\x11"
         "D",
         {},
         0,
         79,
         0,
         at(80, 2)},
        {"Ctrl-Q E",
         forty,
         {10, 2, 5},
         "\x11"
         "E",
         {},
         5,
         2,
         5,
         at(3, 2)},
        {"Ctrl-Q X", forty, {10, 2, 5}, "\x11X", {}, 28, 2, 5, at(3, 25)},
        {"Ctrl-Q X in a short message", {"a", "b", "c"}, {0, 0}, "\x11X", {}, 2, 0, 0, at(1, 4)},
    };
    for (const EditCase& c : cases) run_case(c);
}

TEST(CursorMoves, Paging) {
    const std::vector<std::string> thirty = numbered_lines(30);
    const std::vector<std::string> hundred = numbered_lines(100);
    const std::vector<std::string> ten = numbered_lines(10);
    const EditCase cases[] = {
        {"Ctrl-C", thirty, {5, 2, 0}, "\x03", {}, 28, 2, 23, whole_window(thirty, 23, 3, 7)},
        {"Ctrl-C twice leaves the last line alone on row 2",
         thirty,
         {5, 2, 0},
         "\x03\x03",
         {},
         29,
         2,
         29},
        {"Ctrl-C at the end repaints the same window",
         thirty,
         {29, 0, 29},
         "\x03",
         {},
         29,
         0,
         29,
         whole_window(thirty, 29, 1, 2)},
        {"Ctrl-R", thirty, {29, 0, 29}, "\x12", {}, 6, 0, 6, whole_window(thirty, 6, 1, 2)},
        {"Ctrl-R keeps the cursor's row", hundred, {60, 0, 50}, "\x12", {}, 37, 0, 27},
        {"Ctrl-R at the top", thirty, {15, 0, 0}, "\x12", {}, 15, 0, 0, ""},
        {"Ctrl-Q R with the window at the top", thirty, {15, 4, 0}, "\x11R", {}, 15, 4, 0, ""},
        {"Ctrl-Q R after paging", ten, {9, 4, 9}, "\x11R", {}, 0, 4, 0, whole_window(ten, 0, 5, 2)},
        {"Ctrl-Q C: the line before the last",
         hundred,
         {0, 4, 0},
         "\x11"
         "C",
         {},
         98,
         4,
         76,
         whole_window(hundred, 76, 5, 24)},
        {"Ctrl-Q C with the last line shown",
         ten,
         {3, 0, 0},
         "\x11"
         "C",
         {},
         3,
         0,
         0,
         ""},
        {"Ctrl-Q C after paging past it",
         thirty,
         {29, 0, 29},
         "\x11"
         "C",
         {},
         29,
         0,
         29,
         ""},
    };
    for (const EditCase& c : cases) run_case(c);
}

TEST(CursorMoves, Words) {
    const std::vector<std::string> forty = with_line(numbered_lines(40), 23, "word");
    const EditCase cases[] = {
        {"digits are not letters", {"go42to"}, {0, 0}, "\x06", {}, 0, 4, 0, at(5, 2)},
        {"to the next word", {"hello world"}, {0, 1}, "\x06", {}, 0, 6, 0},
        {"the last word of the last line: stays", {"abc"}, {0, 1}, "\x06", {}, 0, 1, 0, at(2, 2)},
        {"the last word of a line: the next line",
         {"abc", "def"},
         {0, 1},
         "\x06",
         {},
         1,
         0,
         0,
         at(1, 3)},
        {"a full stop at the end: first the end, then the next line",
         {"end.", "x"},
         {0, 0},
         "\x06\x06",
         {},
         1,
         0,
         0},
        {"a full stop at the end, once", {"end.", "x"}, {0, 0}, "\x06", {}, 0, 4, 0},
        {"from beyond the end", {"abc", "def"}, {0, 9}, "\x06", {}, 1, 0, 0},
        {"on row 25 it scrolls one line",
         forty,
         {23, 1},
         "\x06",
         {},
         24,
         0,
         1,
         one_line_down("line 24", 1) + at(1, 25)},
        {"Ctrl-A to the last letter of the word before",
         {"x", "hello world"},
         {1, 8},
         "\x01",
         {},
         1,
         4,
         0,
         at(5, 3)},
        {"Ctrl-A from the blank goes to the line above's end",
         {"prev", "hello world"},
         {1, 5},
         "\x01",
         {},
         0,
         4,
         0,
         at(5, 2)},
        {"Ctrl-A on line 0 keeps the clamped column",
         {"hello"},
         {0, 9},
         "\x01",
         {},
         0,
         5,
         0,
         at(6, 2)},
        {"Ctrl-A on row 2 scrolls up to the end of the line above",
         numbered_lines(40),
         {5, 0, 5},
         "\x01",
         {},
         4,
         6,
         4,
         whole_window(numbered_lines(40), 4, 1, 2) + at(7, 2)},
    };
    for (const EditCase& c : cases) run_case(c);
}

TEST(CursorMoves, CenterOnLine) {
    struct Case {
        int lines;
        int16_t n;
        int16_t top, bottom, row;
    };
    for (const Case& c :
         {Case{100, 5, 0, 23, 7}, Case{100, 50, 39, 62, 13}, Case{100, 99, 88, 99, 13},
          Case{100, 11, 0, 23, 13}, Case{100, 12, 1, 24, 13}}) {
        SCOPED_TRACE(c.n);
        EditorFixture f(numbered_lines(c.lines), {0, 3});
        center_on_line(f.ws, c.n);
        EXPECT_EQ(f.ws.editor.current_line, c.n);
        EXPECT_EQ(f.ws.editor.window_top, c.top);
        EXPECT_EQ(f.ws.editor.window_bottom, c.bottom);
        EXPECT_EQ(f.ws.editor.current_column, 3);
        EXPECT_EQ(f.take(), whole_window(numbered_lines(c.lines), c.top, 4, c.row));
    }
}

}  // namespace
}  // namespace vorlan::test

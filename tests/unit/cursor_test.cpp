// Cursor moves, scrolling and the repaint paths, as {message, cursor, keys}
// -> {cursor, window, bytes}. None of them changes the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_case.hpp"

namespace vorlan::test {
namespace {

// Checks how keystrokes move the cursor and the window, and which bytes go out for it. The tables
// give a message, a cursor and keys for run_case to play; center_on_line is called directly
// instead. Lines and columns count from 0 and screen positions from 1, with row 1 taken by the
// indicator, so a line stands on row line - top + 2 and a column on column + 1. Cases that expect
// silence say so with an empty .stream; those without .stream state only the position.
const std::string UP = "\x1b[1A";
// Serves inside the window. On row 25 a cursor-down stops at the screen's edge without scrolling,
// so that case expects a line feed instead.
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
    // The line feed on row 25 makes the terminal scroll the whole screen, row 1 included, so the
    // indicator has to be written again. The new line starts in column 1 because at(1, 25) left
    // the cursor there. The cursor's return is expected twice, once by itself and once at the end
    // of status_bytes.
    return at(1, 25) + "\n" + new_last + at(cursor_column, 25) + status_bytes(cursor_column, 25);
}

TEST(CursorMoves, LinesAndColumns) {
    const std::vector<std::string> forty = numbered_lines(40);
    // The cursor is not tied to the text: from column 60 it goes onto the empty line and back with
    // its column kept, by plain down and up moves.
    const std::vector<std::string> long_short = {std::string(65, 'x'), "", "y"};
    // Ctrl-D stops at 78 whatever the text, so 80 keystrokes give 78 moves and two silent ones;
    // Ctrl-Q D goes to the text's end and can reach 79. Ctrl-Q X takes the window's last row, 5 +
    // 23 = 28, or the last line if the message ends earlier. Keys such as "\x11" "D" are split
    // because C, D and E are hex digits and would be read into the escape.
    const EditCase cases[] = {
        {.name = "Ctrl-D on an empty line stops at column 78",
         .before = {""},
         .at = {.line = 0, .column = 0},
         .keys = repeat("\x04", 80),
         .line = 0,
         .column = 78,
         .top = 0,
         .stream = repeat(RIGHT, 78)},
        {.name = "Ctrl-S at column 0",
         .before = {"abc"},
         .at = {.line = 0, .column = 0},
         .keys = "\x13",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = ""},
        {.name = "Ctrl-S",
         .before = {"abc"},
         .at = {.line = 0, .column = 2},
         .keys = "\x13",
         .line = 0,
         .column = 1,
         .top = 0,
         .stream = "\x1b[1D"},
        {.name = "Ctrl-X inside the window",
         .before = forty,
         .at = {.line = 3, .column = 4},
         .keys = "\x18",
         .line = 4,
         .column = 4,
         .top = 0,
         .stream = DOWN},
        {.name = "Ctrl-X on row 25 scrolls one line",
         .before = forty,
         .at = {.line = 23, .column = 0},
         .keys = "\x18",
         .line = 24,
         .column = 0,
         .top = 1,
         .stream = one_line_down("line 24", 1)},
        {.name = "Ctrl-X on the last line",
         .before = {"a", "b"},
         .at = {.line = 1, .column = 0},
         .keys = "\x18",
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = ""},
        {.name = "Ctrl-E inside the window",
         .before = forty,
         .at = {.line = 3, .column = 4},
         .keys = "\x05",
         .line = 2,
         .column = 4,
         .top = 0,
         .stream = UP},
        {.name = "Ctrl-E on row 2 repaints one line up",
         .before = forty,
         .at = {.line = 5, .column = 3, .top = 5},
         .keys = "\x05",
         .line = 4,
         .column = 3,
         .top = 4,
         .stream = whole_window(forty, 4, 4, 2)},
        {.name = "Ctrl-E on line 0",
         .before = {"a", "b"},
         .at = {.line = 0, .column = 0},
         .keys = "\x05",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = ""},
        {.name = "down onto a short line keeps column 60",
         .before = long_short,
         .at = {.line = 0, .column = 60},
         .keys = "\x18",
         .line = 1,
         .column = 60,
         .top = 0,
         .stream = DOWN},
        {.name = "and back up",
         .before = long_short,
         .at = {.line = 1, .column = 60},
         .keys = "\x05",
         .line = 0,
         .column = 60,
         .top = 0,
         .stream = UP},
        {.name = "Ctrl-Q S",
         .before = {"abc"},
         .at = {.line = 0, .column = 2},
         .keys = "\x11S",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = at(1, 2)},
        {.name = "Ctrl-Q D",
         .before = {"abc"},
         .at = {.line = 0, .column = 0},
         .keys = "\x11"
                 "D",
         .line = 0,
         .column = 3,
         .top = 0,
         .stream = at(4, 2)},
        {.name = "Ctrl-Q D on 79 characters: column 79",
         .before = {std::string(79, 'w')},
         .at = {.line = 0, .column = 0},
         .keys = "\x11"
                 "D",
         .line = 0,
         .column = 79,
         .top = 0,
         .stream = at(80, 2)},
        {.name = "Ctrl-Q E",
         .before = forty,
         .at = {.line = 10, .column = 2, .top = 5},
         .keys = "\x11"
                 "E",
         .line = 5,
         .column = 2,
         .top = 5,
         .stream = at(3, 2)},
        {.name = "Ctrl-Q X",
         .before = forty,
         .at = {.line = 10, .column = 2, .top = 5},
         .keys = "\x11X",
         .line = 28,
         .column = 2,
         .top = 5,
         .stream = at(3, 25)},
        {.name = "Ctrl-Q X in a short message",
         .before = {"a", "b", "c"},
         .at = {.line = 0, .column = 0},
         .keys = "\x11X",
         .line = 2,
         .column = 0,
         .top = 0,
         .stream = at(1, 4)},
    };
    for (const EditCase& c : cases) run_case(c);
}

TEST(CursorMoves, Paging) {
    const std::vector<std::string> thirty = numbered_lines(30);
    const std::vector<std::string> hundred = numbered_lines(100);
    const std::vector<std::string> ten = numbered_lines(10);
    const EditCase cases[] = {
        {.name = "Ctrl-C",
         .before = thirty,
         .at = {.line = 5, .column = 2, .top = 0},
         .keys = "\x03",
         .line = 28,
         .column = 2,
         .top = 23,
         .stream = whole_window(thirty, 23, 3, 7)},
        {.name = "Ctrl-C twice leaves the last line alone on row 2",
         .before = thirty,
         .at = {.line = 5, .column = 2, .top = 0},
         .keys = "\x03\x03",
         .line = 29,
         .column = 2,
         .top = 29},
        {.name = "Ctrl-C at the end repaints the same window",
         .before = thirty,
         .at = {.line = 29, .column = 0, .top = 29},
         .keys = "\x03",
         .line = 29,
         .column = 0,
         .top = 29,
         .stream = whole_window(thirty, 29, 1, 2)},
        {.name = "Ctrl-R",
         .before = thirty,
         .at = {.line = 29, .column = 0, .top = 29},
         .keys = "\x12",
         .line = 6,
         .column = 0,
         .top = 6,
         .stream = whole_window(thirty, 6, 1, 2)},
        {.name = "Ctrl-R keeps the cursor's row",
         .before = hundred,
         .at = {.line = 60, .column = 0, .top = 50},
         .keys = "\x12",
         .line = 37,
         .column = 0,
         .top = 27},
        {.name = "Ctrl-R at the top",
         .before = thirty,
         .at = {.line = 15, .column = 0, .top = 0},
         .keys = "\x12",
         .line = 15,
         .column = 0,
         .top = 0,
         .stream = ""},
        {.name = "Ctrl-Q R with the window at the top",
         .before = thirty,
         .at = {.line = 15, .column = 4, .top = 0},
         .keys = "\x11R",
         .line = 15,
         .column = 4,
         .top = 0,
         .stream = ""},
        {.name = "Ctrl-Q R after paging",
         .before = ten,
         .at = {.line = 9, .column = 4, .top = 9},
         .keys = "\x11R",
         .line = 0,
         .column = 4,
         .top = 0,
         .stream = whole_window(ten, 0, 5, 2)},
        {.name = "Ctrl-Q C: the line before the last",
         .before = hundred,
         .at = {.line = 0, .column = 4, .top = 0},
         .keys = "\x11"
                 "C",
         .line = 98,
         .column = 4,
         .top = 76,
         .stream = whole_window(hundred, 76, 5, 24)},
        {.name = "Ctrl-Q C with the last line shown",
         .before = ten,
         .at = {.line = 3, .column = 0, .top = 0},
         .keys = "\x11"
                 "C",
         .line = 3,
         .column = 0,
         .top = 0,
         .stream = ""},
        {.name = "Ctrl-Q C after paging past it",
         .before = thirty,
         .at = {.line = 29, .column = 0, .top = 29},
         .keys = "\x11"
                 "C",
         .line = 29,
         .column = 0,
         .top = 29,
         .stream = ""},
    };
    for (const EditCase& c : cases) run_case(c);
}

// Ctrl-F passes the rest of the letters, then what is not a letter: in "go42to" it goes from 0
// past "go" and "42" to 4. A line ending in a letter is left for the next one at once, but "end."
// first stops at its end, 4. Ctrl-A is no mirror image: from column 8 of "hello world" it stops on
// 4, the last letter of "hello".
TEST(CursorMoves, Words) {
    const std::vector<std::string> forty = with_line(numbered_lines(40), 23, "word");
    const EditCase cases[] = {
        {.name = "digits are not letters",
         .before = {"go42to"},
         .at = {.line = 0, .column = 0},
         .keys = "\x06",
         .line = 0,
         .column = 4,
         .top = 0,
         .stream = at(5, 2)},
        {.name = "to the next word",
         .before = {"hello world"},
         .at = {.line = 0, .column = 1},
         .keys = "\x06",
         .line = 0,
         .column = 6,
         .top = 0},
        {.name = "the last word of the last line: stays",
         .before = {"abc"},
         .at = {.line = 0, .column = 1},
         .keys = "\x06",
         .line = 0,
         .column = 1,
         .top = 0,
         .stream = at(2, 2)},
        {.name = "the last word of a line: the next line",
         .before = {"abc", "def"},
         .at = {.line = 0, .column = 1},
         .keys = "\x06",
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = at(1, 3)},
        {.name = "a full stop at the end: first the end, then the next line",
         .before = {"end.", "x"},
         .at = {.line = 0, .column = 0},
         .keys = "\x06\x06",
         .line = 1,
         .column = 0,
         .top = 0},
        {.name = "a full stop at the end, once",
         .before = {"end.", "x"},
         .at = {.line = 0, .column = 0},
         .keys = "\x06",
         .line = 0,
         .column = 4,
         .top = 0},
        {.name = "from beyond the end",
         .before = {"abc", "def"},
         .at = {.line = 0, .column = 9},
         .keys = "\x06",
         .line = 1,
         .column = 0,
         .top = 0},
        {.name = "on row 25 it scrolls one line",
         .before = forty,
         .at = {.line = 23, .column = 1},
         .keys = "\x06",
         .line = 24,
         .column = 0,
         .top = 1,
         .stream = one_line_down("line 24", 1) + at(1, 25)},
        {.name = "Ctrl-A to the last letter of the word before",
         .before = {"x", "hello world"},
         .at = {.line = 1, .column = 8},
         .keys = "\x01",
         .line = 1,
         .column = 4,
         .top = 0,
         .stream = at(5, 3)},
        {.name = "Ctrl-A from the blank goes to the line above's end",
         .before = {"prev", "hello world"},
         .at = {.line = 1, .column = 5},
         .keys = "\x01",
         .line = 0,
         .column = 4,
         .top = 0,
         .stream = at(5, 2)},
        {.name = "Ctrl-A on line 0 keeps the clamped column",
         .before = {"hello"},
         .at = {.line = 0, .column = 9},
         .keys = "\x01",
         .line = 0,
         .column = 5,
         .top = 0,
         .stream = at(6, 2)},
        {.name = "Ctrl-A on row 2 scrolls up to the end of the line above",
         .before = numbered_lines(40),
         .at = {.line = 5, .column = 0, .top = 5},
         .keys = "\x01",
         .line = 4,
         .column = 6,
         .top = 4,
         .stream = whole_window(numbered_lines(40), 4, 1, 2) + at(7, 2)},
    };
    for (const EditCase& c : cases) run_case(c);
}

TEST(CursorMoves, CenterOnLine) {
    struct Case {
        int lines;
        int16_t n;
        // bottom is the last line shown, top + 23 but no further than the message: for n = 99, 88
        // + 23 = 111 is cut to 99. row is the screen row, n - top + 2.
        int16_t top, bottom, row;
    };
    for (const Case& c :
         {Case{100, 5, 0, 23, 7}, Case{100, 50, 39, 62, 13}, Case{100, 99, 88, 99, 13},
          Case{100, 11, 0, 23, 13}, Case{100, 12, 1, 24, 13}}) {
        SCOPED_TRACE(c.n);
        // Column 3 is there to be kept: centring changes the line and the window, so the cursor
        // comes back at screen column 4.
        Harness f(Start::prepared().message(numbered_lines(c.lines)).at({.line = 0, .column = 3}));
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

// The edits that change the text: typing, word wrap, Enter, Backspace,
// Delete, Ctrl-Y and Tab, as {message, cursor, keys} -> {message, cursor,
// window, bytes}.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_case.hpp"

namespace vorlan::test {
namespace {

const std::string RIGHT = "\x1b[1C";
const std::string LEFT = "\x1b[1D";

// Retypes a line from column c, as redraw_line_tail does, and steps right.
std::string tail_and_step(const std::string& text_from_c, int screen_column, int row) {
    return at(screen_column, row) + text_from_c + ERASE + at(screen_column, row) + RIGHT;
}

std::string error_at(const std::string& text, int column, int row) {
    return "\x1b[1;1H\x1b[K\x1b[31m" + text + "\a" + status_stream(true, column, row);
}

Position over(int16_t line, int16_t column) {
    return {line, column, 0, 0};
}

TEST(Typing, InsertAndOverwrite) {
    const std::string full_ending_in_blank = std::string(78, 'a') + " ";
    const EditCase cases[] = {
        {"x at column 10 of an empty line",
         {""},
         {0, 10},
         "x",
         {"          x"},
         0,
         11,
         0,
         tail_and_step("x", 11, 2)},
        {"a blank beyond the end only moves", {""}, {0, 10}, " ", {}, 0, 11, 0, RIGHT},
        {"insert at column 0",
         {"abc"},
         {0, 0},
         "x",
         {"xabc"},
         0,
         1,
         0,
         tail_and_step("xabc", 1, 2)},
        {"insert inside", {"abc"}, {0, 1}, "xy", {"axybc"}, 0, 3, 0},
        {"a blank at the end is trimmed away",
         {"abc"},
         {0, 3},
         " ",
         {},
         0,
         4,
         0,
         at(4, 2) + ERASE + at(4, 2) + RIGHT},
        {"overwrite inside",
         {"abcdef"},
         over(0, 2),
         "x",
         {"abxdef"},
         0,
         3,
         0,
         tail_and_step("xdef", 3, 2)},
        {"overwrite at the end", {"abcdef"}, over(0, 6), "x", {"abcdefx"}, 0, 7, 0},
        {"overwrite beyond the end", {"abcdef"}, over(0, 8), "x", {"abcdef  x"}, 0, 9, 0},
        {"overwrite the last character with a blank",
         {"abc"},
         over(0, 2),
         " ",
         {"ab"},
         0,
         3,
         0,
         at(3, 2) + ERASE + at(3, 2) + RIGHT},
        {"DEL and bytes above 127 are characters", {""}, {0, 0}, "\x7f\xe9", {"\x7f\xe9"}, 0, 2, 0},
        {"at column 78 the cursor stays",
         {"abc"},
         {0, 78},
         "x",
         {"abc" + std::string(75, ' ') + "x"},
         0,
         78,
         0,
         at(79, 2) + "x" + ERASE + at(79, 2)},
        // The record holds 79 characters: a character typed at column 79
        // goes to column 78.
        {"at column 79 the character goes to column 78",
         {"abc"},
         {0, 79},
         "x",
         {"abc" + std::string(75, ' ') + "x"},
         0,
         78,
         0,
         at(79, 2) + "x" + ERASE + at(79, 2)},
        {"at column 79 overwriting",
         {"abc"},
         over(0, 79),
         "x",
         {"abc" + std::string(75, ' ') + "x"},
         0,
         78,
         0},
        // A line that cannot be wrapped (its only blank is its last
        // character) refuses an 80th character with a bell.
        {"an 80th character is refused", {full_ending_in_blank}, {0, 10}, "x", {}, 0, 10, 0, "\a"},
        {"overwriting in that line is fine",
         {full_ending_in_blank},
         over(0, 10),
         "x",
         {std::string(10, 'a') + "x" + std::string(67, 'a')},
         0,
         11,
         0},
    };
    for (const EditCase& c : cases) run_case(c);
}

TEST(Typing, WordWrap) {
    const std::string line75 = with_blanks(75, {20, 69});  // last blank at column 69
    const std::string head = line75.substr(0, 69);
    const std::vector<std::string> forty = with_line(numbered_lines(40), 23, line75);
    const EditCase cases[] = {
        {"cursor at the end follows the word",
         {line75},
         {0, 75},
         "z",
         {head, "aaaaaz"},
         1,
         6,
         0,
         repaint({head, "aaaaa"}, 0, 0, 6, 3) + tail_and_step("z", 6, 3),
         {1, 0}},
        {"cursor inside the last word stays on the line",
         {line75},
         {0, 72},
         "z",
         {head + "   z", "aaaaa"},
         0,
         73,
         0,
         repaint({head, "aaaaa"}, 0, 0, 73, 2) + tail_and_step("z", 73, 2),
         {1, 0}},
        {"wrap on the last row of a full window scrolls one line",
         forty,
         {23, 75},
         "z",
         inserted(with_line(forty, 23, head), 24, {"aaaaaz"}),
         24,
         6,
         1,
         at(1, 25) + head + ERASE + "\n\r" + "aaaaa" + ERASE + status_stream(true, 6, 25) +
             tail_and_step("z", 6, 25)},
        {"wrap on the last row with the cursor staying does not scroll",
         forty,
         {23, 72},
         "z",
         inserted(with_line(forty, 23, head + "   z"), 24, {"aaaaa"}),
         23,
         73,
         0,
         at(1, 25) + head + ERASE + at(73, 25) + tail_and_step("z", 73, 25)},
        {"overwrite mode wraps too", {line75}, over(0, 75), "z", {head, "aaaaaz"}, 1, 6, 0},
        {"a blank at column 4 is no break",
         {with_blanks(75, {4})},
         {0, 75},
         "z",
         {with_blanks(75, {4}), "z"},
         1,
         1,
         0},
    };
    for (const EditCase& c : cases) run_case(c);
}

// A line without a blank to break at is cut where the cursor stands (at
// column 5 when the cursor is left of it, at its end when the cursor is at
// or past it), so no character is lost.
TEST(Typing, UnwrappableLineKeepsEveryCharacter) {
    const std::string a75(75, 'a');
    const EditCase cases[] = {
        {"cursor at the end", {a75}, {0, 75}, "z", {a75, "z"}, 1, 1, 0, std::nullopt, {1, 0}},
        {"cursor inside",
         {a75},
         {0, 30},
         "z",
         {std::string(30, 'a') + "z", std::string(45, 'a')},
         0,
         31,
         0,
         std::nullopt,
         {1, 0}},
        {"cursor left of column 5", {a75}, {0, 2}, "z", {"aazaaa", std::string(70, 'a')}, 0, 3, 0},
        {"cursor past the end", {a75}, {0, 77}, "z", {a75 + "  z", ""}, 0, 78, 0},
        {"79 characters, cursor at column 79",
         {std::string(79, 'a')},
         {0, 79},
         "z",
         {std::string(79, 'a'), "z"},
         1,
         1,
         0},
        {"typing on into the next line", {a75}, {0, 75}, "bcd", {a75, "bcd"}, 1, 3, 0},
    };
    for (const EditCase& c : cases) run_case(c);
}

// When the line store refuses the wrap's new line, the text stays on the
// line and the typed character is still stored while it fits.
TEST(Typing, RefusedWrapKeepsTheText) {
    const std::string line75 = with_blanks(75, {20, 69});
    const std::vector<std::string> full = with_line(numbered_lines(MAX_LINES), 0, line75);
    const std::string too_large = "Message too large.  You must save or abort.";
    run_case({"374 lines",
              full,
              {0, 75},
              "zk",
              with_line(full, 0, line75 + "z"),
              0,
              76,
              0,
              error_at(too_large, 76, 2) + tail_and_step("z", 76, 2)});
    run_case({"374 lines, up to 79 characters",
              full,
              {0, 75},
              "zkykxkwk",
              with_line(full, 0, line75 + "zyxw"),
              0,
              78,
              0});
    const std::string line79 = with_blanks(79, {20, 69});
    run_case({"374 lines, the 80th character",
              with_line(full, 0, line79),
              {0, 79},
              "vk",
              {},
              0,
              79,
              0,
              error_at(too_large, 80, 2) + "\a"});

    EditorFixture f({line75}, {0, 75});
    f.ws.table.allocations_left = 0;
    EXPECT_EQ(f.press("z12"), 4);
    EXPECT_EQ(f.texts(), std::vector<std::string>{line75 + "z"});
    EXPECT_EQ(f.ws.line(0).soft_break, 0);
    EXPECT_EQ(f.take(), error_at("Out Of File Storage Memory.  Press any key.", 76, 2) +
                            tail_and_step("z", 76, 2));
}

TEST(Enter, SplitsJoinsAndMoves) {
    const std::vector<std::string> forty = with_line(numbered_lines(40), 23, "hello world");
    const std::vector<std::string> twenty_four = numbered_lines(24);
    const EditCase cases[] = {
        {"insert mode splits at the cursor",
         {"hello world"},
         {0, 6},
         "\r",
         {"hello", "world"},
         1,
         0,
         0,
         ERASE + repaint({"hello", "world"}, 0, 1, 1, 3),
         {0, 0}},
        {"at the end of a middle line an empty line comes between",
         {"ab", "cd"},
         {0, 2},
         "\r",
         {"ab", "", "cd"},
         1,
         0,
         0,
         repaint({"ab", "", "cd"}, 0, 1, 1, 3)},
        {"beyond the end of the last line",
         {"ab"},
         {0, 9},
         "\r",
         {"ab", ""},
         1,
         0,
         0,
         repaint({"ab", ""}, 0, 1, 1, 3)},
        {"at column 0 the whole line moves down", {"abc"}, {0, 0}, "\r", {"", "abc"}, 1, 0, 0},
        {"overwrite inside the last line: column 0 of the same line",
         {"abc"},
         over(0, 1),
         "\r",
         {},
         0,
         0,
         0,
         at(1, 2)},
        {"overwrite at the end of the last line appends, unpainted",
         {"abc"},
         over(0, 3),
         "\r",
         {"abc", ""},
         1,
         0,
         0,
         at(1, 3)},
        {"overwrite inside another line moves down",
         {"abc", "def"},
         over(0, 1),
         "\r",
         {},
         1,
         0,
         0,
         at(1, 3)},
        {"split on the last row of a full window",
         forty,
         {23, 6},
         "\r",
         inserted(with_line(forty, 23, "hello"), 24, {"world"}),
         24,
         0,
         1,
         ERASE + at(1, 25) + "\n" + "world" + ERASE + status_stream(true, 1, 25)},
        {"overwrite on the last row of a full window",
         forty,
         {23, 2, 0, 0},
         "\r",
         {},
         24,
         0,
         1,
         at(1, 25) + "\n" + "line 24" + ERASE + status_stream(false, 1, 25)},
        {"at the end of the last line on row 25",
         twenty_four,
         {23, 7},
         "\r",
         inserted(twenty_four, 24, {""}),
         24,
         0,
         1,
         at(1, 25) + "\n" + ERASE + status_stream(true, 1, 25)},
        {"a blank line keeps its blank at column 0", {"   x"}, {0, 3}, "\r", {" ", "x"}, 1, 0, 0},
    };
    for (const EditCase& c : cases) run_case(c);
}

TEST(Enter, SoftBreaks) {
    {
        SCOPED_TRACE("a split line gets a hard end");
        EditorFixture f({"hello world", "next"});
        f.ws.line(0).soft_break = 1;
        f.ws.editor.current_column = 6;
        f.press("\r");
        EXPECT_EQ(f.ws.line(0).soft_break, 0);
        EXPECT_EQ(f.ws.line(1).soft_break, 0);
    }
    {
        SCOPED_TRACE("Enter at the end of the last line leaves its flag");
        EditorFixture f({"hello"}, {0, 5});
        f.ws.line(0).soft_break = 1;
        f.press("\r");
        EXPECT_EQ(f.ws.line(0).soft_break, 1);
        EXPECT_EQ(f.ws.line(1).soft_break, 0);
    }
}

TEST(Enter, LineStoreLimits) {
    {
        SCOPED_TRACE("a 79-character tail is reported and inserted");
        EditorFixture f({std::string(79, 'q')});
        EXPECT_EQ(f.press("\rk"), 4);
        EXPECT_EQ(f.texts(), (std::vector<std::string>{"", std::string(79, 'q')}));
        EXPECT_EQ(f.ws.editor.current_line, 1);
        const std::string out = f.take();
        EXPECT_NE(out.find("\x1b[31mInternal Error : Line too long\a"), std::string::npos);
        const std::string painted = repaint({"", std::string(79, 'q')}, 0, 1, 1, 3);
        ASSERT_GE(out.size(), painted.size());
        EXPECT_EQ(out.substr(out.size() - painted.size()), painted);
    }
    const std::vector<std::string> full = numbered_lines(MAX_LINES);
    run_case({"the end of the last line of a full message",
              full,
              {373, 8, 350},
              "\rk",
              {},
              373,
              0,
              350,
              error_at("Message too large you must save or abort", 9, 25) + at(1, 25) + "line 373" +
                  ERASE + at(1, 25)});
    // The split needs a new line; refused, the text stays where it is.
    run_case({"inside a line of a full message",
              full,
              {0, 2},
              "\rk",
              {},
              0,
              2,
              0,
              error_at("Message too large.  You must save or abort.", 3, 2) + at(3, 2)});
}

TEST(Backspace, DeletesLeftAndJoins) {
    const std::vector<std::string> thirty = numbered_lines(30);
    const EditCase cases[] = {
        {"inside the text",
         {"abc"},
         {0, 2},
         "\b",
         {"ac"},
         0,
         1,
         0,
         LEFT + at(2, 2) + "c" + ERASE + at(2, 2)},
        {"beyond the end only moves left", {"abc"}, {0, 6}, "\b", {}, 0, 5, 0, LEFT},
        {"at column 0 joins with the line above",
         {"abc", "def", "g"},
         {1, 0},
         "\b",
         {"abcdef", "g"},
         0,
         3,
         0,
         repaint({"abcdef", "g"}, 0, 0, 4, 2)},
        {"a join to 74 characters",
         {std::string(37, 'a'), std::string(37, 'b')},
         {1, 0},
         "\b",
         {std::string(37, 'a') + std::string(37, 'b')},
         0,
         37,
         0},
        {"no join to 75 characters",
         {std::string(37, 'a'), std::string(38, 'b')},
         {1, 0},
         "\b",
         {},
         1,
         0,
         0,
         ""},
        {"no join on the window's first row", thirty, {5, 0, 5}, "\b", {}, 5, 0, 5, ""},
        {"nothing on line 0", {"abc"}, {0, 0}, "\b", {}, 0, 0, 0, ""},
        {"Ctrl-H is Backspace", {"abc"}, {0, 3}, "\x08", {"ab"}, 0, 2, 0},
    };
    for (const EditCase& c : cases) run_case(c);

    EditorFixture f({"upper", "lower"}, {1, 0});
    f.ws.line(0).soft_break = 1;
    f.press("\b");
    EXPECT_EQ(f.ws.line(0).soft_break, 1);  // the joined line keeps the upper line's end
}

TEST(DeleteAndDeleteLine, Cases) {
    const EditCase cases[] = {
        {"Ctrl-Z inside",
         {"abcdef"},
         {0, 2},
         "\x1a",
         {"abdef"},
         0,
         2,
         0,
         at(3, 2) + "def" + ERASE + at(3, 2)},
        {"Ctrl-Z at the end never joins", {"ab", "cd"}, {0, 2}, "\x1a", {}, 0, 2, 0, ""},
        {"Ctrl-Z beyond the end", {"ab"}, {0, 9}, "\x1a", {}, 0, 9, 0, ""},
        {"blanks before the deleted last character are trimmed",
         {"ab  c"},
         {0, 4},
         "\x1a",
         {"ab"},
         0,
         4,
         0,
         at(5, 2) + ERASE + at(5, 2)},
        {"Ctrl-Y on the only line", {"text"}, {0, 2}, "\x19", {}, 0, 2, 0, ""},
        {"Ctrl-Y in the middle",
         {"a", "b", "c"},
         {1, 3},
         "\x19",
         {"a", "c"},
         1,
         3,
         0,
         repaint({"a", "c"}, 0, 1, 4, 3)},
        {"Ctrl-Y on the last line",
         {"a", "b", "c"},
         {2, 0},
         "\x19",
         {"a", "b"},
         1,
         0,
         0,
         repaint({"a", "b"}, 0, 1, 1, 3)},
        {"Ctrl-Y on the last line alone on row 2",
         numbered_lines(30),
         {29, 0, 29},
         "\x19",
         numbered_lines(29),
         28,
         0,
         28,
         repaint(numbered_lines(29), 28, 0, 1, 2)},
        {"Ctrl-Y on row 25",
         numbered_lines(40),
         {23, 1},
         "\x19",
         without(numbered_lines(40), 23),
         23,
         1,
         0,
         at(1, 25) + "line 24" + ERASE + at(2, 25)},
    };
    for (const EditCase& c : cases) run_case(c);

    EditorFixture f({"a", "b", "c"}, {1, 0});
    f.ws.line(0).soft_break = 1;
    f.ws.line(2).soft_break = 1;
    f.press("\x19");
    EXPECT_EQ(f.ws.line(0).soft_break, 1);
    EXPECT_EQ(f.ws.line(1).soft_break, 1);
}

TEST(Tab, MovesToTheNextStopWithoutStoring) {
    const EditCase cases[] = {
        {"from 0", {"abc", "x"}, {0, 0}, "\t", {}, 0, 8, 0, at(9, 2)},
        {"from 7", {"abc", "x"}, {0, 7}, "\t", {}, 0, 8, 0},
        {"from 70", {"abc", "x"}, {0, 70}, "\t", {}, 0, 72, 0, at(73, 2)},
        {"from 72 to the next line", {"abc", "x"}, {0, 72}, "\t", {}, 1, 0, 0, at(1, 3)},
        {"from 79 to the next line", {"abc", "x"}, {0, 79}, "\t", {}, 1, 0, 0},
        {"on the last line it stays on it", {"abc"}, {0, 75}, "\t", {}, 0, 0, 0, at(1, 2)},
        {"on the window's last row the window does not move",
         numbered_lines(40),
         {23, 72},
         "\t",
         {},
         23,
         0,
         0,
         at(1, 25)},
        {"two tabs", {"abc", "x"}, {0, 3}, "\t\t", {}, 0, 16, 0},
    };
    for (const EditCase& c : cases) run_case(c);
}

}  // namespace
}  // namespace vorlan::test

// Ctrl-Q F and Ctrl-Q G: where the cursor and the window end up, what row 1
// shows, and which keys are waited for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/search.hpp"
#include "harness.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

// These tests check the find and go-to-line commands, from the plain search within one string up
// to whole key sequences. A session is set up with a message, a cursor and a window top; then
// press() gets the command, the answer, Enter and any keys a notice waits for. Its result tells
// whether the keys were just enough: KEEP_EDITING when all were used, -1 when the program still
// wanted one. After that the editor state is read directly, or everything sent is fed to a Screen
// to see the rows.
constexpr const char* CTRL_Q_F =
    "\x11"
    "F";
// Split like the string above, where F is a hex digit and would be taken into the escape; G is not
// one, so here the split changes nothing.
constexpr const char* CTRL_Q_G =
    "\x11"
    "G";

struct FindCase {
    const char* name;
    std::string line;
    std::string text;
    // Column of the match counted from 0, or NOT_FOUND.
    int16_t expected;
};

// Empty text matches at column 0 of a line that has characters, but not on an empty line, which is
// why an empty search stops at the next line that is not empty. The match in the last columns
// starts at 76 and ends at 78, on a line of 76 + 3 = 79 characters.
TEST(FindInLine, FirstOccurrenceOrNotFound) {
    const std::string a79(79, 'a');
    const std::vector<FindCase> cases = {
        {"at the start", "hello", "he", 0},
        {"inside", "say hello", "hello", 4},
        {"first of two", "abab", "ab", 0},
        {"case differs", "hello", "Hello", NOT_FOUND},
        {"empty text on a line", "abc", "", 0},
        {"empty text on an empty line", "", "", NOT_FOUND},
        {"longer than the line", "abc", "abcd", NOT_FOUND},
        {"ends in the last column", std::string(76, '.') + "xyz", "xyz", 76},
        {"80 characters never match", a79, std::string(80, 'a'), NOT_FOUND},
        {"79 characters on a 79-character line", a79, a79, 0},
        {"bytes above 127", "caf\xE9 ok", "\xE9", 3},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(find_in_line(c.line.c_str(), c.text.c_str()), c.expected) << c.name;
    }
}

struct SearchCase {
    const char* name;
    std::vector<std::string> lines;
    // The order here is line, top, column, while at() below takes line, column, top, so the values
    // are passed by name.
    int16_t start_line, start_top, start_column;
    std::string text;
    // When false, the three values after it repeat the start position, as a failed search must
    // move neither cursor nor window.
    bool found;
    int16_t line, top, column;
};

TEST(SearchText, CursorAndWindowAfterTheSearch) {
    std::vector<std::string> below = numbered_lines(60);
    below[3] = "a needle above";
    below[40] = "the needle is here";
    std::vector<std::string> in_view = below;
    in_view[23] = "a needle in view";
    const std::vector<SearchCase> cases = {
        {"left of the cursor on the current line",
         {"x", "hello world"},
         1,
         0,
         6,
         "he",
         true,
         1,
         0,
         0},
        {"under the cursor is found again", {"hello world"}, 0, 0, 6, "world", true, 0, 0, 6},
        {"capitals count", {"hello"}, 0, 0, 0, "Hello", false, 0, 0, 0},
        {"empty text: next line that is not empty", {"", "", "x"}, 0, 0, 0, "", true, 2, 0, 0},
        {"empty text with only empty lines below", {"x", "", ""}, 1, 0, 0, "", false, 1, 0, 0},
        {"only above the cursor", {"needle", "hay", "hay"}, 1, 0, 2, "needle", false, 1, 0, 2},
        {"inside the window, lower line", in_view, 5, 0, 0, "needle", true, 23, 0, 2},
        {"below the window: centred", below, 5, 0, 0, "needle", true, 40, 29, 4},
        {"80 characters", {std::string(79, 'a')}, 0, 0, 0, std::string(80, 'a'), false, 0, 0, 0},
    };
    for (const SearchCase& c : cases) {
        Harness ed(Start::call().message(c.lines).at(
            {.line = c.start_line, .column = c.start_column, .top = c.start_top}));
        // The extra k answers the notice of a failed search. If no key were waited for, it would
        // be typed into the message and move the column checked below.
        const std::string keys = CTRL_Q_F + c.text + "\r" + (c.found ? "" : "k");
        EXPECT_EQ(ed.press(keys), KEEP_EDITING) << c.name;
        EXPECT_EQ(ed.ws.editor.current_line, c.line) << c.name;
        EXPECT_EQ(ed.ws.editor.window_top, c.top) << c.name;
        EXPECT_EQ(ed.ws.editor.current_column, c.column) << c.name;
        EXPECT_EQ(check_message_rules(ed.ws), nullptr) << c.name;
        const bool notice =
            ed.line.output.find("String Not Found, Press a key ...") != std::string::npos;
        EXPECT_EQ(notice, !c.found) << c.name;
    }
}

TEST(SearchText, MatchInTheWindowOnlyMovesTheCursor) {
    Harness ed(Start::call().message({"first", "a hello there"}).at({.line = 0, .column = 3}));
    EXPECT_EQ(ed.press(std::string(CTRL_Q_F) + "hello\r"), KEEP_EDITING);
    const std::string expected =
        "\x1b[1;1H\x1b[K\x1b[35mString to search for : \x1b[36mhello"  // prompt and echo
        "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[2;4H"         // row 1 back
        "\x1b[3;3H";                                                   // onto the match
    EXPECT_EQ(ed.take(), expected);
}

TEST(SearchText, MatchBelowTheWindowStandsOnRow13) {
    std::vector<std::string> lines = numbered_lines(60);
    lines[40] = "find the word here";
    Harness ed(Start::call().message(lines));
    EXPECT_EQ(ed.press(std::string(CTRL_Q_F) + "word\r"), KEEP_EDITING);
    Screen screen;
    screen.feed(ed.line.output);
    EXPECT_EQ(screen.row(2), "line 29") << screen.dump();
    EXPECT_EQ(screen.row(13), "find the word here") << screen.dump();
    EXPECT_EQ(screen.row(25), "line 52") << screen.dump();
    EXPECT_EQ(screen.cursor_row(), 13);
    EXPECT_EQ(screen.cursor_column(), 10);
    EXPECT_EQ(screen.row(1), "Insert : On");
}

// Both the echo on row 1 and the search must take the percent sign as plain text, not as part of a
// format.
TEST(SearchText, PercentInTheTextIsTypedAndSearchedAsIs) {
    Harness ed(Start::call().message({"nothing", "save 50%s now"}));
    // Stop at the key wait of the prompt, to see row 1 while typing.
    EXPECT_EQ(ed.press(std::string(CTRL_Q_F) + "50%s"), -1);
    Screen typing;
    typing.feed(ed.line.output);
    EXPECT_EQ(typing.row(1), "String to search for : 50%s");

    // A new session, because the first one was left in the middle of its prompt.
    Harness again(Start::call().message({"nothing", "save 50%s now"}));
    EXPECT_EQ(again.press(std::string(CTRL_Q_F) + "50%s\r"), KEEP_EDITING);
    EXPECT_EQ(again.ws.editor.current_line, 1);
    EXPECT_EQ(again.ws.editor.current_column, 5);
}

TEST(SearchText, EveryPromptStartsEmpty) {
    Harness ed(Start::call().message({"abc", "abd"}));
    SearchState& search = ed.session.search;
    EXPECT_EQ(ed.press(std::string(CTRL_Q_F) + "abd\r"), KEEP_EDITING);
    EXPECT_STREQ(search.search_string, "abd");
    ed.place({.line = 0});
    // "ab" is a new text, not "abd" with "ab" behind it.
    EXPECT_EQ(ed.press(std::string(CTRL_Q_F) + "ab\r"), KEEP_EDITING);
    EXPECT_STREQ(search.search_string, "ab");
    EXPECT_EQ(ed.ws.editor.current_line, 0);
}

struct GotoCase {
    const char* answer;
    bool in_range;
    int16_t line, top;  // after a line number in range
};

TEST(GotoLine, LineNumbersOnAHundredLines) {
    const std::vector<GotoCase> cases = {
        {"0", true, 0, 0},        {"50", true, 50, 39},   {"99", true, 99, 88},
        {"5", true, 5, 0},        {"", true, 0, 0},       {"abc", true, 0, 0},
        {"  +42x", true, 42, 31}, {"65537", true, 1, 0},  {"100", false, 0, 0},
        {"-1", false, 0, 0},      {"65535", false, 0, 0}, {"999%s", false, 0, 0},
    };
    for (const GotoCase& c : cases) {
        Harness ed(
            Start::call().message(numbered_lines(100)).at({.line = 30, .column = 7, .top = 20}));
        // Out of range: one key for the error and one more before editing.
        const std::string keys = CTRL_Q_G + std::string(c.answer) + "\r" + (c.in_range ? "" : "ab");
        EXPECT_EQ(ed.press(keys), KEEP_EDITING) << c.answer;
        const EditorState& e = ed.ws.editor;
        EXPECT_EQ(e.current_line, c.in_range ? c.line : 30) << c.answer;
        EXPECT_EQ(e.window_top, c.in_range ? c.top : 20) << c.answer;
        EXPECT_EQ(e.current_column, 7) << c.answer;
        EXPECT_EQ(check_message_rules(ed.ws), nullptr) << c.answer;
        const std::string error = "\x1b[31mLine " + std::string(c.answer) + " Not in Range.\x07";
        // Compared in both directions: the error must appear for every answer out of range and for
        // no other. It carries the answer as typed, so "999%s" comes back unchanged.
        EXPECT_EQ(ed.line.output.find(error) != std::string::npos, !c.in_range) << c.answer;
    }
}

TEST(GotoLine, OutOfRangeShowsTheTypedTextAndWaitsForTwoKeys) {
    Harness ed(Start::call().message(numbered_lines(100)));
    // No key follows Enter, so the program stops with the error still on row 1, where it can be
    // read. The sign and the leading zero show that the typed text is used, not the number made
    // from it.
    EXPECT_EQ(ed.press(std::string(CTRL_Q_G) + "-0100\r"), -1);
    Screen screen;
    screen.feed(ed.line.output);
    EXPECT_EQ(screen.row(1), "Line -0100 Not in Range.");
    EXPECT_EQ(screen.cell(1, 1).foreground, 1);  // red

    // The x answers the error itself, and the second wait then finds no key.
    Harness one_key(Start::call().message(numbered_lines(100)));
    EXPECT_EQ(one_key.press(std::string(CTRL_Q_G) + "100\rx"), -1);  // still waiting
}

TEST(GotoLine, CentredLineOnTheScreen) {
    Harness ed(Start::call().message(numbered_lines(100)).at({.line = 0, .column = 3}));
    EXPECT_EQ(ed.press(std::string(CTRL_Q_G) + "50\r"), KEEP_EDITING);
    Screen screen;
    screen.feed(ed.line.output);
    EXPECT_EQ(screen.row(2), "line 39");
    EXPECT_EQ(screen.row(13), "line 50");
    EXPECT_EQ(screen.cursor_row(), 13);
    EXPECT_EQ(screen.cursor_column(), 4);
}

}  // namespace
}  // namespace vorlan::test

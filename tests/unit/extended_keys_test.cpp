// The keys of VORLAN_KEYS=extended: undo and redo, Ctrl-B, the block
// commands, Ctrl-Q A and Ctrl-L, Ctrl-T and Ctrl-Q Y. Each table row gives a
// message, the keys and what follows (text, line ends, cursor, window, and
// where it matters the rendered screen); after every row Ctrl-U brings back
// the state before it and Ctrl-Q U the state after it, on the screen too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "control/key_tables.hpp"
#include "edit_case.hpp"
#include "editor/editor.hpp"
#include "editor/reformat.hpp"
#include "editor/replace.hpp"
#include "files/sysop.hpp"
#include "quotes/quote_window.hpp"
#include "streams.hpp"

namespace vorlan::test {
namespace {

// The background value shading() looks for. The rows' shaded strings all rest on it, so a block
// drawn in another colour turns every expected '#' into a '.'.
constexpr int BLUE = 4;
// Ctrl-U is code 0x15, the letter's place in the alphabet (21).
const std::string UNDO = "\x15";
// Ctrl-Q and then u. The escape ends before the u because u is no hex digit; a letter from a to f
// there would be read as part of the number, so strings with such a second key are split in two.
const std::string REDO = "\x11u";

// Settings as they are by default but for the key table, so a difference from the standard tests
// comes from the keys alone.
seam::Settings extended() {
    seam::Settings s;
    s.keys = seam::Settings::Keys::extended;
    return s;
}

// The message with its line ends, the cursor and the window.
struct State {
    // One entry per line in texts and in soft alike; PrintTo() reads soft[i] for each text, so
    // both must have the same length.
    std::vector<std::string> texts;
    // The raw soft_break numbers, compared as they are: a row writes 1 for a soft end and 0 for a
    // hard one.
    std::vector<uint16_t> soft;
    // Cursor and window count from 0, and their order here is the one the brace lists in
    // state_of(), run_extended() and the Reformat test fill in.
    int16_t line, column, top;
    // Compares all five members, so an undo that brings back the text but leaves the cursor or the
    // window elsewhere still fails.
    bool operator==(const State&) const = default;
};

// googletest finds this by argument lookup when a comparison fails and prints the message line by
// line, where it would otherwise dump bytes or nested lists.
void PrintTo(const State& s, std::ostream* os) {
    *os << "line " << s.line << ", column " << s.column << ", top " << s.top << ":";
    for (size_t i = 0; i < s.texts.size(); ++i)
        *os << "\n  [" << s.texts[i] << "]" << (s.soft[i] ? " soft" : "");
}

State state_of(const Harness& f) {
    // Read from the editor's own data and not from the screen; whether the screen agrees is asked
    // apart, with screen_matches(). The empty braces leave soft to be filled below.
    State s{f.texts(),
            {},
            f.ws.editor.current_line,
            f.ws.editor.current_column,
            f.ws.editor.window_top};
    // Goes by line_count(), because the table of lines may have slots behind the message's last
    // line.
    for (int16_t i = 0; i < f.ws.line_count(); ++i)
        s.soft.push_back(f.ws.table.lines[i]->soft_break);
    return s;
}

// Row `row` of the screen as '#' where the block's colour shows, '.' elsewhere,
// up to the last '#'.
std::string shading(const Screen& screen, int row) {
    // Screen columns count from 1 and text columns from 0, so a block over text columns 1 to 4
    // comes out as ".####": one dot for column 0, then four marks.
    std::string out;
    for (int column = 1; column <= 80; ++column)
        out += screen.cell(column, row).background == BLUE ? '#' : '.';
    // Cutting behind the last '#' lets a row be written without its trailing dots, and a row
    // without any of the block gives the empty string.
    const size_t last = out.rfind('#');
    return last == std::string::npos ? "" : out.substr(0, last + 1);
}

// n hard ends, then these.
std::vector<uint16_t> hard_then(size_t n, std::vector<uint16_t> rest) {
    // Takes rest by value so that it can grow at the front. hard_then(23, {1, 0, 0}) gives 26
    // entries: 23 zeros for the numbered lines, then the three ends named.
    rest.insert(rest.begin(), n, 0);
    return rest;
}

// One row for run_extended(). The rows use designated initializers, which C++ wants in the order
// of declaration, so moving a member here breaks rows that name it.
struct ExtendedCase {
    // Also becomes the test's name through case_name(), so within one suite two names must differ
    // in more than blanks and marks; googletest does not accept the same name twice.
    const char* name;
    std::vector<std::string> before;
    std::vector<uint16_t> before_soft = {};  // per line; none given: all hard
    // Where the cursor and window stand before the keys; begin() uses it a second time to draw the
    // window with the block in it.
    Position at;
    TextPlace block_begin = {};  // marks already set, when given
    TextPlace block_end = {};
    // Must also hold the answer to whatever the command asks: a refusal ends in "Press a key ...",
    // so its rows add a blank. Without it the key pressed next, the Ctrl-U of the check, would be
    // taken as that answer.
    std::string keys;
    // Because empty stands for unchanged, a row that expects a message without text has to say
    // {""}.
    std::vector<std::string> after = {};  // empty: the message is unchanged
    // Empty means that all ends are hard, even when before_soft is given; unlike after, it does
    // not fall back on the state before. A row whose soft ends survive the keys has to repeat them
    // here.
    std::vector<uint16_t> after_soft = {};
    int16_t line;
    int16_t column;
    int16_t top;
    // Compared for as many rows as are listed; rows further down are not looked at here. A row
    // expected to be free of the block needs its own empty string.
    std::vector<std::string> shaded = {};  // rows 2 on: where the block shows
    // Searched for in the bytes sent and not on the final screen, so it may hold colour sequences
    // or a bell, and also finds a text that was wiped again before the keys ended.
    std::string shows = {};                // a row-1 text the keys bring up
    // Judged by the absence of a cursor move to the row's first column. Screen row r shows line
    // top + r - 2, so {2} with top 0 means the first line is not sent again.
    std::vector<int> untouched = {};       // screen rows the keys do not write
};

void PrintTo(const ExtendedCase& c, std::ostream* os) {
    *os << c.name;
}

// Finishes the start state that message() and at() began: soft ends and marks go straight into the
// workspace, which sends nothing to the screen by itself.
Harness& begin(Harness& f, const ExtendedCase& c) {
    for (size_t i = 0; i < c.before_soft.size(); ++i)
        f.ws.line(static_cast<int16_t>(i)).soft_break = c.before_soft[i];
    f.ws.block.begin = c.block_begin;
    f.ws.block.end = c.block_end;
    // Must come after the marks. The keys may redraw just the rows they change, so a block not
    // drawn before them would be missing on the other rows and screen_matches() would fail.
    f.place(c.at);  // the window again, with the block
    return f;
}

// Runs a row's keys, checks state, message rules and screen, and then goes one step back and one
// forward with the same checks. The state before is the undo's expected result, so a row need not
// spell it out.
void run_extended(const ExtendedCase& c) {
    Harness f(Start::prepared().with(extended()).message(c.before).at(c.at));
    begin(f, c);
    // Taken after begin(), so that the soft ends set there belong to the state Ctrl-U has to bring
    // back.
    const State before = state_of(f);
    ASSERT_EQ(f.press(c.keys), KEEP_EDITING);
    // Taken before undo and redo send their own output, so that shows and untouched judge what the
    // row's keys sent.
    const std::string stream = f.take();
    State expected{c.after.empty() ? c.before : c.after, c.after_soft, c.line, c.column, c.top};
    // Sized by the expected texts, not the actual ones: if the keys leave a wrong number of lines,
    // the comparison reports it.
    if (expected.soft.empty()) expected.soft.assign(expected.texts.size(), 0);
    const State after = state_of(f);
    EXPECT_EQ(after, expected);
    // A null result means that the rules hold. The message behind the check is evaluated on
    // failure alone, when the pointer is not null, so streaming it is fine.
    const char* broken = check_message_rules(f.ws);
    EXPECT_EQ(broken, nullptr) << broken;
    // Looks at the screen as the bytes sent have built it up, so an edit that is right in memory
    // but forgets to send a row fails here.
    EXPECT_TRUE(screen_matches(f.screen(), f));
    // Row 1 is kept for messages and questions, so index 0 stands for screen row 2, the window's
    // first line.
    for (size_t r = 0; r < c.shaded.size(); ++r)
        EXPECT_EQ(shading(f.screen(), static_cast<int>(r) + 2), c.shaded[r]) << "row " << r + 2;
    if (!c.shows.empty()) {
        EXPECT_NE(stream.find(c.shows), std::string::npos) << stream;
    }
    for (int row : c.untouched) EXPECT_EQ(stream.find(at(1, row)), std::string::npos) << row;

    // Undo, then redo; a row that changed nothing has nothing to undo.
    const bool changed = after.texts != before.texts || after.soft != before.soft;
    ASSERT_EQ(f.press(UNDO), KEEP_EDITING);
    EXPECT_EQ(state_of(f), changed ? before : after) << "after undo";
    EXPECT_TRUE(screen_matches(f.screen(), f)) << "after undo";
    // With nothing undone there is nothing to redo, so this check holds for unchanged rows as
    // well: the state stays what the keys left.
    ASSERT_EQ(f.press(REDO), KEEP_EDITING);
    EXPECT_EQ(state_of(f), after) << "after redo";
    EXPECT_TRUE(screen_matches(f.screen(), f)) << "after redo";
}

// Empty, as the rows carry all the state. The suites below (Undo, Reformat, Blocks, MessageEnds,
// Replace, Deletes) share this fixture and its one test, so a check added to run_extended()
// applies to all their rows.
class Extended : public ::testing::TestWithParam<ExtendedCase> {};

// Calls a plain function so that an ASSERT in it ends that row's run at once while the other rows
// still run.
TEST_P(Extended, DoesWhatItSaysAndUndoes) {
    run_extended(GetParam());
}

// The case's sentence as its test's name: each run of blanks and marks one
// underscore, none at the end ("Ctrl-Q Y keeps the line's end" is
// Ctrl_Q_Y_keeps_the_line_s_end).
std::string case_name(const ::testing::TestParamInfo<ExtendedCase>& info) {
    std::string name;
    // Remembers that blanks or marks were passed and writes nothing yet. The underscore follows
    // when a letter or digit does, which is why the end of a name gets none.
    bool gap = false;
    for (const char c : std::string(info.param.name)) {
        // The cast matters: isalnum() is undefined for negative values, which a plain char may
        // hold. googletest allows just letters, digits and underscores in these names.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            gap = true;
            continue;
        }
        // The test for an empty name keeps a leading mark from becoming an underscore. "nothing to
        // undo: Ctrl-U does nothing" gets one underscore for its colon and blank together.
        if (gap && !name.empty()) name += '_';
        name += c;
        gap = false;
    }
    return name;
}

// Every change the standard keys make comes back with Ctrl-U, a typed run
// as one step.
INSTANTIATE_TEST_SUITE_P(
    Undo, Extended,
    ::testing::Values(ExtendedCase{.name = "a run of typing is one step, blanks and all",
                                   .before = {"x"},
                                   .at = {.line = 0, .column = 1},
                                   .keys = "ab cd",
                                   .after = {"xab cd"},
                                   .line = 0,
                                   .column = 6,
                                   .top = 0},
                      ExtendedCase{.name = "the wrap that ends a typed run is in its step",
                                   .before = {with_blanks(74, {10, 70})},
                                   .at = {.line = 0, .column = 74},
                                   .keys = "yz",
                                   .after = {with_blanks(70, {10}), "aaayz"},
                                   .after_soft = {1, 0},
                                   .line = 1,
                                   .column = 5,
                                   .top = 0},
                      ExtendedCase{.name = "overwrite mode",
                                   .before = {"abc"},
                                   .at = {.line = 0, .column = 0, .insert_mode = 0},
                                   .keys = "xy",
                                   .after = {"xyc"},
                                   .line = 0,
                                   .column = 2,
                                   .top = 0},
                      ExtendedCase{.name = "Enter splits a line",
                                   .before = {"hello world"},
                                   .at = {.line = 0, .column = 5},
                                   .keys = "\r",
                                   .after = {"hello", " world"},
                                   .line = 1,
                                   .column = 0,
                                   .top = 0},
                      ExtendedCase{.name = "Backspace joins lines",
                                   .before = {"abc", "def"},
                                   .at = {.line = 1, .column = 0},
                                   .keys = "\b",
                                   .after = {"abcdef"},
                                   .line = 0,
                                   .column = 3,
                                   .top = 0},
                      ExtendedCase{.name = "Ctrl-Y and the window it moved",
                                   .before = {"a", "b", "c"},
                                   .at = {.line = 2, .column = 0, .top = 2},
                                   .keys = "\x19",
                                   .after = {"a", "b"},
                                   .line = 1,
                                   .column = 0,
                                   .top = 1},
                      ExtendedCase{.name = "Del",
                                   .before = {"abc"},
                                   .at = {.line = 0, .column = 1},
                                   .keys = "\x1a",
                                   .after = {"ac"},
                                   .line = 0,
                                   .column = 1,
                                   .top = 0},
                      ExtendedCase{.name = "Enter on the last row scrolls the window",
                                   .before = numbered_lines(40),
                                   .at = {.line = 23, .column = 7},
                                   .keys = "\r",
                                   .after = inserted(numbered_lines(40), 24, {""}),
                                   .line = 24,
                                   .column = 0,
                                   .top = 1},
                      ExtendedCase{.name = "nothing to undo: Ctrl-U does nothing",
                                   .before = {"abc"},
                                   .at = {.line = 0, .column = 1},
                                   .keys = "\x04",
                                   .line = 0,
                                   .column = 2,
                                   .top = 0}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Reformat, Extended,
    ::testing::Values(
        ExtendedCase{.name = "soft ends are joined and the paragraph wrapped again",
                     .before = {"The quick brown fox", "jumps over", "the lazy dog.", "Next"},
                     .before_soft = {1, 1, 0, 0},
                     .at = {.line = 0, .column = 4},
                     .keys = "\x02",
                     .after = {"The quick brown fox jumps over the lazy dog.", "Next"},
                     .line = 0,
                     .column = 4,
                     .top = 0},
        ExtendedCase{
            .name = "a long hard line is cut where typing cuts, and the cursor follows its text",
            .before = {with_blanks(79, {10, 20, 30, 40, 50, 60, 70}), "after"},
            .at = {.line = 0, .column = 75},
            .keys = "\x02",
            .after = {with_blanks(70, {10, 20, 30, 40, 50, 60}), "aaaaaaaa", "after"},
            .after_soft = {1, 0, 0},
            .line = 1,
            .column = 4,
            .top = 0},
        ExtendedCase{.name = "from the cursor line on: the rows above are not sent",
                     .before = {"one", "two", "three", "four"},
                     .before_soft = {1, 1, 0, 0},
                     .at = {.line = 1, .column = 0},
                     .keys = "\x02",
                     .after = {"one", "two three", "four"},
                     .after_soft = {1, 0, 0},
                     .line = 1,
                     .column = 0,
                     .top = 0,
                     .untouched = {2}},
        ExtendedCase{.name = "a paragraph that grows past the window's last row",
                     .before = inserted(numbered_lines(23), 23, {with_blanks(79, {40}), "tail"}),
                     .at = {.line = 23, .column = 78},
                     .keys = "\x02",
                     .after = inserted(numbered_lines(23), 23,
                                       {std::string(40, 'a'), std::string(38, 'a'), "tail"}),
                     .after_soft = hard_then(23, {1, 0, 0}),
                     .line = 24,
                     .column = 37,
                     .top = 1},
        ExtendedCase{.name = "a line that fits is left alone",
                     .before = {"single"},
                     .at = {.line = 0, .column = 2},
                     .keys = "\x02",
                     .line = 0,
                     .column = 2,
                     .top = 0}),
    case_name);

// Typing at the start of a paragraph wraps its first line without ending
// the paragraph there: Ctrl-B joins it whole again, up to its own hard end.
TEST(Reformat, JoinsAParagraphTypedIntoWhole) {
    // 69 characters and " aaaaa" make 75, the longest a line gets by typing before it wraps; the z
    // makes it 76.
    const std::string head = with_blanks(69, {20});
    Harness f(Start::prepared().with(extended()).message({head + " aaaaa", "next", "after"}));
    f.ws.line(0).soft_break = 1;
    f.press("z");
    // The wrap cuts at the last blank, now at column 70, so the first line is z and the 69
    // characters of head.
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"z" + head, "aaaaa", "next", "after"}));
    f.press("\x02");
    // "aaaaa" does not go back up, since 70 + 1 + 5 is 76 again, but it is joined with "next".
    // "after" stays apart because the end of "next" is hard. The cursor stays behind the typed z.
    EXPECT_EQ(state_of(f), (State{{"z" + head, "aaaaa next", "after"}, {1, 0, 0}, 0, 1, 0}));
}

// Ctrl-K C. Written as one string, \x0bc would be read as the single character 0xBC, since c is a
// hex digit.
const std::string COPY =
    "\x0b"
    "c";
// Ctrl-K V, which takes the block out of its old place and puts it in at the cursor.
const std::string MOVE =
    "\x0b"
    "v";
// Ctrl-K Y. The block need not hold the cursor; the rows have it behind the block and inside it.
const std::string DELETE_BLOCK =
    "\x0b"
    "y";

INSTANTIATE_TEST_SUITE_P(
    Blocks, Extended,
    ::testing::Values(
        ExtendedCase{.name = "a copy is put in at the cursor and is the block then",
                     .before = {"hello world", ""},
                     .at = {.line = 1, .column = 0},
                     .block_begin = {0, 6},
                     .block_end = {0, 11},
                     .keys = COPY,
                     .after = {"hello world", "world"},
                     .line = 1,
                     .column = 0,
                     .top = 0,
                     .shaded = {"", "#####"}},
        ExtendedCase{.name = "a copy over a line end splits the line at the cursor",
                     .before = {"abc def", "ghi jkl", "XY"},
                     .before_soft = {1, 0, 0},
                     .at = {.line = 2, .column = 1},
                     .block_begin = {0, 4},
                     .block_end = {1, 3},
                     .keys = COPY,
                     .after = {"abc def", "ghi jkl", "Xdef", "ghiY"},
                     .after_soft = {1, 0, 1, 0},
                     .line = 2,
                     .column = 1,
                     .top = 0,
                     .shaded = {"", "", ".###", "###"}},
        ExtendedCase{.name = "a copy behind the line's end pads it with blanks",
                     .before = {"ab", "xy"},
                     .at = {.line = 1, .column = 4},
                     .block_begin = {0, 0},
                     .block_end = {0, 2},
                     .keys = COPY,
                     .after = {"ab", "xy  ab"},
                     .line = 1,
                     .column = 4,
                     .top = 0,
                     .shaded = {"", "....##"}},
        ExtendedCase{.name = "a move down takes the block out where it was",
                     .before = {"one two three", "four"},
                     .at = {.line = 1, .column = 0},
                     .block_begin = {0, 0},
                     .block_end = {0, 4},
                     .keys = MOVE,
                     .after = {"two three", "one four"},
                     .line = 1,
                     .column = 0,
                     .top = 0,
                     .shaded = {"", "####"}},
        ExtendedCase{.name = "a move up to the start of the message",
                     .before = {"alpha", "beta gamma"},
                     .at = {.line = 0, .column = 0},
                     .block_begin = {1, 5},
                     .block_end = {1, 10},
                     .keys = MOVE,
                     .after = {"gammaalpha", "beta"},
                     .line = 0,
                     .column = 0,
                     .top = 0,
                     .shaded = {"#####", ""}},
        ExtendedCase{.name = "a move along its own line",
                     .before = {"ab cd ef"},
                     .at = {.line = 0, .column = 8},
                     .block_begin = {0, 0},
                     .block_end = {0, 3},
                     .keys = MOVE,
                     .after = {"cd efab"},
                     .line = 0,
                     .column = 5,
                     .top = 0,
                     .shaded = {".....##"}},  // its blank is trimmed at the line's end
        ExtendedCase{.name = "deleting a block over lines joins what is left",
                     .before = {"keep this", "all of", "this goes", "end"},
                     .at = {.line = 3, .column = 2},
                     .block_begin = {0, 5},
                     .block_end = {2, 5},
                     .keys = DELETE_BLOCK,
                     .after = {"keep goes", "end"},
                     .line = 1,
                     .column = 2,
                     .top = 0,
                     .shaded = {"", ""}},
        ExtendedCase{.name = "the cursor inside a deleted block goes to where it began",
                     .before = {"abcdef"},
                     .at = {.line = 0, .column = 4},
                     .block_begin = {0, 1},
                     .block_end = {0, 5},
                     .keys = DELETE_BLOCK,
                     .after = {"af"},
                     .line = 0,
                     .column = 1,
                     .top = 0},
        ExtendedCase{
            .name = "a copy that would make a line of 80 is refused",
            .before = {std::string(70, 'x'), "abcdefghij"},
            .at = {.line = 0, .column = 70},
            .block_begin = {1, 0},
            .block_end = {1, 10},
            .keys = COPY + " ",
            .line = 0,
            .column = 70,
            .top = 0,
            .shaded = {"", "##########"},
            .shows =
                "\x1b[31mBlock too large : a line would pass 79 characters.  Press a key ...\a"},
        ExtendedCase{
            .name = "a copy that would make 375 lines is refused",
            .before = numbered_lines(370),
            .at = {.line = 0, .column = 0},
            .block_begin = {0, 0},
            .block_end = {5, 0},
            .keys = COPY + " ",
            .line = 0,
            .column = 0,
            .top = 0,
            .shows = "Block too large : the message would pass 374 lines.  Press a key ..."},
        ExtendedCase{.name = "a move into the block itself is refused",
                     .before = {"abcdef"},
                     .at = {.line = 0, .column = 3},
                     .block_begin = {0, 1},
                     .block_end = {0, 5},
                     .keys = MOVE + " ",
                     .line = 0,
                     .column = 3,
                     .top = 0,
                     .shaded = {".####"},
                     .shows = "The cursor is inside the block.  Press a key ..."},
        // A typed key that wraps its line: the marks go with the text the
        // wrap moves, and then with the typed character.
        ExtendedCase{.name = "marks in the word a wrap moves go with it and the cursor",
                     .before = {with_blanks(75, {20, 69})},
                     .at = {.line = 0, .column = 72},
                     .block_begin = {0, 71},
                     .block_end = {0, 74},
                     .keys = "z",
                     .after = {with_blanks(69, {20}), "aazaaa"},
                     .after_soft = {1, 0},
                     .line = 1,
                     .column = 3,
                     .top = 0,
                     .shaded = {"", ".####"}},
        ExtendedCase{.name = "marks in the word a wrap moves go with it, the cursor stays",
                     .before = {with_blanks(75, {20, 69}), "next"},
                     .at = {.line = 0, .column = 10},
                     .block_begin = {0, 71},
                     .block_end = {1, 2},
                     .keys = "z",
                     .after = {"aaaaaaaaaaz" + with_blanks(59, {10}), "aaaaa", "next"},
                     .after_soft = {1, 0, 0},
                     .line = 0,
                     .column = 11,
                     .top = 0,
                     .shaded = {"", ".####", "##"}},
        ExtendedCase{.name = "without a block the commands say so",
                     .before = {"abc"},
                     .at = {.line = 0, .column = 1},
                     .keys = COPY + " " + MOVE + " " + DELETE_BLOCK + " ",
                     .line = 0,
                     .column = 1,
                     .top = 0,
                     .shows = "No block is marked (Ctrl-K B, Ctrl-K K).  Press a key ..."}),
    case_name);

// Ctrl-Q R and Ctrl-Q C take the cursor to the message's start and end,
// moving the window only when it does not show that line already.
INSTANTIATE_TEST_SUITE_P(
    MessageEnds, Extended,
    ::testing::Values(ExtendedCase{.name = "Ctrl-Q R with the whole message shown",
                                   .before = {"one", "two", "three"},
                                   .at = {.line = 2, .column = 3},
                                   .keys = "\x11r",
                                   .line = 0,
                                   .column = 0,
                                   .top = 0,
                                   .untouched = {3, 4}},
                      ExtendedCase{.name = "Ctrl-Q C with the whole message shown",
                                   .before = {"one", "two", "three"},
                                   .at = {.line = 0, .column = 1},
                                   .keys = "\x11"
                                           "c",
                                   .line = 2,
                                   .column = 5,
                                   .top = 0,
                                   .untouched = {2, 3, 4}},
                      ExtendedCase{.name = "Ctrl-Q R from further down",
                                   .before = numbered_lines(40),
                                   .at = {.line = 30, .column = 2, .top = 10},
                                   .keys = "\x11r",
                                   .line = 0,
                                   .column = 0,
                                   .top = 0},
                      ExtendedCase{.name = "Ctrl-Q C from further up",
                                   .before = numbered_lines(100),
                                   .at = {.line = 3, .column = 0},
                                   .keys = "\x11"
                                           "c",
                                   .line = 99,
                                   .column = 7,
                                   .top = 76}),
    case_name);

// Ctrl-Q A, split because a is a hex digit. What follows in the rows is the text to find, Enter,
// the replacement, Enter, and then one answer for each question.
const std::string REPLACE =
    "\x11"
    "a";

INSTANTIATE_TEST_SUITE_P(
    Replace, Extended,
    ::testing::Values(ExtendedCase{.name = "each occurrence asked about: yes, no, yes",
                                   .before = {"cat and cat", "a cat"},
                                   .at = {.line = 0, .column = 3},
                                   .keys = REPLACE + "cat\rdog\ryny",
                                   .after = {"dog and cat", "a dog"},
                                   .line = 1,
                                   .column = 5,
                                   .top = 0,
                                   .shows = "\x1b[35mReplace? (Y/N/A/Esc) "},
                      ExtendedCase{.name = "A replaces this one and all the rest",
                                   .before = {"cat and cat", "a cat"},
                                   .at = {.line = 0, .column = 0},
                                   .keys = REPLACE + "cat\rdog\ra",
                                   .after = {"dog and dog", "a dog"},
                                   .line = 1,
                                   .column = 5,
                                   .top = 0},
                      ExtendedCase{.name = "Esc stops with the cursor on the occurrence",
                                   .before = {"cat and cat", "a cat"},
                                   .at = {.line = 0, .column = 0},
                                   .keys = REPLACE + "cat\rdog\ry\x1b",
                                   .after = {"dog and cat", "a cat"},
                                   .line = 0,
                                   .column = 8,
                                   .top = 0},
                      ExtendedCase{
                          .name = "a line made longer than 79 is wrapped, not cut",
                          .before = {with_blanks(70, {9, 19, 29, 39, 49, 59}) + " cat", "next"},
                          .at = {.line = 0, .column = 0},
                          .keys = REPLACE + "cat\relephants\ry",
                          .after = {with_blanks(70, {9, 19, 29, 39, 49, 59}), "elephants", "next"},
                          .after_soft = {1, 0, 0},
                          .line = 1,
                          .column = 9,
                          .top = 0},
                      ExtendedCase{.name = "an empty replacement deletes",
                                   .before = {"a--b--c"},
                                   .at = {.line = 0, .column = 0},
                                   .keys = REPLACE + "--\r\ra",
                                   .after = {"abc"},
                                   .line = 0,
                                   .column = 2,
                                   .top = 0},
                      ExtendedCase{.name = "nothing found",
                                   .before = {"abc"},
                                   .at = {.line = 0, .column = 0},
                                   .keys = REPLACE + "dog\rcat\r ",
                                   .line = 0,
                                   .column = 0,
                                   .top = 0,
                                   .shows = "String Not Found, Press a key ..."},
                      ExtendedCase{.name = "Ctrl-L finds the next occurrence of the last search",
                                   .before = {"cat", "dog cat", "cat"},
                                   .at = {.line = 0, .column = 0},
                                   .keys = "\x11"
                                           "fcat\r\x0c\x0c",
                                   .line = 2,
                                   .column = 0,
                                   .top = 0},
                      ExtendedCase{.name = "Ctrl-L with nothing to repeat rings the bell",
                                   .before = {"abc"},
                                   .at = {.line = 0, .column = 1},
                                   .keys = "\x0c",
                                   .line = 0,
                                   .column = 1,
                                   .top = 0,
                                   .shows = "\a"}),
    case_name);

// Ctrl-T is \x14. At column 6 of "hello big world" it takes "big ", four characters, so "world"
// closes up to the cursor; at a line's end it does not join the next line. Ctrl-Q Y at column 6
// leaves "hello ", whose blank is trimmed as well. The cursor keeps column 6, one behind the five
// characters left, and the soft end stays 1.
INSTANTIATE_TEST_SUITE_P(
    Deletes, Extended,
    ::testing::Values(ExtendedCase{.name = "Ctrl-T deletes the word and the blanks behind it",
                                   .before = {"hello big world"},
                                   .at = {.line = 0, .column = 6},
                                   .keys = "\x14",
                                   .after = {"hello world"},
                                   .line = 0,
                                   .column = 6,
                                   .top = 0},
                      ExtendedCase{.name = "Ctrl-T on blanks deletes the blanks",
                                   .before = {"a    b"},
                                   .at = {.line = 0, .column = 1},
                                   .keys = "\x14",
                                   .after = {"ab"},
                                   .line = 0,
                                   .column = 1,
                                   .top = 0},
                      ExtendedCase{.name = "Ctrl-T from inside the last word",
                                   .before = {"hello world"},
                                   .at = {.line = 0, .column = 8},
                                   .keys = "\x14",
                                   .after = {"hello wo"},
                                   .line = 0,
                                   .column = 8,
                                   .top = 0},
                      ExtendedCase{.name = "Ctrl-T at the line's end does nothing",
                                   .before = {"ab", "cd"},
                                   .at = {.line = 0, .column = 2},
                                   .keys = "\x14",
                                   .line = 0,
                                   .column = 2,
                                   .top = 0},
                      ExtendedCase{.name = "Ctrl-Q Y keeps the line's end",
                                   .before = {"hello world", "x"},
                                   .before_soft = {1, 0},
                                   .at = {.line = 0, .column = 6},
                                   .keys = "\x11y",
                                   .after = {"hello", "x"},
                                   .after_soft = {1, 0},
                                   .line = 0,
                                   .column = 6,
                                   .top = 0}),
    case_name);

// Ctrl-K B and Ctrl-K K mark where the cursor stands (behind the line's end:
// at its end), Ctrl-K H hides and shows the block, and the marks stay on
// their text while it is edited in front of them.
TEST(Blocks, MarksFromTheCursorShowHideAndFollowTheText) {
    // One harness for the whole test: each step starts from the text, marks and cursor the one
    // before has left, so the steps cannot be put in another order.
    Harness f(
        Start::prepared().with(extended()).message({"hello world", "next"}).at({.column = 6}));
    // Marks the beginning at column 6, goes to the line's end at column 11 and marks the end
    // there, so columns 6 to 10 show the block.
    f.press(
        "\x0b"
        "b"
        "\x11"
        "d"
        "\x0b"
        "k");
    EXPECT_EQ(shading(f.screen(), 2), "......#####");
    // Hiding takes the colour off the screen but forgets no marks: the same keys bring the block
    // back further down.
    f.press(
        "\x0b"
        "h");
    EXPECT_EQ(shading(f.screen(), 2), "");
    f.press(
        "\x0b"
        "c"
        " ");  // a hidden block is not there for the commands
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"hello world", "next"}));
    // Shows the block again, goes to the line's start and types two characters. Both marks move by
    // 2, from 6 and 11 to 8 and 13, which gives eight dots and five marks.
    f.press(
        "\x0b"
        "h"
        "\x11"
        "s"
        "XY");
    EXPECT_EQ(shading(f.screen(), 2), "........#####");
    f.press("\r");  // the block goes down with its text
    EXPECT_EQ(f.ws.block.begin, (TextPlace{1, 6}));
    EXPECT_EQ(shading(f.screen(), 2), "");
    EXPECT_EQ(shading(f.screen(), 3), "......#####");
    // Down from (1, 0) to "next", then six steps right: the cursor may pass the end of the four
    // characters and stands at column 6, but the mark is set at 4.
    f.press(
        "\x18"
        "\x04\x04\x04\x04\x04\x04"
        "\x0b"
        "k");  // behind the end of "next": at its end
    EXPECT_EQ(f.ws.block.end, (TextPlace{2, 4}));
    EXPECT_EQ(shading(f.screen(), 4), "####");
    EXPECT_TRUE(screen_matches(f.screen(), f));
}

// The marks follow every edit, told by the edit itself: each row calls one
// edit on its own, with no history to run after it, and the marks end on
// the characters they stood at, the screen showing the block there.
struct FollowCase {
    // Made into the test's name by follow_name(), so no two rows of the suite may come out alike
    // there.
    const char* name;
    std::vector<std::string> before;
    std::vector<uint16_t> before_soft = {};
    Position at;
    // The marks are set by hand and must lie within the message in before, the beginning in front
    // of the end.
    TextPlace block_begin, block_end;
    // Called straight, not through press(), so neither the key loop nor the history has a chance
    // to correct marks or screen afterwards.
    std::function<void(Harness&)> edit;
    // Where the marks must stand in the message as the edit leaves it. The text itself is not
    // compared in this suite; Extended does that.
    TextPlace begin_after, end_after;
    std::vector<std::string> shaded = {};  // rows 2 on
};

void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

// A fixture of its own, because its rows carry a function to call where ExtendedCase carries keys.
class MarksFollow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(MarksFollow, TheEditAlone) {
    const FollowCase& c = GetParam();
    Harness f(Start::prepared().with(extended()).message(c.before).at(c.at));
    // Lines that before_soft does not cover keep the end message() gave them, so a row with hard
    // ends leaves it out.
    for (size_t i = 0; i < c.before_soft.size(); ++i)
        f.ws.line(static_cast<int16_t>(i)).soft_break = c.before_soft[i];
    f.ws.block.begin = c.block_begin;
    f.ws.block.end = c.block_end;
    // Draws the window with the block in its start place. The edit then has to send the rows where
    // the shading changes itself, or the checks below find the old colours.
    f.place(c.at);
    c.edit(f);
    EXPECT_EQ(f.ws.block.begin, c.begin_after);
    EXPECT_EQ(f.ws.block.end, c.end_after);
    // Catches a mark that moved in memory while its row on the screen still shows the block at the
    // old place.
    EXPECT_TRUE(screen_matches(f.screen(), f));
    for (size_t r = 0; r < c.shaded.size(); ++r)
        EXPECT_EQ(shading(f.screen(), static_cast<int>(r) + 2), c.shaded[r]) << "row " << r + 2;
}

// Unlike case_name() it does not draw runs together: "Ctrl-Y: a mark" gives Ctrl_Y__a_mark, with
// two underscores.
std::string follow_name(const ::testing::TestParamInfo<FollowCase>& info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The edit, with the keys its questions read typed first.
std::function<void(Harness&)> with_keys(std::string keys, std::function<void(Harness&)> edit) {
    // Captures copies, because the returned function is kept in the table and called long after
    // the arguments of with_keys() are gone.
    return [keys, edit](Harness& f) {
        // The keys must wait in the input before the edit starts, since the edit does not return
        // until its questions are answered.
        f.line.type(keys);
        edit(f);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, MarksFollow,
    ::testing::Values(
        FollowCase{.name = "Enter takes the marks behind the cursor to the new line",
                   .before = {"hello world", "next"},
                   .at = {.line = 0, .column = 5},
                   .block_begin = {0, 6},
                   .block_end = {1, 2},
                   .edit = [](Harness& f) { new_line(f.ws); },
                   .begin_after = {1, 1},
                   .end_after = {2, 2},
                   .shaded = {"", ".#####", "##"}},
        FollowCase{.name = "Enter at a line's end leaves its marks on it",
                   .before = {"abc", "def"},
                   .at = {.line = 0, .column = 3},
                   .block_begin = {0, 1},
                   .block_end = {0, 3},
                   .edit = [](Harness& f) { new_line(f.ws); },
                   .begin_after = {0, 1},
                   .end_after = {0, 3},
                   .shaded = {".##", "", ""}},
        FollowCase{.name = "Backspace joining lines takes the marks along",
                   .before = {"abc", "defgh", "x"},
                   .at = {.line = 1, .column = 0},
                   .block_begin = {1, 1},
                   .block_end = {2, 1},
                   .edit = [](Harness& f) { backspace(f.ws); },
                   .begin_after = {0, 4},
                   .end_after = {1, 1},
                   .shaded = {"....####", "#"}},
        FollowCase{.name = "a wrap takes the marks in the word it moves",
                   .before = {with_blanks(75, {20, 69})},
                   .at = {.line = 0, .column = 75},
                   .block_begin = {0, 71},
                   .block_end = {0, 74},
                   .edit = [](Harness& f) { type_char(f.ws, 'z'); },
                   .begin_after = {1, 1},
                   .end_after = {1, 4},
                   .shaded = {"", ".###"}},
        FollowCase{.name = "Ctrl-Y: a mark on the line goes to the start of the next",
                   .before = {"one", "two three", "four"},
                   .at = {.line = 1, .column = 2},
                   .block_begin = {1, 4},
                   .block_end = {2, 2},
                   .edit = [](Harness& f) { delete_line(f.ws); },
                   .begin_after = {1, 0},
                   .end_after = {1, 2},
                   .shaded = {"", "##"}},
        FollowCase{.name = "Ctrl-Y of the last line: its marks go to the message's end",
                   .before = {"one", "two"},
                   .at = {.line = 1, .column = 1},
                   .block_begin = {0, 1},
                   .block_end = {1, 2},
                   .edit = [](Harness& f) { delete_line(f.ws); },
                   .begin_after = {0, 1},
                   .end_after = {0, 3},
                   .shaded = {".##", ""}},
        FollowCase{.name = "Ctrl-T: the marks behind the cursor move back",
                   .before = {"hello big world"},
                   .at = {.line = 0, .column = 6},
                   .block_begin = {0, 10},
                   .block_end = {0, 15},
                   .edit = [](Harness& f) { delete_word(f.ws); },
                   .begin_after = {0, 6},
                   .end_after = {0, 11},
                   .shaded = {"......#####"}},
        FollowCase{.name = "quoted lines push the marks below down",
                   .before = {"one", "two"},
                   .at = {.line = 0, .column = 0},
                   .block_begin = {0, 1},
                   .block_end = {1, 2},
                   .edit = with_keys("x\r\x11",
                                     [](Harness& f) {
                                         std::strcpy(f.quotes.buffer.lines[0], "quoted");
                                         f.quotes.buffer.quote_count = 1;
                                         f.quotes.buffer.not_a_reply = 0;
                                         quote_window(f.ws, f.quotes, true);
                                     }),
                   .begin_after = {0, 1},
                   .end_after = {2, 2},
                   .shaded = {".##", "######", "##"}},
        FollowCase{.name = "imported lines push the marks below down",
                   .before = {"one", "two"},
                   .at = {.line = 0, .column = 0},
                   .block_begin = {0, 1},
                   .block_end = {1, 2},
                   .edit = with_keys("IN.TXT\rk",
                                     [](Harness& f) {
                                         f.files.files["IN.TXT"] = "a\r\nb\r\n";
                                         import_file(f.ws);
                                     }),
                   .begin_after = {0, 1},
                   .end_after = {3, 2},
                   .shaded = {".##", "#", "#", "##"}},
        FollowCase{.name = "Ctrl-B keeps the marks on their characters",
                   .before = {"The quick", "brown fox"},
                   .before_soft = {1, 0},
                   .at = {.line = 0, .column = 0},
                   .block_begin = {1, 0},
                   .block_end = {1, 5},
                   .edit = [](Harness& f) { reformat_paragraph(f.ws); },
                   .begin_after = {0, 10},
                   .end_after = {0, 15},
                   .shaded = {"..........#####"}},
        FollowCase{.name = "a replace moves the marks behind the occurrence",
                   .before = {"cat and dog"},
                   .at = {.line = 0, .column = 0},
                   .block_begin = {0, 8},
                   .block_end = {0, 11},
                   .edit = with_keys("cat\relephant\ry",
                                     [](Harness& f) { replace_text(f.ws, f.session.search); }),
                   .begin_after = {0, 13},
                   .end_after = {0, 16},
                   .shaded = {".............###"}}),
    follow_name);

// Undo and redo put the marks back where they stood on either side of the
// step, column and all; marks set again since stay where they were set.
TEST(History, UndoAndRedoPutTheMarksBack) {
    // Rows without expected marks: where the step moves them is read from the editor, as
    // MarksFollow already checks these places.
    struct Case {
        const char* name;
        std::vector<std::string> before;
        Position at;
        TextPlace begin, end;
        std::string keys;
    };
    const Case cases[] = {
        {"a typed wrap", {with_blanks(75, {20, 69})}, {.column = 75}, {0, 71}, {0, 74}, "z"},
        {"Enter", {"hello world", "next"}, {.column = 5}, {0, 6}, {1, 2}, "\r"},
        {"Backspace joining", {"abc", "defgh"}, {.line = 1}, {0, 1}, {1, 3}, "\b"},
        {"Ctrl-Y", {"one", "two three", "four"}, {.line = 1}, {1, 4}, {2, 2}, "\x19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness f(Start::prepared().with(extended()).message(c.before).at(c.at));
        f.ws.block.begin = c.begin;
        f.ws.block.end = c.end;
        // Called again after the marks are set, so that the window shows the block before the
        // keys, as in begin().
        f.place(c.at);
        f.press(c.keys);
        // A copy of both marks as the step left them, needed later because the undo changes the
        // block itself.
        const Block moved = f.ws.block;
        // A step that moved no mark would make the checks below pass without showing anything, so
        // such a row stops here.
        ASSERT_TRUE(moved.begin != c.begin || moved.end != c.end);
        f.press(UNDO);
        EXPECT_EQ(f.ws.block.begin, c.begin);
        EXPECT_EQ(f.ws.block.end, c.end);
        f.press(REDO);
        EXPECT_EQ(f.ws.block.begin, moved.begin);
        EXPECT_EQ(f.ws.block.end, moved.end);
    }
    // A mark set after the step stays where it was set; the other, the
    // step's own, comes back.
    Harness f(Start::prepared().with(extended()).message({"abc", "def"}).at({.line = 1}));
    // One mark on each side of the cursor: Enter at (1, 0) leaves the beginning at (0, 1) alone
    // and moves the end from (1, 2) to (2, 2).
    f.ws.block.begin = {0, 1};
    f.ws.block.end = {1, 2};
    f.place({.line = 1});
    f.press(
        "\r"
        "\x05\x0b"
        "b");  // Enter, then line up and a new beginning at (1, 0)
    EXPECT_EQ(f.ws.block.begin, (TextPlace{1, 0}));
    EXPECT_EQ(f.ws.block.end, (TextPlace{2, 2}));
    // Each mark is judged for itself. The end still stands where the step put it and goes back to
    // (1, 2); the beginning was set anew since and keeps (1, 0), though the step had seen it at
    // (0, 1).
    f.press(UNDO);
    EXPECT_EQ(f.ws.block.begin, (TextPlace{1, 0}));
    EXPECT_EQ(f.ws.block.end, (TextPlace{1, 2}));
    EXPECT_TRUE(screen_matches(f.screen(), f));
}

// Where one step ends and the next begins, what a new edit does to the
// steps undone, and the bound: the oldest steps go, no edit is refused.
TEST(History, StepsRedoAndTheBound) {
    {
        // No message is given, so the harness starts with one empty line, the state that undoing
        // all steps has to reach.
        Harness f(Start::prepared().with(extended()));
        // Types "ab", steps left with Ctrl-S and types c between the two, which makes two steps
        // where one run would have made one.
        f.press(
            "ab"
            "\x13"
            "c");  // a move between ends the run
        EXPECT_EQ(f.texts(), std::vector<std::string>{"acb"});
        f.press(UNDO);
        EXPECT_EQ(f.texts(), std::vector<std::string>{"ab"});
        // The cursor comes back to where the c was typed, between a and b, and not to the end of
        // the line.
        EXPECT_EQ(f.ws.editor.current_column, 1);
        f.press(UNDO + UNDO);  // the second finds nothing more
        EXPECT_EQ(f.texts(), std::vector<std::string>{""});
        // One more than there are steps: the third redo must leave text and cursor as they are.
        f.press(REDO + REDO + REDO);
        EXPECT_EQ(f.texts(), std::vector<std::string>{"acb"});
        // The undo leaves "ab" with the cursor at 1, so x gives "axb". Had the undone c been kept
        // for the redo, it would now be put into a text it does not fit.
        f.press(UNDO + "x");  // a new edit: nothing left to redo
        f.press(REDO);
        EXPECT_EQ(f.texts(), std::vector<std::string>{"axb"});
    }
    {
        // Typing on past a wrap: the first line with its wrap is one step,
        // the typing on the new line the next.
        const std::string line = with_blanks(74, {20, 40, 60});
        // 74 characters with the last blank at 60, so the word that moves down is 74 - 61 = 13
        // long.
        Harness f(Start::prepared().with(extended()).message({line}).at({.column = 74}));
        f.press("xyz");
        EXPECT_EQ(f.texts(),
                  (std::vector<std::string>{line.substr(0, 60), std::string(13, 'a') + "xyz"}));
        f.press(UNDO);
        EXPECT_EQ(f.texts(),
                  (std::vector<std::string>{line.substr(0, 60), std::string(13, 'a') + "xy"}));
        // One undo takes back x, y and the wrap together, so no state with the line half wrapped
        // shows up in between.
        f.press(UNDO);
        EXPECT_EQ(f.texts(), std::vector<std::string>{line});
    }
    {
        Harness f(Start::prepared().with(extended()));
        // Puts in a history with a bound of 2000 bytes, small enough for the typing below to pass.
        // It must be in place before the first key, or steps would be lost with the old one.
        f.session.history = History(2000);
        // Each round types a line and ends it with Enter, so 60 rounds give 61 lines, the last one
        // empty.
        for (int i = 0; i < 60; ++i) f.press("line " + std::to_string(i) + "\r");
        EXPECT_EQ(f.ws.line_count(), 61);
        // Proves that the bound was reached; without dropped steps the checks behind the undo loop
        // would mean nothing.
        EXPECT_GT(f.session.history.dropped(), 0u);
        EXPECT_LE(f.session.history.bytes(), 2000u);
        // Calls the history itself instead of pressing Ctrl-U, because its result tells when no
        // step is left.
        while (f.session.history.undo(f.ws)) {
        }
        // What is left is the oldest state still kept, not the empty one.
        EXPECT_GT(f.ws.line_count(), 1);
        // Fewer than 61 shows that the undo did go back, so the bound has not cost the newest
        // steps.
        EXPECT_LT(f.ws.line_count(), 61);
        EXPECT_TRUE(screen_matches(f.screen(), f));
    }
}

// Ctrl-L after a replace goes on asking from where it stopped.
TEST(Replace, CtrlLGoesOnWhereTheReplaceStopped) {
    Harness f(Start::prepared().with(extended()).message({"cat cat", "cat"}));
    // Replaces the first cat and stops with Esc at the second, which leaves the cursor on it.
    f.press(REPLACE + "cat\rdog\ry\x1b");
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"dog cat", "cat"}));
    // Ctrl-L asks about the second cat again; n passes it and y replaces the third. Were it a
    // plain find, n and y would be typed into the text.
    f.press(
        "\x0c"
        "n"
        "y");
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"dog cat", "dog"}));
    // The two replacements were made by separate commands and are separate steps, so the first dog
    // stays.
    f.press(UNDO);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"dog cat", "cat"}));
}

// At the replace question a key is the whole key the caller pressed: a key
// sequence (an arrow, Home, a function key, with or without its modifiers)
// or a local extended key is one key and no answer, so the question waits
// on and nothing of it reaches the text. An ESC with no sequence behind it
// is Esc.
TEST(Replace, AKeySequenceAtTheQuestionIsOneKeyAndNoAnswer) {
    struct Case {
        const char* name;
        Mode mode;
        // Held as int because a local extended key is a word with its scan code in the high byte,
        // as in 0x4100, and does not fit a char.
        std::vector<int> keys;  // after the question shows: bytes, or local key words
        std::vector<std::string> after;
    };
    // Goes from char to int without a cast to unsigned, which is enough for the table's strings:
    // their bytes are all below 0x80.
    const auto bytes = [](const std::string& s) { return std::vector<int>(s.begin(), s.end()); };
    const Case cases[] = {
        {"an arrow", Mode::remote, bytes("\x1b[Ay\x1b"), {"dog and cat"}},
        {"an arrow in its SS3 form", Mode::remote, bytes("\x1bOBy\x1b"), {"dog and cat"}},
        {"Ctrl-Right", Mode::remote, bytes("\x1b[1;5Cn\x1b[6~y"), {"cat and dog"}},
        {"F1 and Home", Mode::remote, bytes("\x1bOP\x1b[1~y\x1b"), {"dog and cat"}},
        {"a sequence cut short", Mode::remote, bytes("\x1b[1;"), {"cat and cat"}},
        {"Esc with a key behind it: Esc, then the key",
         Mode::remote,
         bytes("\x1bx"),
         {"xcat and cat"}},
        // F7 and Shift-F6: their scan codes are the letters A and Y.
        {"local extended keys", Mode::local, {0x4100, 0x5900, 'n', 'y'}, {"cat and dog"}},
    };
    // The answers behind a sequence show what it was taken for. If the A of ESC [ A counted as an
    // answer, both cats would be replaced; expected is one dog, from the y behind it, and then Esc
    // stops the replace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness f(Start::prepared().mode(c.mode).with(extended()).message({"cat and cat"}));
        const std::string asked = REPLACE + "cat\rdog\r";
        // A remote caller's keys arrive as bytes on the line, local ones as key words from the
        // console, so the same test fills one queue or the other.
        std::deque<int>& input = c.mode == Mode::remote ? f.line.input : f.console.keys;
        // Puts the keys that lead to the question into the same queue, ahead of the case's own, so
        // that they are read in this order.
        for (const char k : asked) input.push_back(static_cast<unsigned char>(k));
        for (const int k : c.keys) input.push_back(k);
        // Adds no keys and just lets the editor run on what is queued.
        f.press("");
        EXPECT_EQ(f.texts(), c.after);
    }
}

// The question drawn again over the editing screen (the terminal lost the
// screen while it waited) keeps the cursor on the occurrence.
TEST(Replace, TheQuestionDrawnAgainKeepsTheCursorOnTheOccurrence) {
    // The occurrence stands on the second line, away from the question in row 1, so a cursor left
    // at the question would be noticed.
    Harness f(Start::prepared().with(extended()).message({"one", "a cat"}));
    int waits = 0;
    // Called when the editor is about to wait for input. The keys pressed below reach just as far
    // as the question, so the first call comes while it waits for its answer.
    f.waiter.before_wait = [&] {
        if (++waits == 1) {
            // Reports the screen as lost and gives no answer, so the editor has to draw everything
            // again and come back here for a second wait.
            f.console.lost = true;
            return;
        }
        Screen& screen = f.screen();
        EXPECT_EQ(screen.row(1), "Replace? (Y/N/A/Esc)");
        EXPECT_EQ(screen.row(3), "a cat");
        EXPECT_EQ(screen.cursor_row(), 3);
        // "cat" begins at text column 2, which is screen column 3 as the screen counts from 1.
        EXPECT_EQ(screen.cursor_column(), 3);
        // The answer is given just now, after the checks, since it takes the question off the
        // screen.
        f.line.type("y");
    };
    f.press(REPLACE + "cat\rdog\r");
    // Two waits show that the checks above did run once and that the y was enough to finish.
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"one", "a dog"}));
}

// The extended tables keep every row of the standard ones (save, abandon,
// the quote window...) but where an extended command takes a bell's or a
// silence's place, and Ctrl-Q R and Ctrl-Q C, which take the cursor along;
// each second key answers as letter, lower case and control code alike.
TEST(ExtendedKeyTables, KeepTheStandardRowsAndAnswerInEveryForm) {
    const auto controls = control_keys();
    const auto extended_controls = extended_control_keys();
    // The index is the control code itself, and both tables are read with it, so the extended one
    // must be at least as long as the standard one.
    for (size_t code = 0; code < controls.size(); ++code) {
        SCOPED_TRACE(extended_controls[code].description);
        // Ctrl-B, Ctrl-L, Ctrl-T and Ctrl-U by their codes. A further control key given to an
        // extended command has to be added here, or the check that both actions are equal fails.
        if (code == 2 || code == 12 || code == 20 || code == 21) {
            // Guards the standard side: a key listed here must have been free there, so no working
            // command is lost to an extended one.
            EXPECT_TRUE(controls[code].action == nullptr ||
                        std::string(controls[code].description).find("nothing") !=
                            std::string::npos);
            EXPECT_NE(extended_controls[code].action, nullptr);
        } else {
            EXPECT_EQ(extended_controls[code].action, controls[code].action);
        }
    }
    // Pairs the two tables reached through one prefix key, so that the same checks run for Ctrl-K
    // and for Ctrl-Q.
    struct Prefix {
        char code;
        std::span<const SecondKey> standard, extended;
    };
    for (const Prefix& p : {Prefix{'\x0b', k_keys(), extended_k_keys()},
                            Prefix{'\x11', q_keys(), extended_q_keys()}}) {
        for (const SecondKey& row : p.standard) {
            SCOPED_TRACE(row.description);
            // Looked up by letter, not by position, so the extended table may have rows of its own
            // in between or another order.
            const auto answering =
                std::find_if(p.extended.begin(), p.extended.end(),
                             [&](const SecondKey& e) { return e.letter == row.letter; });
            // Must stop the test when the row is missing, because the lines below read through the
            // iterator.
            ASSERT_NE(answering, p.extended.end());
            // The prefix is part of the condition: the letter C is also the block copy behind
            // Ctrl-K, which is no exception.
            const bool moves_the_cursor =
                p.code == '\x11' && (row.letter == 'R' || row.letter == 'C');
            if (moves_the_cursor) {
                EXPECT_NE(answering->action, row.action);
            } else if (std::string(row.description).find("does nothing") == std::string::npos) {
                // Rows described as doing nothing are skipped, as an extended command may take
                // their place; all others but Ctrl-Q R and C must run the same function in both
                // tables.
                EXPECT_EQ(answering->action, row.action);
            }
        }
        for (const SecondKey& row : p.extended) {
            SCOPED_TRACE(row.description);
            // Rows for other keys have no lower case or control form, and the sums below would
            // give them a meaningless code.
            if (row.letter < 'A' || row.letter > 'Z') continue;
            // Starts a new harness for each form, so that all three meet the same message, cursor
            // and block and their outputs can be compared byte for byte.
            auto outcome = [&](char second) {
                Harness f(Start::prepared()
                              .with(extended())
                              .message({"one two", "three"})
                              .at({.line = 1, .column = 2}));
                // Gives the block commands something to work on; without marks they would all
                // answer with the same refusal and a mix-up between them would not show.
                f.ws.block.begin = {0, 1};
                f.ws.block.end = {0, 5};
                // The braces make a string of the two characters; round brackets would take the
                // first as a count. The keys behind them answer questions and prompts, so that a
                // command that asks for a text comes to an end.
                const int result = f.press(std::string{p.code, second} + "x\rx\r ");
                return std::make_pair(result, f.output());
            };
            const auto upper = outcome(row.letter);
            EXPECT_EQ(outcome(static_cast<char>(row.letter - 'A' + 'a')), upper);
            // Takes the letter to its place in the alphabet: B gives 2 and Y gives 25, the code
            // the key sends while Ctrl is still held down.
            EXPECT_EQ(outcome(static_cast<char>(row.letter - 'A' + 1)), upper);
        }
    }
}

}  // namespace
}  // namespace vorlan::test

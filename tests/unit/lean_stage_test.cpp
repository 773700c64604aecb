// The lean line stage on streams written for it: the exact bytes of the
// savings it makes, and, for what terminals do differently or the stage does
// not model, that the screen stays what the plain stream makes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/stage_chain.hpp"
#include "lean/lean_stage.hpp"
#include "lean_compare.hpp"
#include "linux/line_stages.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

using lean::LeanStage;
using namespace std::string_literals;

// A screen both sides know: default colours, cleared, cursor at home.
constexpr const char* KNOWN = "\x1b[0m\x1b[1;1H\x1b[2J";

std::string step(LeanStage& lean, const std::string& bytes) {
    std::string out;
    lean.send(bytes, out);
    lean.flush(out);
    return out;
}

struct Bytes {
    const char* name;
    std::string before;  // sent and flushed first
    std::string stream;
    std::string sent;             // what lean sends for stream
    bool terminal_named = false;  // a line option (vt, bbs) named the terminal
};

class LeanBytes : public ::testing::TestWithParam<Bytes> {};

TEST_P(LeanBytes, SendsTheFewestBytes) {
    LeanStage lean(GetParam().terminal_named);
    step(lean, KNOWN);
    step(lean, GetParam().before);
    EXPECT_EQ(step(lean, GetParam().stream), GetParam().sent);
}

const Bytes BYTE_CASES[] = {
    {"typing_at_the_end_of_a_line", "\x1b[2;1Hab", "\x1b[2;3Hc\x1b[K\x1b[2;3H\x1b[1C", "c"},
    {"same_text_again_sends_nothing", "\x1b[2;1Habc", "\x1b[2;1Habc\x1b[K", ""},
    {"no_move_to_where_the_cursor_is", "\x1b[2;5H", "\x1b[2;5H", ""},
    {"moves_merged_into_one", "\x1b[2;5H", "\x1b[1;1H\x1b[9;9H\x1b[1A\x1b[1C\x1b[2;6H", " "},
    {"erase_of_blank_cells_dropped", "", "\x1b[3;1H\x1b[K\x1b[4;1H\x1b[K\x1b[1;1H", ""},
    {"colour_in_force_not_sent_again", "\x1b[36m\x1b[2;1Hx", "\x1b[36m\x1b[36my", "y"},
    {"carriage_return_to_column_1", "\x1b[2;9H", "\x1b[2;1H", "\r"},
    {"line_feed_down_from_column_1", "\x1b[2;1H", "\x1b[4;1H", "\n\n"},
    {"backspace_two_left", "\x1b[2;9H", "\x1b[2;7H", "\b\b"},
    {"forward_over_a_blank_rewrites_it", "\x1b[2;9H", "\x1b[2;10H", " "},
    {"forward_over_another_colour", "\x1b[2;1H\x1b[33ma\x1b[36mb\x1b[2;1H", "\x1b[2;2H", "\x1b[C"},
    {"forward_many", "\x1b[2;9H", "\x1b[2;30H", "\x1b[21C"},
    {"characters_in_between_are_shorter", "\x1b[2;1Habcdef\x1b[2;1H", "\x1b[2;3H", "ab"},
    {"far_move_is_absolute", "\x1b[2;9H", "\x1b[20;40H", "\x1b[20;40H"},
    {"erase_only_what_was_written", "\x1b[2;1Habcdef", "\x1b[2;3H\x1b[K", "\rab\x1b[K"},
    {"bell_passes", "", "\a", "\a"},
    {"scroll_at_row_25_is_one_line_feed", "\x1b[25;1Hlast", "\x1b[25;1H\nnew\x1b[K\x1b[25;4H",
     "\r\nnew"},
    {"column_1_is_left_out", "\x1b[2;9H", "\x1b[20;1H", "\x1b[20H"},
    {"one_row_up", "\x1b[5;1H", "\x1b[4;1H", "\x1b[A"},
    {"one_row_up_by_reverse_index", "\x1b[5;1H", "\x1b[4;1H", "\x1bM", true},
    // Margins of the whole screen are the same on every terminal; only
    // the cursor may have gone home.
    {"margins_of_the_whole_screen", "\x1b[2;1Habc", "\x1b[r\x1b[2;1Habc", "\x1b[r\x1b[2;4H"},
    // Lines inserted by the editor's bytes move the rows in both pictures.
    {"rows_moved_by_the_stream", "\x1b[3;1Hthree\x1b[4;1Hfour",
     "\x1b[3;1H\x1b[L\x1b[3;1Hnew\x1b[4;1Hthree\x1b[5;1Hfour", "\r\x1bM\x1b[Lnew\x1b[2Br", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, LeanBytes, ::testing::ValuesIn(BYTE_CASES),
                         [](const ::testing::TestParamInfo<Bytes>& p) { return p.param.name; });

TEST(LeanStage, RepaintOfTheSameWindowSendsOnlyTheCursor) {
    std::string window;
    for (int row = 2; row <= 25; ++row) {
        window += "\x1b[" + std::to_string(row) + ";1H";
        if (row % 2 == 0) window += "text of row " + std::to_string(row);
        window += "\x1b[K";
    }
    LeanStage lean;
    step(lean, KNOWN);
    step(lean, window + "\x1b[5;3H");
    EXPECT_EQ(step(lean, window + "\x1b[5;9H"), "\x1b[6C");
}

// The editor's screen: row 1 the status, rows 2 to 25 the message from
// line first on, the cursor at the window's top.
std::string editor_window(int first) {
    std::string w = "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m";
    for (int row = 2; row <= 25; ++row) {
        w += "\x1b[" + std::to_string(row) + ";1HLine " + std::to_string(first + row) +
             " of the message, long enough to cost something\x1b[K";
    }
    return w + "\x1b[2;1H";
}

// A line deleted at the top of the window: the editor repaints every row
// below it; the rows moved up one, and one scroll of the screen moves them.
TEST(LeanStage, RowsMovedUpAreScrolledNotRepainted) {
    LeanStage lean;
    Screen plain;
    Screen shown;
    for (const std::string& chunk : {KNOWN + editor_window(0), editor_window(1)}) {
        const std::string sent = step(lean, chunk);
        plain.feed(chunk);
        shown.feed(sent);
        EXPECT_EQ(difference(plain, shown), "");
        if (chunk == editor_window(1)) {
            EXPECT_NE(sent.find('\n'), std::string::npos) << "no scroll";
            EXPECT_LT(sent.size(), chunk.size() / 10) << sent;
        }
    }
}

// The colours in force when the call starts are not known, but they are
// the same for the editor's bytes and for lean's: a blank written in them
// is the blank the editor's erase made.
TEST(LeanStage, TheStartColoursAreOneUnknown) {
    LeanStage lean;
    step(lean, "\x1b[1;1H\x1b[2J\x1b[36m\x1b[2;1Hab\x1b[K");
    // A typed space: the editor erases from it and moves on.
    EXPECT_EQ(step(lean, "\x1b[2;3H\x1b[K\x1b[2;3H\x1b[1C"), " ");
    // Rows erased again in the editor's colour were blank already.
    EXPECT_EQ(step(lean, "\x1b[3;1H\x1b[K\x1b[4;1H\x1b[K\x1b[2;4H"), "");
    // What the colours were cannot be set again once left.
    EXPECT_EQ(step(lean, "\x1b[0m\x1b[2;4Hc"), "\x1b[0mc");
}

// The line options vt and bbs name the kind of the caller's terminal, and
// lean learns it from the chain: only then do rows move by deleting lines.
TEST(LeanStage, LinesOnlyWhenALineOptionNamesTheTerminal) {
    const struct {
        std::vector<std::string> options;
        bool lines;
    } cases[] = {{{"lean"}, false},
                 {{"vt", "lean"}, true},
                 {{"lean", "bbs"}, true},
                 {{"lean", "utf8", "telnet"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.size() > 1 ? c.options[0] + "," + c.options[1] : c.options[0]);
        bytes::StageChain chain;
        ASSERT_TRUE(chain.build(c.options, os::make_line_stage));
        std::string sent;
        chain.send("\x1b[2J" + editor_window(0), sent);
        chain.flush(sent);
        sent.clear();
        chain.send(editor_window(1), sent);
        chain.flush(sent);
        EXPECT_EQ(sent.find("\x1b[M") != std::string::npos, c.lines) << sent;
    }
}

TEST(LeanStage, InputPassesUnchanged) {
    LeanStage lean;
    std::string keys;
    std::string answer;
    lean.receive("a\x1b[A\xff\r", keys, answer);
    EXPECT_EQ(keys, "a\x1b[A\xff\r");
    EXPECT_EQ(answer, "");
}

TEST(LeanStage, WhatItCannotModelPassesAsItCame) {
    LeanStage lean;
    step(lean, KNOWN);
    // A hidden cursor, text at a column nobody knows, line ends: unchanged.
    const std::string unknown = "\x1b[?25lhello\tthere\r\nworld\n";
    EXPECT_EQ(step(lean, unknown), unknown);
    // Positioned again, the text is sent whole: what is there is not known.
    EXPECT_EQ(step(lean, "\x1b[1;1Hhello"), "\x1b[Hhello");
}

TEST(LeanStage, AModeThatLastsEndsTheSavingsForGood) {
    // Insert mode, and margins short of the screen on a terminal that may
    // not have them: every later byte goes out as it came, even a repaint
    // of what is already on the screen.
    for (const char* mode : {"\x1b[4h", "\x1b[2;20r"}) {
        LeanStage lean;
        step(lean, KNOWN);
        EXPECT_EQ(step(lean, "\x1b[2;1Habc"), "\nabc");
        const std::string after = mode + std::string("\x1b[2;1Habc\x1b[K\x1b[2;4H");
        EXPECT_EQ(step(lean, after), after);
        EXPECT_EQ(step(lean, "\x1b[2;1Habc"), "\x1b[2;1Habc");
    }
}

// Streams cut into key waits: at each one, both renderings must match, on
// a BBS terminal and on a VT100.
struct Screens {
    const char* name;
    std::vector<std::string> waits;
};

class LeanScreens : public ::testing::TestWithParam<Screens> {};

// The terminals: a BBS one, a VT100, a VT100 in newline mode (a line feed
// also returns the carriage), and a BBS one in colours the host left, set
// up before the stream starts.
struct Terminal {
    const char* name;
    Screen::Clears clears;
    const char* setup;
};

const Terminal TERMINALS[] = {
    {"BBS terminal", Screen::Clears::bbs, ""},
    {"VT100", Screen::Clears::vt, ""},
    {"VT100 in newline mode", Screen::Clears::vt, "\x1b[20h"},
    // Colours the host left in force, which neither stream knows.
    {"BBS terminal in the host's colours", Screen::Clears::bbs, "\x1b[1;33;44m"},
};

TEST_P(LeanScreens, ShowWhatThePlainStreamShows) {
    for (const Terminal& terminal : TERMINALS) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(terminal.name) + (named ? ", named" : ""));
            LeanStage lean(named);
            Screen plain(terminal.clears);
            Screen shown(terminal.clears);
            plain.feed(terminal.setup);
            shown.feed(terminal.setup);
            for (size_t i = 0; i < GetParam().waits.size(); ++i) {
                const std::string& chunk = GetParam().waits[i];
                plain.feed(chunk);
                shown.feed(step(lean, chunk));
                ASSERT_EQ(difference(plain, shown), "") << "at wait " << i;
            }
        }
    }
}

const std::string START = "\f\x1b[2J\x1b[1;1H\x1b[K\x1b[2;1H\x1b[K\x1b[36m\x1b[2;1H";

const Screens SCREEN_CASES[] = {
    // SGR 0 resets the colours as well, whatever the editor remembers.
    {"sgr_0_resets_colours",
     {START + "\x1b[33m\x1b[44mAB\x1b[0mCD\x1b[K", "\x1b[2;1H\x1b[33mAB\x1b[0m\x1b[36mCD",
      "\x1b[3;1H\x1b[1;5;7mX\x1b[0mY\x1b[4;1H\x1b[4mZ\x1b[0m\x1b[K"}},
    // Erases in other backgrounds and attributes; blanks written over them.
    {"backgrounds_and_attributes_of_blanks",
     {START + "\x1b[44m\x1b[3;1H\x1b[K\x1b[40m\x1b[4;1H\x1b[K\x1b[0m",
      "\x1b[3;1H   \x1b[44m\x1b[4;1H   \x1b[7m\x1b[5;1H\x1b[K\x1b[6;1H  \x1b[0m",
      "\x1b[5m\x1b[7;1H\x1b[K  \x1b[0m\x1b[4m\x1b[8;1H  x\x1b[0m\x1b[3;1H\x1b[K"}},
    // Column 80: the cursor after it and the scroll at row 25 differ.
    {"writing_into_column_80",
     {START + "\x1b[3;78Habc", "d\x1b[4;1Hnext", "\x1b[25;79Hxy", "z\x1b[1;1Htop", "\x1b[3;80HQ"}},
    // A line feed away from column 1 that no carriage return follows.
    {"line_feed_away_from_column_1",
     {START + "\x1b[5;10Habc\ndef", "\x1b[25;5Hab\n", "cd\r\x1b[6;1Hok"}},
    // After a line feed in newline mode the column is not known, and text
    // written there may wrap onto the next rows.
    {"text_at_an_unknown_column_may_wrap",
     {START + "\x1b[3;5Hab\ncd" + std::string(90, 'x') + "\x1b[1;1H\x1b[2J", "\x1b[2;1Hback"}},
    {"form_feed_and_clear_away_from_home",
     {START + "\x1b[5;5Htext", "\f\x1b[2Jafter", "\x1b[7;7Hmore\x1b[2Jthen", "\x1b[1;1Hhome"}},
    {"unmodelled_sequences",
     {START + "\x1b[5;5Habc\x1b"
              "7\x1b[1;1Hx\x1b"
              "8y",
      "\x1b[3;3Hq\x1b"
      "c",
      "\x1b[1;1Hafter reset\x1b[5;5Habcy", "\x1b[6;6H\x1b[22m\x1b[1mB\x1b[22mb\x1b[38;5;1mc\x1b[0m",
      "\x1b[2;2H\x1b[?7lno wrap"}},
    // What the terminal showed before is not known after it.
    {"reset_by_an_unmodelled_sequence",
     {"\x1b[0m\x1b[1;1H\x1b[2J\x1b[5;5Habc",
      "\x1b"
      "c",
      "\x1b[0m\x1b[5;5Habc"}},
    {"insert_mode_lasts",
     {START + "\x1b[5;1Habcdef", "\x1b[4h\x1b[5;1HXY", "\x1b[5;1HXYabcdef\x1b[K", "\x1b[4lok"}},
    {"character_set_lasts",
     {START + "\x1b[5;1Hlqqk", "\x1b(0\x1b[5;1Hlqqk", "\x0e\x1b[6;1Hlqqk\x0f\x1b[7;1Hx"}},
    {"moves_at_the_edges",
     {START + "\x1b[1;1H\x1b[1A\x1b[1D\bx", "\x1b[25;80H\x1b[1B\x1b[1C\x1b[1;1Hy",
      "\x1b[3;1H\bz\x1b[3;5H\x1b[0D!", "\x1b[30;90Hout\x1b[4;4Hback", "\x1b[5;5H\x1b[3Cmany"}},
    {"control_bytes_and_high_bytes",
     {START + "\x1b[5;5Ha\x7f"
              "b\x00"
              "c\x0e"
              "d\x0f"s,
      std::string("\x1b[6;1H\x80\x81\x9b\xb0\xdb\xfb\xff", 7) + "\x1b[K"}},
    {"sequences_split_across_waits",
     {START + "\x1b[5;5Hab\x1b", "[33mc\x1b[", "7;7", "Hd\n", "\rnext"}},
    {"many_line_feeds_at_row_25",
     {START + "\x1b[3;1Hkeep\x1b[25;1H\nA\n\nB\x1b[1;1H",
      "\x1b[25;1H" + std::string(30, '\n') + "C", "\x1b[2;1Hx\x1b[25;1H\n\ny\x1b[25;1H\nz"}},
    // Lines inserted and deleted, reverse index and margins in the stream,
    // where the cursor is inside them and where not.
    {"lines_and_margins_in_the_stream",
     {START + "\x1b[3;1Hthree\x1b[4;1Hfour\x1b[5;1Hfive\x1b[6;1Hsix\x1b[7;9Hseven",
      "\x1b[4;1H\x1b[2L\x1b[3;1H\x1b[M\x1b[7;3H\x1b[L", "\x1b[2;1H\x1bM\x1bMtop\x1b[1;1H\x1bMabove",
      "\x1b[3;10r\x1b[10;1H\nin\n\x1b[4;1H\x1b[5Aup\x1b[20;1H\x1b[2Bdown",
      "\x1b[3;1H\x1b[L\x1b[20;1H\x1b[M\x1bM\x1b[1;1H\x1bMx\x1b[r\x1b[25;1H\nend",
      "\x1b[5;1Hbad\x1b[0;0r\x1b[5;1Hafter\x1b[99M\x1b[2;1H\x1b[0Lzero",
      "\x1b[9;9r\x1b[30r\x1b[6;1Hend"}},
    // The pen the terminal had before: unknown, and kept where it shows.
    {"colours_left_by_the_host",
     {"\x1b[44;1mhost text\r\n", "\x1b[1;1H\x1b[2J\x1b[36mx\x1b[K\x1b[2;1H\x1b[K",
      "\x1b[2;1Hy\x1b[K\x1b[37m\x1b[1;1H\x1b[K\x1b[0m"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LeanScreens, ::testing::ValuesIn(SCREEN_CASES),
                         [](const ::testing::TestParamInfo<Screens>& p) { return p.param.name; });

}  // namespace
}  // namespace vorlan::test

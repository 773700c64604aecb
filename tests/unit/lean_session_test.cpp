// The lean line against the plain stream over whole editing sessions: at
// every key wait both streams, rendered by libvterm, must show the same
// screen (characters, colours, attributes, cursor), and lean must be
// smaller.
#include <gtest/gtest.h>

#include <random>

#include "harness.hpp"
#include "keystrokes.hpp"
#include "lean_compare.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

const std::string UP = "\x1b[A";
const std::string DOWN = "\x1b[B";
const std::string RIGHT = "\x1b[C";
const std::string LEFT = "\x1b[D";
const std::string ENTER = "\r";
const std::string BACKSPACE = "\b";

// A remote caller at 38400 bit/s with time enough for any script; with the
// option word too when the case needs sysop access.
const std::vector<std::string> FAST_CALL = {"1", "38400", "600", "3000"};
const std::vector<std::string> FAST_SYSOP_CALL = {"-P[]", "1", "38400", "600", "3000"};

// On every terminal; the lean stage on a terminal no line option names, or
// on one that vt or bbs names (insert and delete line, reverse index).
::testing::AssertionResult same_at_every_wait(const Recording& rec, LeanLine line) {
    const std::vector<std::string> lean = through_lean(rec.chunks, line);
    const std::string how = std::string(line.terminal_named ? "vt,lean" : "lean") + " at " +
                            std::to_string(line.rows) + " rows, ";
    for (const LeanTerminal& terminal : CALLER_TERMINALS) {
        const std::string why = lean_difference(rec.chunks, lean, terminal, line.rows);
        if (!why.empty())
            return ::testing::AssertionFailure() << how << terminal.name << " terminal, " << why;
    }
    if (total_size(lean) >= total_size(rec.chunks)) {
        return ::testing::AssertionFailure()
               << how << "lean sent " << total_size(lean) << " bytes, the plain stream "
               << total_size(rec.chunks);
    }
    // A terminal nobody named gets no sequence the plain stream did not send.
    for (size_t i = 0; i < lean.size() && !line.terminal_named; ++i) {
        const std::string used = lines_sequence(lean[i]);
        if (!used.empty() && lines_sequence(rec.chunks[i]).empty()) {
            return ::testing::AssertionFailure() << how << "sent " << used << " at wait " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

// The same at every key wait for both lean stages.
::testing::AssertionResult same_on_both_lines(const Recording& rec, int rows) {
    ::testing::AssertionResult plain = same_at_every_wait(rec, LeanLine{rows, false});
    if (!plain) return plain;
    return same_at_every_wait(rec, LeanLine{rows, true});
}

std::string numbered_lines(int count, const char* what) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += std::string(what) + " line " + std::to_string(i) + ", with some words after it";
        if (i % 3 == 0) text += " and a longer tail that reaches further right";
        text += "\r\n";
    }
    return text;
}

const char* PARAGRAPH =
    "The quick brown fox jumps over the lazy dog while the farmer watches from the "
    "porch, wondering whether the fence will hold this winter or whether he should "
    "ask his neighbour for help before the first snow comes down on the hills.";

Keys paragraph_lines(int count) {
    Keys keys;
    for (int i = 0; i < count; ++i) {
        keys += typed("Line " + std::to_string(i + 1) + " of the message, typed out");
        keys += ENTER;
    }
    return keys;
}

struct SessionCase {
    const char* name;
    Keys keys;
    bool reply = false;  // MSGTMP holds a message with 60 lines to quote
    bool help = false;   // both help files exist
    bool sysop = false;  // started with sysop access; IN.TXT exists
};

std::vector<SessionCase> editing_cases() {
    std::vector<SessionCase> cases;
    {
        SessionCase c{"typing_with_wraps_and_scrolling", {"x"}};
        for (int i = 0; i < 4; ++i) {
            c.keys += typed(PARAGRAPH);
            c.keys += ENTER;
        }
        c.keys += paragraph_lines(20);  // past row 25: the window scrolls
        c.keys += typed("After the scroll");
        cases.push_back(c);
    }
    {
        SessionCase c{"enter_splits_and_backspace_joins", {"x"}};
        c.keys += paragraph_lines(5);
        c.keys += repeated(UP, 3);
        c.keys += repeated(RIGHT, 10);
        c.keys += ENTER;                    // split in the middle
        c.keys += repeated(BACKSPACE, 3);   // join it again, then delete
        c.keys += {ctrl('Q'), "D", ENTER};  // split at the end
        c.keys += {DOWN, ctrl('Q'), "S"};
        c.keys += BACKSPACE;                // join with the line above
        c.keys += repeated(ctrl('Z'), 4);   // delete under the cursor
        c.keys += ctrl('Y');                // delete the line
        c.keys += repeated(ctrl('Y'), 10);  // to the last one
        cases.push_back(c);
    }
    {
        SessionCase c{"overwrite_mode_and_tabs", {"x"}};
        c.keys += paragraph_lines(3);
        c.keys += {UP, UP, ctrl('V')};
        c.keys += typed("OVERWRITTEN");
        c.keys += {ctrl('V'), "\t", "\t"};
        c.keys += typed("tabbed");
        c.keys += repeated("\t", 12);
        c.keys += typed("\x81\x94\xe9\xfb\xb0 high bytes");
        cases.push_back(c);
    }
    {
        SessionCase c{"cursor_moves_words_and_window_ends", {"x"}};
        c.keys += paragraph_lines(30);
        c.keys += repeated(UP, 28);  // scrolls up at the top of the window
        c.keys += repeated(ctrl('F'), 6);
        c.keys += repeated(ctrl('A'), 9);
        c.keys += {ctrl('Q'), "D", ctrl('Q'), "S", ctrl('Q'), "X", ctrl('Q'), "E"};
        c.keys += repeated(DOWN, 28);  // scrolls down at the bottom
        c.keys += repeated(LEFT, 3);
        c.keys += {ctrl('E'), ctrl('X'), ctrl('S'), ctrl('D')};
        cases.push_back(c);
    }
    {
        SessionCase c{"paging_and_message_ends", {"x"}};
        c.keys += paragraph_lines(70);
        c.keys += {ctrl('Q'), "R"};
        c.keys += repeated(ctrl('C'), 4);
        c.keys += repeated(ctrl('R'), 4);
        c.keys += {ctrl('Q'), "C", ctrl('Y'), ctrl('Q'), "R", ctrl('Y')};
        cases.push_back(c);
    }
    {
        SessionCase c{"notices_prompts_and_bells", {"x"}};
        c.keys += paragraph_lines(30);
        c.keys += {ctrl('B'), ctrl('K'), "A", "n"};  // a bell, then abort answered no
        c.keys += {ctrl('K'), "?", " ", " "};        // no help files: an error, a notice
        c.keys += {ctrl('Q'), "F"};
        c.keys += typed("Lien");
        c.keys += {BACKSPACE, BACKSPACE, BACKSPACE};
        c.keys += typed("ine 7");
        c.keys += ENTER;  // found
        c.keys += {ctrl('Q'), "F"};
        c.keys += typed("nowhere to be found");
        c.keys += {ENTER, " "};                       // not found
        c.keys += {ctrl('Q'), "G", "2", "5", ENTER};  // go to line
        c.keys += {ctrl('Q'), "G", "9", "9", "9", ENTER, " "};
        c.keys += {ctrl('K'), "P"};
        c.keys += typed("secret");
        c.keys += {ENTER, " "};
        c.keys += {ctrl('V'), ctrl('V'), ctrl('K'), "Q", " "};  // not a reply
        cases.push_back(c);
    }
    return cases;
}

class LeanSession : public ::testing::TestWithParam<SessionCase> {};

std::string case_name(const ::testing::TestParamInfo<SessionCase>& param) {
    return param.param.name;
}

// The files of a case.
Start files_for(const SessionCase& c) {
    Start start;
    if (c.reply) start.msgtmp(numbered_lines(60, "Quoted"));
    if (c.help) {
        // Colours, a line longer than the screen, a tab, and enough lines to scroll.
        std::string help = "\x1b[1;33mHelp\x1b[0m for the editor\r\n\x1b[36m";
        help += std::string(100, '=') + "\r\n\tindented\r\n";
        help += numbered_lines(30, "Help");
        start.file("VORLHELP.TXT", help);
        start.file("QVORLHLP.TXT", "\x1b[33mQuote help\r\n" + numbered_lines(5, "Quote help"));
    }
    if (c.sysop) start.file("IN.TXT", numbered_lines(40, "Imported"));
    return start;
}

// At the heights callers have: PuTTY's and xterm's 24 rows, the PC's 25,
// a tall window's 50.
TEST_P(LeanSession, SameScreenAtEveryKeyWait) {
    for (const int rows : {24, 25, 50}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        Start start = files_for(GetParam());
        Harness h(start.rows(rows));
        const Recording rec =
            h.record(GetParam().keys, GetParam().sysop ? FAST_SYSOP_CALL : FAST_CALL);
        ASSERT_GT(rec.chunks.size(), GetParam().keys.size() / 2);
        EXPECT_TRUE(same_on_both_lines(rec, rows));
    }
}

INSTANTIATE_TEST_SUITE_P(Editing, LeanSession, ::testing::ValuesIn(editing_cases()), case_name);

std::vector<SessionCase> quote_and_help_cases() {
    std::vector<SessionCase> cases;
    {
        SessionCase c{"quote_window_browse_mark_insert", {"x"}, true};
        c.keys += paragraph_lines(3);
        c.keys += {ctrl('K'), "Q", " "};
        c.keys += repeated(DOWN, 30);  // past the bottom: the window scrolls
        c.keys += {ENTER, DOWN, ENTER, DOWN, ENTER, UP, ctrl('U'), ENTER, " "};  // already marked
        c.keys += {ctrl('U'), ctrl('U'), " "};                                   // not marked
        c.keys += {ctrl('C'), ENTER, ctrl('C'), ctrl('R'), ctrl('E'), ENTER, "z"};
        c.keys += ctrl('Q');  // inserts the marked lines
        c.keys += repeated(DOWN, 8);
        cases.push_back(c);
    }
    {
        SessionCase c{"help_screens", {"x"}, true, true};
        c.keys += paragraph_lines(8);
        c.keys += {ctrl('K'), "?", " "};
        c.keys += typed("typed after the help");
        c.keys += {ctrl('K'), "/", UP};  // the key that ends the help is an ESC: the rest is typed
        c.keys += {ctrl('K'), "Q", " ", DOWN, "?", " ", ENTER, ctrl('K'), "?", " ", ctrl('Q')};
        cases.push_back(c);
    }
    {
        SessionCase c{"save_at_the_end", {"x"}};
        c.keys += paragraph_lines(4);
        c.keys += {ctrl('K'), "D"};
        cases.push_back(c);
    }
    {
        SessionCase c{"sysop_import_and_export", {"x"}};
        c.sysop = true;
        c.keys += paragraph_lines(3);
        c.keys += {ctrl('K'), "I"};
        c.keys += typed("IN.TXT");
        c.keys += {ENTER, " "};  // imported
        c.keys += {ctrl('K'), "I"};
        c.keys += typed("MISSING.TXT");
        c.keys += {ENTER, " "};  // cannot be opened
        c.keys += {ctrl('K'), "E"};
        c.keys += typed("OUT.TXT");
        c.keys += {ENTER, " "};
        c.keys += repeated(DOWN, 30);
        cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(QuotesHelpSave, LeanSession, ::testing::ValuesIn(quote_and_help_cases()),
                         case_name);

TEST(LeanSession, SavedSessionEndsWithTheScreenSent) {
    Harness h;
    Keys keys{"x"};
    keys += paragraph_lines(2);
    keys += {ctrl('K'), "D"};
    const Recording rec = h.record(keys, FAST_CALL);
    ASSERT_EQ(rec.exit_code, 0);
    EXPECT_TRUE(same_on_both_lines(rec, 25));
}

// The moves of the window on a terminal a line option names: the rows it
// still shows move with insert and delete line, and only the rows that
// come into sight are sent. Lines of the message "1" to "40", each short,
// so that the bytes read as what they do; the screen must stay the plain
// stream's too.
struct Move {
    const char* name;
    Keys before;       // after the 40 lines are typed
    std::string key;   // the move
    std::string sent;  // what vt,lean sends for it
};

class LeanMoves : public ::testing::TestWithParam<Move> {};

TEST_P(LeanMoves, MoveTheRowsStillShown) {
    Keys keys{"x"};
    for (int i = 1; i <= 40; ++i) keys += Keys{std::to_string(i), ENTER};
    keys += GetParam().before;
    keys += GetParam().key;
    Harness h;
    const Recording rec = h.record(keys, FAST_CALL);
    ASSERT_EQ(rec.chunks.size(), keys.size() + 1);
    const std::vector<std::string> named = through_lean(rec.chunks, LeanLine{25, true});
    EXPECT_EQ(named.back(), GetParam().sent);
    EXPECT_TRUE(same_on_both_lines(rec, 25));
}

// Rows 2 to 25 show the lines from the window's top on; after the typing
// the window's top is line "18" (of 41, the last one empty).
const Move MOVES[] = {
    // To the top: "18" to "24" move down 17 rows, "1" to "17" come in.
    {"page_up_at_the_end",
     {},
     ctrl('R'),
     "\x1b[2H\x1b[17L1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n"
     "15\r\n16\r\n17\x1b[25H"},
    {"top_of_message",
     {ctrl('Q')},
     "R",
     "\x1b[2H\x1b[17L1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n"
     "15\r\n16\r\n17\x1b[2H"},
    // From the top down 23: "24" moves up to row 2, "25" to "40" come in.
    {"page_down_from_the_top",
     {ctrl('Q'), "R"},
     ctrl('C'),
     "\x1b["
     "23M\n25\r\n26\r\n27\r\n28\r\n29\r\n30\r\n31\r\n32\r\n33\r\n34\r\n35\r\n36\r\n37\r\n38\r\n"
     "39\r\n40\x1b[2H"},
    // The rows below move up one, "25" comes in at the bottom.
    {"delete_the_line_at_the_top", {ctrl('Q'), "R"}, ctrl('Y'), "\x1b[M\x1b[25H25\x1b[2H"},
    {"delete_a_line_in_the_middle",
     {ctrl('Q'), "R", DOWN, DOWN, DOWN},
     ctrl('Y'),
     "\x1b[M\x1b[25H25\x1b[5H"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LeanMoves, ::testing::ValuesIn(MOVES),
                         [](const ::testing::TestParamInfo<Move>& p) { return p.param.name; });

// Random keystrokes over every command, from a few fixed seeds.
Keys random_keys(unsigned seed, int count) {
    std::mt19937 random(seed);
    const std::vector<std::string> commands = {
        ENTER,     BACKSPACE, UP,        DOWN,      LEFT,   RIGHT,     ctrl('A'), ctrl('B'),
        ctrl('C'), ctrl('D'), ctrl('E'), ctrl('F'), "\t",   ctrl('R'), ctrl('S'), ctrl('T'),
        ctrl('V'), ctrl('X'), ctrl('Y'), ctrl('Z'), "\x1b", "\x7f",    "\x81",    "\xfb"};
    const std::vector<std::string> second_q = {"C", "D", "E", "R", "S", "X", "Y", "F", "G", "Z"};
    const std::vector<std::string> second_k = {"?", "/", "Q", "P", "E", "I", "W"};
    Keys keys{"x"};
    std::uniform_int_distribution<int> percent(0, 99);
    while (static_cast<int>(keys.size()) < count) {
        const int p = percent(random);
        if (p < 55) {
            const int length = 1 + percent(random) / 10;
            for (int i = 0; i < length; ++i) {
                keys += std::string(
                    1, static_cast<char>(percent(random) < 15 ? ' ' : 'a' + percent(random) % 26));
            }
        } else if (p < 90) {
            keys += commands[static_cast<size_t>(percent(random)) % commands.size()];
        } else if (p < 95) {
            keys += {ctrl('Q'), second_q[static_cast<size_t>(percent(random)) % second_q.size()]};
        } else {
            keys += {ctrl('K'), second_k[static_cast<size_t>(percent(random)) % second_k.size()]};
        }
    }
    return keys;
}

TEST(LeanSession, RandomKeysShowTheSameScreen) {
    const struct {
        unsigned seed;
        int rows;
    } runs[] = {{1, 25}, {2, 25}, {3, 24}, {4, 24}, {5, 50}, {6, 50}};
    for (const auto& run : runs) {
        SCOPED_TRACE("seed " + std::to_string(run.seed));
        SessionCase c{"random", random_keys(run.seed, 1500), true, true};
        Start start = files_for(c);
        Harness h(start.rows(run.rows));
        const Recording rec = h.record(c.keys, FAST_CALL);
        EXPECT_TRUE(same_on_both_lines(rec, run.rows));
    }
}

}  // namespace
}  // namespace vorlan::test

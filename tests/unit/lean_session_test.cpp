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

// The caller's line: the height the editor draws for, the rows of the
// caller's terminal, and whether that height is the terminal's own report
// (the pty a host made may tell another). With vt the line also keeps a
// scrolling region of the rows drawn.
struct Caller {
    int rows;
    int terminal;
    bool reported;
};

// A run of the editor on a caller's line: its bytes cut at the key waits,
// and whether it was told a line feed at its last row scrolls just its rows.
struct LineRun {
    Recording rec;
    bool scrolls;
};

// The line's stream (the editor's bytes, with vt through the vt stage) on
// every kind of caller's terminal shows at every key wait the screen the
// editor's bytes show on a BBS terminal of the height drawn, with the rows
// below them blank on a taller one (without vt, only on a BBS terminal of
// that height: a VT one starts the help wherever the cursor stood); lean's
// stream on the same line shows the same in fewer bytes, and sends a
// terminal nobody named no sequence the plain stream did not. After an
// ending, the host's next text shows the same as after the editor's bytes.
::testing::AssertionResult same_at_every_wait(const LineRun& run, const Caller& caller, bool vt) {
    const bool ended = run.rec.exit_code >= 0;
    LineSetup setup{vt ? std::vector<std::string>{"vt"} : std::vector<std::string>{}, caller.rows,
                    run.scrolls, ended};
    const std::vector<std::string> plain = through_line(run.rec.chunks, setup);
    setup.options.push_back("lean");
    const std::vector<std::string> lean = through_line(run.rec.chunks, setup);
    const std::string how = std::string(vt ? "vt" : "no option") + ", " +
                            std::to_string(caller.rows) + " rows drawn on a terminal of " +
                            std::to_string(caller.terminal) + ", ";
    for (const LeanTerminal& terminal : CALLER_TERMINALS) {
        const Shown shown{plain, terminal.clears, caller.terminal};
        // (Without vt a taller terminal shows a long help further down.)
        if (vt || (terminal.clears == Screen::Clears::bbs && caller.rows == caller.terminal)) {
            const std::string why =
                screens_difference({run.rec.chunks, Screen::Clears::bbs, caller.rows}, shown,
                                   {terminal.setup, 0, ended});
            if (!why.empty())
                return ::testing::AssertionFailure()
                       << how << terminal.name << " terminal, " << why;
        }
        const std::string why = screens_difference(shown, {lean, terminal.clears, caller.terminal},
                                                   {terminal.setup, caller.rows, ended});
        if (!why.empty()) {
            return ::testing::AssertionFailure()
                   << how << "lean, " << terminal.name << " terminal, " << why;
        }
    }
    if (total_size(lean) >= total_size(plain)) {
        return ::testing::AssertionFailure() << how << "lean sent " << total_size(lean)
                                             << " bytes, the plain stream " << total_size(plain);
    }
    for (size_t i = 0; i < lean.size() && !vt; ++i) {
        const std::string used = lines_sequence(lean[i]);
        if (!used.empty() && lines_sequence(plain[i]).empty()) {
            return ::testing::AssertionFailure() << how << "lean sent " << used << " at wait " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

// Recorded on the caller's line without an option and with vt (once, when
// the editor draws the same for both), and compared on both.
template <typename Record>
::testing::AssertionResult same_on_both_lines(const Caller& caller, Record record) {
    const LineRun plain = record(caller, false);
    ::testing::AssertionResult without = same_at_every_wait(plain, caller, false);
    if (!without) return without;
    if (caller.reported) return same_at_every_wait(plain, caller, true);
    return same_at_every_wait(record(caller, true), caller, true);
}

// A harness's run of keys on the caller's line.
LineRun record_on(Harness& h, const Caller& caller, bool vt, const Keys& keys,
                  const std::vector<std::string>& args) {
    h.line.rows_reported = caller.reported;
    h.line.scroll_region = vt;
    Recording rec = h.record(keys, args);
    return LineRun{std::move(rec), h.line.told_scrolls != 0};
}

// PuTTY's and xterm's 24 rows, the PC's 25, a tall window's 50, and a
// 50-row caller for whom a host made a pty of 24 rows.
const Caller CALLERS[] = {{24, 24, true}, {25, 25, true}, {50, 50, true}, {24, 50, false}};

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

TEST_P(LeanSession, SameScreenAtEveryKeyWait) {
    const SessionCase& c = GetParam();
    for (const Caller& caller : CALLERS) {
        EXPECT_TRUE(same_on_both_lines(caller, [&](const Caller& on, bool vt) {
            Start start = files_for(c);
            Harness h(start.rows(on.rows));
            LineRun run = record_on(h, on, vt, c.keys, c.sysop ? FAST_SYSOP_CALL : FAST_CALL);
            EXPECT_GT(run.rec.chunks.size(), c.keys.size() / 2);
            return run;
        }));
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

// Every ending leaves the caller's terminal with the pen and the cursor the
// editor's bytes leave, whatever the line's options: a save, an abandon,
// three wrong passwords, the inactivity allowance.
TEST(LeanSession, EveryEndingLeavesTheTerminalAsTheEditorsBytesDo) {
    Keys typing{"x"};
    typing += paragraph_lines(2);
    struct Ending {
        const char* name;
        Keys keys;
        std::vector<std::string> args;
        int exit_code;
    };
    const Ending endings[] = {
        {"saved", {ctrl('K'), "D"}, FAST_CALL, 0},
        {"abandoned", {ctrl('K'), "A", "y"}, FAST_CALL, 1},
        {"three wrong passwords",
         {ctrl('K'), "P", "a", ENTER, " ", ctrl('K'), "P", "b", ENTER, " ", ctrl('K'), "P", "c",
          ENTER, " "},
         {"-P[pw]", "1", "38400", "600", "3000"},
         2},
        {"the inactivity allowance", {ctrl('K'), "Q", " "}, {"1", "38400", "600", "60"}, 2},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        Keys keys = typing;
        keys += ending.keys;
        for (const Caller& caller : {Caller{25, 25, true}, Caller{24, 50, false}}) {
            EXPECT_TRUE(same_on_both_lines(caller, [&](const Caller& on, bool vt) {
                Harness h(Start().rows(on.rows));
                h.waiter.run_out_the_clock = true;  // the waits after the last key
                LineRun run = record_on(h, on, vt, keys, ending.args);
                EXPECT_EQ(run.rec.exit_code, ending.exit_code);
                return run;
            }));
        }
    }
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
    const LineRun run = record_on(h, Caller{25, 25, true}, true, keys, FAST_CALL);
    ASSERT_EQ(run.rec.chunks.size(), keys.size() + 1);
    const std::vector<std::string> named = through_lean(run.rec.chunks, LeanLine{25, true});
    EXPECT_EQ(named.back(), GetParam().sent);
    EXPECT_TRUE(same_at_every_wait(run, Caller{25, 25, true}, false));
    EXPECT_TRUE(same_at_every_wait(run, Caller{25, 25, true}, true));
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
        Caller caller;
    } runs[] = {{1, CALLERS[1]}, {2, CALLERS[1]}, {3, CALLERS[0]},
                {4, CALLERS[3]}, {5, CALLERS[2]}, {6, CALLERS[2]}};
    for (const auto& r : runs) {
        SCOPED_TRACE("seed " + std::to_string(r.seed));
        const SessionCase c{"random", random_keys(r.seed, 1500), true, true};
        EXPECT_TRUE(same_on_both_lines(r.caller, [&](const Caller& on, bool vt) {
            Start start = files_for(c);
            Harness h(start.rows(on.rows));
            return record_on(h, on, vt, c.keys, FAST_CALL);
        }));
    }
}

}  // namespace
}  // namespace vorlan::test

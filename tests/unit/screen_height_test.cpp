// The screen follows the caller's height: row 1 the status line, rows 2 to
// the last the window, at 24, 25 and 50 rows alike, through paging, the
// one-line scroll at the last row, the quote window and the help screen; a
// change of height during the call draws the screen again. Where the height
// comes from, and how far it is trusted. A caller's keys that only the
// local keyboard knows, as key pairs from the line.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "edit_case.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

// Row 1 the indicator, every window row its quote line.
::testing::AssertionResult quote_screen(const Screen& screen, const Harness& h) {
    const QuoteView& v = h.quotes.view;
    if (screen.row(1).rfind("Insert : ", 0) != 0)
        return ::testing::AssertionFailure() << "row 1: " << screen.row(1) << "\n" << screen.dump();
    for (int r = 2; r <= h.term.rows(); ++r) {
        const int index = v.quote_top + r - 2;
        std::string wanted =
            index < h.quotes.buffer.quote_count ? h.quotes.buffer.lines[index] : "";
        const MarkList& marks = h.quotes.marks;
        for (int16_t m = 0; m < marks.marked_count; ++m) {
            if (marks.entries[m] == index) wanted[0] = static_cast<char>(MARK_CHAR);
        }
        if (screen.row(r) != shown_text(wanted))
            return ::testing::AssertionFailure()
                   << "row " << r << " shows \"" << screen.row(r) << "\"\n"
                   << screen.dump();
    }
    if (screen.cursor_row() != v.quote_cursor - v.quote_top + 2)
        return ::testing::AssertionFailure() << "the cursor is off the quote line";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult quote_screen(Harness& h) {
    return quote_screen(h.screen(), h);
}

// A session of keys, the screen checked before each: the editing screen
// before keys the main loop reads; the quote window, or nothing (a help
// screen, a notice), before keys a command waits for inside it.
enum class Shows { editing, quotes, other };
struct Step {
    std::string keys;
    Shows before = Shows::editing;
};

void run_steps(Harness& h, const std::vector<Step>& steps) {
    std::deque<Step> inside;  // keys for the waits inside one command
    h.waiter.before_wait = [&] {
        if (inside.empty()) return;
        const Step step = inside.front();
        inside.pop_front();
        SCOPED_TRACE("inside, before " + ::testing::PrintToString(step.keys));
        if (step.before == Shows::quotes) {
            EXPECT_TRUE(quote_screen(h));
        }
        h.line.type(step.keys);
    };
    for (size_t i = 0; i < steps.size();) {
        const Step& step = steps[i];
        SCOPED_TRACE("before step " + std::to_string(i) + ": " +
                     ::testing::PrintToString(step.keys));
        EXPECT_TRUE(screen_matches(h.screen(), h));
        for (++i; i < steps.size() && steps[i].before != Shows::editing; ++i)
            inside.push_back(steps[i]);
        h.press(step.keys);
        EXPECT_TRUE(inside.empty()) << "a command did not wait for its keys";
        inside.clear();
    }
}

TEST(Heights, RowOneStaysAndEveryRowShowsItsLine) {
    for (const int rows : {24, 25, 50}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        Harness h(Start::call()
                      .rows(rows)
                      .msgtmp(numbered_quotes(rows * 3))
                      .file("VORLHELP.TXT", "The help.\r\nAnother line.\r\n"));
        EXPECT_EQ(h.term.rows(), rows);
        std::vector<Step> steps;
        // Typing past the last row: every Enter there scrolls one line in.
        for (int i = 0; i < rows + 10; ++i) {
            steps.push_back({"line " + std::to_string(i)});
            steps.push_back({"\r"});
        }
        for (const char* keys : {"\x12", "\x12", "\x03", "\x11R",
                                 "\x11"
                                 "C",
                                 "\x05", "\x18", "\x18"})
            steps.push_back({keys});
        // The quote window: its one-line scroll at the last row, a page, a mark.
        steps.push_back({"\x0bQ"});
        steps.push_back({" ", Shows::other});  // the window's greeting
        for (int i = 0; i < rows + 3; ++i) steps.push_back({"\x18", Shows::quotes});
        steps.push_back({"\r", Shows::quotes});
        steps.push_back({"\x03", Shows::quotes});
        steps.push_back({"\x12", Shows::quotes});
        steps.push_back({"\x11", Shows::quotes});
        // The help screen, and back.
        steps.push_back({"\x0b?"});
        steps.push_back({" ", Shows::other});
        steps.push_back({"\x11R"});
        run_steps(h, steps);
        EXPECT_TRUE(screen_matches(h.screen(), h));
        EXPECT_EQ(h.ws.line_count(), rows + 12);  // the typed lines, one quote, the last empty
        EXPECT_EQ(check_message_rules(h.ws), nullptr);
    }
}

TEST(Heights, AChangeOfHeightDrawsTheScreenAgainWithTheCursorLineInIt) {
    Harness h(Start::call().rows(24));
    for (int i = 0; i < 40; ++i) h.press("line " + std::to_string(i) + "\r");
    ASSERT_TRUE(screen_matches(h.screen(), h));
    struct Change {
        int rows;
        int shown;  // the height the screen takes
    };
    for (const Change c : {Change{50, 50}, Change{20, 20}, Change{24, 24}, Change{3, 16},
                           Change{1000, 200}, Change{0, 25}}) {
        SCOPED_TRACE(c.rows);
        h.line.rows = c.rows;
        const size_t mark = h.output().size();
        h.press("x");  // the key's wait takes the new height first
        EXPECT_EQ(h.term.rows(), c.shown);
        EXPECT_EQ(h.line.drawn_rows, c.shown);
        EXPECT_EQ(check_message_rules(h.ws), nullptr);
        // What was sent after the change draws the whole screen by itself.
        Screen redrawn(Screen::Clears::bbs, c.shown);
        redrawn.feed(h.output().substr(mark));
        EXPECT_EQ(redrawn.row(1), "Insert : On");
        const EditorState& e = h.ws.editor;
        EXPECT_EQ(redrawn.row(e.current_line - e.window_top + 2), h.text(e.current_line));
        EXPECT_EQ(redrawn.cursor_row(), e.current_line - e.window_top + 2);
    }
    EXPECT_EQ(h.text(40), "xxxxxx");  // nothing typed was lost
}

TEST(Heights, WhereTheHeightComesFrom) {
    struct Case {
        const char* name;
        int setting;  // VORLAN_ROWS
        int line;     // what the line tells (telnet, the tty's window)
        int console;  // what the local console tells
        Mode mode;
        int rows;
    };
    const Case cases[] = {
        {"nothing known", 0, 0, 0, Mode::remote, 25},
        {"the line", 0, 40, 0, Mode::remote, 40},
        {"the setting before the line", 30, 40, 0, Mode::remote, 30},
        {"the console is not the caller's", 0, 0, 60, Mode::remote, 25},
        {"local mode: the console", 0, 40, 60, Mode::local, 60},
        {"local mode: the setting first", 24, 0, 60, Mode::local, 24},
        {"too few", 0, 10, 0, Mode::remote, 16},
        {"too many", 0, 999, 0, Mode::remote, 200},
        {"the setting too", 5000, 0, 0, Mode::remote, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam::Settings settings;
        settings.rows = c.setting;
        Harness h(Start::call().mode(c.mode).with(settings));
        h.line.rows = c.line;
        h.console.rows = c.console;
        h.press("a");
        EXPECT_EQ(h.term.rows(), c.rows);
    }
}

// A caller whose terminal is taller than the rows drawn (Magicka's 24-row
// pty for a 50-row caller): a line feed at the last row drawn would move
// the cursor below it instead of scrolling, so every one-line scroll
// (Enter, a wrap, Down, Ctrl-F, Down in the quote window) is a repaint
// unless the height is the terminal's own report or the line keeps a
// scrolling region. On the 50-row terminal rows 1 to 24 show the editing
// screen after each, and the rows below stay blank.
TEST(Heights, ATerminalTallerThanTheRowsDrawnSeesEveryScroll) {
    struct Case {
        const char* name;
        int setting;    // VORLAN_ROWS
        int line;       // the line's height
        bool reported;  // ... is the caller's own report
        bool region;    // the line keeps a scrolling region
        int terminal;   // the caller's terminal's rows
        bool line_feeds;
    };
    const Case cases[] = {
        {"the host's pty", 0, 24, false, false, 50, false},
        {"a setting", 24, 0, false, false, 50, false},
        {"a setting over the caller's report", 24, 50, true, false, 50, false},
        {"the caller's own report", 0, 24, true, false, 24, true},
        {"the host's pty, a region kept", 0, 24, false, true, 24, true},
    };
    const std::string words = "word word word word word word word word word word word word ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam::Settings settings;
        settings.rows = c.setting;
        Harness h(Start::call().with(settings).msgtmp(numbered_quotes(60)));
        h.line.rows = c.line;
        h.line.rows_reported = c.reported;
        h.line.scroll_region = c.region;
        h.press("\x01");  // a key wait takes the height
        ASSERT_EQ(h.term.rows(), 24);
        EXPECT_EQ(h.term.last_row_scrolls(), c.line_feeds);
        EXPECT_EQ(h.line.told_scrolls, c.line_feeds ? 1 : 0);
        Screen terminal(Screen::Clears::bbs, c.terminal);
        terminal.feed(h.output());
        h.take();
        const auto shows_the_editor = [&](const char* after) {
            SCOPED_TRACE(after);
            terminal.feed(h.take());
            EXPECT_TRUE(screen_matches(terminal, h));
            for (int r = 25; r <= c.terminal; ++r) EXPECT_EQ(terminal.row(r), "") << "row " << r;
        };
        for (int i = 0; i < 30; ++i) h.press("line " + std::to_string(i) + "\r");
        shows_the_editor("Enter at the last row");
        h.press(words + words);
        shows_the_editor("a wrap at the last row");
        h.press("\x11R" + std::string(30, '\x18'));
        shows_the_editor("Down at the last row");
        h.press("\x11R\x11X" + std::string(8, '\x06'));
        shows_the_editor("Ctrl-F at the end of the last row");
        h.press("\x0bQ " + std::string(30, '\x18'));
        terminal.feed(h.take());
        EXPECT_TRUE(quote_screen(terminal, h)) << "Down at the quote window's last row";
        const bool line_fed = h.output().find("\x1b[24;1H\n") != std::string::npos;
        EXPECT_EQ(line_fed, c.line_feeds);
    }
}

// At 25 rows, or with nothing known, the stream is byte for byte the one of
// a screen of fixed height.
TEST(Heights, TwentyFiveRowsToldIsTheStreamOfNoneTold) {
    const std::string keys = std::string(200, 'w') +
                             "\r\x12\x03\x11R\x11"
                             "C" +
                             "\x0b?x";
    Harness told(Start::call().rows(25).file("VORLHELP.TXT", "help\r\n"));
    Harness none(Start::call().file("VORLHELP.TXT", "help\r\n"));
    told.press(keys);
    none.press(keys);
    EXPECT_EQ(told.output(), none.output());
}

// The keys a caller's terminal has that only the local keyboard has in the
// editor's vocabulary come from a key option as NUL and the scan code, and
// act as the local keys do: in the main loop, in a field, in the quote window.
TEST(KeyPairs, ACallersHomeAndEndActAsTheLocalKeys) {
    Harness h(Start::call().msgtmp(numbered_quotes(40)));
    h.line.pairs = true;
    h.press("hello world");
    h.press(std::string("\0\x47", 2));  // Home
    EXPECT_EQ(h.ws.editor.current_column, 0);
    h.press(std::string("\0\x4f", 2));  // End
    EXPECT_EQ(h.ws.editor.current_column, 11);
    for (int i = 0; i < 30; ++i) h.press("\r");
    h.press(std::string("\0\x84", 2));  // Ctrl-PgUp: top of message
    EXPECT_EQ(h.ws.editor.window_top, 0);
    EXPECT_EQ(h.ws.editor.current_line, 0);
    // A caller's own NUL (no option's pair) is dropped, as before.
    Harness plain(Start::call());
    plain.press(std::string("a\0b", 3));
    EXPECT_EQ(plain.texts(), (std::vector<std::string>{"ab"}));
    // In the quote window a pair that is no key of it rings the bell.
    h.take();
    EXPECT_EQ(h.press("\x0bQ " + std::string("\0\x47", 2)), -1);
    EXPECT_EQ(h.take().back(), '\a');
}

}  // namespace
}  // namespace vorlan::test

// The screen follows the caller's height: row 1 the status line, rows 2 to
// the last the window, at 24, 25 and 50 rows alike, through paging, the
// one-line scroll at the last row, the quote window and the help screen; a
// change of height during the call draws the screen again: whatever shows
// (the quote window, a notice, each help page) at once, the screens under it
// when they come back. Where the height comes from, and how far it is
// trusted. A caller's keys that only the local keyboard knows, as key pairs
// from the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit_case.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

// Every window row its quote line, the cursor on the current one; row 1
// the indicator unless told otherwise.
::testing::AssertionResult quote_screen(const Harness& h, const Screen& screen,
                                        const char* row_one = "Insert : ") {
    const QuoteView& v = h.quotes.view;
    if (screen.row(1).rfind(row_one, 0) != 0)
        return ::testing::AssertionFailure() << "row 1: " << screen.row(1) << "\n" << screen.dump();
    // The rows drawn: a taller terminal may show more below them.
    for (int r = 2; r <= std::min(screen.rows(), static_cast<int>(h.term.rows())); ++r) {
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
            EXPECT_TRUE(quote_screen(h, h.screen()));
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

// The caller's terminal changes its height during a key wait: what it shows
// from then on is what the editor sent since, on a screen of the new height.
class Resizes {
  public:
    explicit Resizes(Harness& h) : h_(h) {
        h.waiter.before_wait = [this] {
            if (waits_.empty()) return;
            const std::function<void()> step = waits_.front();
            waits_.pop_front();
            step();
        };
    }
    // What the next key waits inside a command do, one each.
    void at_waits(std::vector<std::function<void()>> steps) {
        waits_.assign(steps.begin(), steps.end());
    }
    bool all_waited() const { return waits_.empty(); }
    void to(int rows) {
        h_.line.rows = rows;
        rows_ = rows;
        mark_ = h_.output().size();
    }
    std::unique_ptr<Screen> screen() const {
        auto screen = std::make_unique<Screen>(Screen::Clears::bbs, rows_);
        screen->feed(h_.output().substr(mark_));
        return screen;
    }

  private:
    Harness& h_;
    std::deque<std::function<void()>> waits_;
    int rows_ = 25;
    size_t mark_ = 0;
};

// A help page alone on the screen: its text, then the prompt; nothing of
// the editing screen or the quote window.
::testing::AssertionResult help_page(const Screen& screen, const std::string& text) {
    if (screen.row(1) != text || screen.row(2) != "" ||
        screen.row(3) != "Press any key to return ...")
        return ::testing::AssertionFailure() << screen.dump();
    for (int r = 4; r <= screen.rows(); ++r) {
        if (!screen.row(r).empty()) return ::testing::AssertionFailure() << screen.dump();
    }
    return ::testing::AssertionSuccess();
}

// The quote window, a notice over it and the screen under it follow a
// shrink and a grow: the one on top is drawn again for the new height, the
// editing screen when it comes back, and the keys act as they always do.
TEST(Heights, TheQuoteWindowFollowsAChangeOfHeight) {
    Harness h(Start::call()
                  .msgtmp(numbered_quotes(60))
                  .message(numbered_lines(40))
                  .at({.line = 39, .column = 2, .top = 16}));
    Resizes height(h);
    const char* const greeting = "Press CTRL-K ? for Help. Press a key ...";
    const char* const marked = "That Quote is already marked for retrieval.  Press a key ...";
    height.at_waits({
        [&] { height.to(20); },  // the window's greeting, over the editing screen
        [&] {
            const auto screen = height.screen();
            EXPECT_EQ(screen->row(1), greeting);
            for (int r = 2; r <= 20; ++r)
                EXPECT_EQ(screen->row(r), h.text(static_cast<int16_t>(21 + r - 2)));
            h.line.type(" ");
        },
        [&] { height.to(18); },
        [&] {
            EXPECT_TRUE(quote_screen(h, *height.screen()));
            h.line.type("\x18\x18");
        },
        [&] {
            EXPECT_EQ(h.quotes.view.quote_cursor, 2);
            height.to(40);
        },
        [&] {
            EXPECT_TRUE(quote_screen(h, *height.screen()));
            h.line.type(std::string(38, '\x18') + "\r\r");  // the last row's scroll, a mark twice
        },
        [&] { height.to(16); },  // "already marked", over the quote window
        [&] {
            const auto screen = height.screen();
            EXPECT_EQ(screen->row(1), marked);
            EXPECT_EQ(h.quotes.view.quote_cursor, 40);
            EXPECT_EQ(screen->row(16), shown_text("\xfbuote 40"));
            h.line.type(" \x05");  // the notice's key, then a move that puts the cursor back
        },
        [&] {
            EXPECT_TRUE(quote_screen(h, *height.screen()));
            h.line.type("\x11");
        },
    });
    h.press("\x0bQ");
    EXPECT_TRUE(height.all_waited());
    EXPECT_EQ(check_message_rules(h.ws), nullptr);
    EXPECT_EQ(h.text(40), "quote 40");
    EXPECT_TRUE(screen_matches(*height.screen(), h));
    h.press("z");
    EXPECT_EQ(h.text(39), "lizne 39");
    EXPECT_TRUE(screen_matches(*height.screen(), h));

    // A reply with no lines to quote: an empty window, at any height.
    Harness empty(Start::call().msgtmp(""));
    Resizes empty_height(empty);
    empty_height.at_waits({
        [&] { empty.line.type(" "); },
        [&] { empty_height.to(30); },
        [&] {
            EXPECT_TRUE(quote_screen(empty, *empty_height.screen()));
            empty.line.type("\x11");
        },
    });
    empty.press("\x0bQ");
    EXPECT_TRUE(empty_height.all_waited());
    EXPECT_TRUE(screen_matches(*empty_height.screen(), empty));
}

// Each page of the help stays on the screen through a change of height,
// and the one key it waits for leaves it; the editing screen and the quote
// window come back for the new height.
TEST(Heights, EachHelpPageFollowsAChangeOfHeight) {
    seam::Settings extended;
    extended.keys = seam::Settings::Keys::extended;
    Harness h(Start::call()
                  .with(extended)
                  .msgtmp(numbered_quotes(60))
                  .file("VORLHELP.TXT", "Page one.\r\n")
                  .file("XVORLHLP.TXT", "Page two.\r\n")
                  .file("QVORLHLP.TXT", "The quote window's help.\r\n")
                  .message(numbered_lines(40))
                  .at({.line = 39, .column = 2, .top = 16}));
    Resizes height(h);
    height.at_waits({
        [&] { height.to(20); },
        [&] {
            EXPECT_TRUE(help_page(*height.screen(), "Page one."));
            h.line.type(" ");
        },
        [&] { height.to(40); },
        [&] {
            EXPECT_TRUE(help_page(*height.screen(), "Page two."));
            h.line.type(" ");
        },
    });
    h.press("\x0b?");
    EXPECT_TRUE(height.all_waited());
    EXPECT_TRUE(screen_matches(*height.screen(), h));
    h.press("z");
    EXPECT_EQ(h.text(39), "lizne 39");

    height.at_waits({
        [&] { h.line.type(" " + std::string(30, '\x18') + "?"); },  // the greeting, then help
        [&] { height.to(18); },
        [&] {
            EXPECT_TRUE(help_page(*height.screen(), "The quote window's help."));
            h.line.type(" ");
        },
        [&] {
            EXPECT_EQ(h.quotes.view.quote_cursor, 30);
            EXPECT_TRUE(quote_screen(h, *height.screen(), "The quote window's help."));
            h.line.type("\r\x11");
        },
    });
    h.press("\x0bQ");
    EXPECT_TRUE(height.all_waited());
    EXPECT_EQ(check_message_rules(h.ws), nullptr);
    EXPECT_EQ(h.text(40), "quote 30");
    EXPECT_TRUE(screen_matches(*height.screen(), h));
}

TEST(Heights, WhereTheHeightComesFrom) {
    struct Case {
        const char* name;
        int setting;  // VORLAN_ROWS
        int host;     // VORLAN_HOST_ROWS
        int line;     // what the line tells (telnet, the tty's window)
        int console;  // what the local console tells
        Mode mode;
        int rows;
    };
    const Case cases[] = {
        {"nothing known", 0, 0, 0, 0, Mode::remote, 25},
        {"the line", 0, 0, 40, 0, Mode::remote, 40},
        {"the setting before the line", 30, 0, 40, 0, Mode::remote, 30},
        {"the console is not the caller's", 0, 0, 0, 60, Mode::remote, 25},
        {"local mode: the console", 0, 0, 40, 60, Mode::local, 60},
        {"local mode: the setting first", 24, 0, 0, 60, Mode::local, 24},
        {"too few", 0, 0, 10, 0, Mode::remote, 16},
        {"too many", 0, 0, 999, 0, Mode::remote, 200},
        {"the setting too", 5000, 0, 0, 0, Mode::remote, 200},
        // The host's height stands in only where the caller's own report
        // is missing; the sysop's setting wins over both.
        {"the host's where the line tells none", 0, 24, 0, 0, Mode::remote, 24},
        {"the line's report before the host's", 0, 24, 50, 0, Mode::remote, 50},
        {"the setting before the host's", 30, 24, 50, 0, Mode::remote, 30},
        {"local mode: the console before the host's", 0, 24, 0, 60, Mode::local, 60},
        {"local mode: the host's where the console tells none", 0, 40, 0, 0, Mode::local, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam::Settings settings;
        settings.rows = c.setting;
        settings.host_rows = c.host;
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
        int host;       // VORLAN_HOST_ROWS
        int line;       // the line's height
        bool reported;  // ... is the caller's own report
        bool region;    // the line keeps a scrolling region
        int terminal;   // the caller's terminal's rows
        int drawn;      // the rows the editor draws
        bool line_feeds;
    };
    const Case cases[] = {
        {"the host's pty", 0, 0, 24, false, false, 50, 24, false},
        {"a setting", 24, 0, 0, false, false, 50, 24, false},
        {"a setting over the caller's report", 24, 0, 50, true, false, 50, 24, false},
        {"the host's word", 0, 24, 0, false, false, 50, 24, false},
        {"the host's word of 25", 0, 25, 0, false, false, 50, 25, false},
        {"a setting of 25", 25, 0, 0, false, false, 50, 25, false},
        {"the caller's own report", 0, 0, 24, true, false, 24, 24, true},
        {"the host's pty, a region kept", 0, 0, 24, false, true, 24, 24, true},
        // The editor's own screen: its scroll stays as it always was.
        {"a pty of 25 rows, nothing set", 0, 0, 25, false, false, 25, 25, true},
        {"nothing told", 0, 0, 0, false, false, 25, 25, true},
    };
    const std::string words = "word word word word word word word word word word word word ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam::Settings settings;
        settings.rows = c.setting;
        settings.host_rows = c.host;
        Harness h(Start::call().with(settings).msgtmp(numbered_quotes(60)));
        h.line.rows = c.line;
        h.line.rows_reported = c.reported;
        h.line.scroll_region = c.region;
        h.press("\x01");  // a key wait takes the height
        const int drawn = c.drawn;
        ASSERT_EQ(h.term.rows(), drawn);
        EXPECT_EQ(h.term.last_row_scrolls(), c.line_feeds);
        EXPECT_EQ(h.line.told_scrolls, c.line_feeds ? 1 : 0);
        Screen terminal(Screen::Clears::bbs, c.terminal);
        terminal.feed(h.output());
        h.take();
        const auto shows_the_editor = [&](const char* after) {
            SCOPED_TRACE(after);
            terminal.feed(h.take());
            EXPECT_TRUE(screen_matches(terminal, h));
            for (int r = drawn + 1; r <= c.terminal; ++r)
                EXPECT_EQ(terminal.row(r), "") << "row " << r;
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
        EXPECT_TRUE(quote_screen(h, terminal)) << "Down at the quote window's last row";
        const std::string last_row = "\x1b[" + std::to_string(drawn) + ";1H\n";
        const bool line_fed = h.output().find(last_row) != std::string::npos;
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

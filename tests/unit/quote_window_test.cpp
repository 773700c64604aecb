// Ctrl-K Q: the quote window's bytes and rendered screen, its keys, marks,
// notices and help, and the insertion of the marked lines.
#include <gtest/gtest.h>

#include <set>

#include "files/message_file.hpp"
#include "harness.hpp"
#include "quotes/quote_window.hpp"
#include "streams.hpp"

namespace vorlan::test {
namespace {

// This is a plain pointer, so a string literal can't be added to it directly: the tests write OPEN
// + a std::string, or std::string(OPEN) + "\r" when the next part is a literal.
constexpr const char* OPEN = "\x0bQx";  // Ctrl-K Q, and a key for the help notice
constexpr const char* HELP_NOTICE = "Press CTRL-K ? for Help. Press a key ...";
// Screen reports the digit after the 3 of the colour code: ESC [36m gives 6 and ESC [33m gives 3.
constexpr int CYAN = 6;
constexpr int YELLOW = 3;

// An n of 0 or less gives an empty string, so a case can ask for no keys at all.
std::string repeat(const std::string& keys, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += keys;
    return out;
}
// These are std::string and not char pointers so that they can start a + chain with literals, as
// in DOWN + "\r" + UP. In the editor DOWN moves to the next message line, and in the quote window
// to the next quote.
const std::string DOWN = "\x18";
const std::string UP = "\x05";

// One quote row as draw_quotes sends it.
std::string quote_row(int row, const std::string& text, bool marked) {
    // Rows count from 1, and row 1 belongs to the insert indicator, so quote i of a page goes to
    // row i + 2.
    const std::string at = "\x1b[" + std::to_string(row) + ";1H";
    if (!marked) return at + text + "\x1b[K";
    // The mark replaces the first character and doesn't push the text right: the full text goes
    // out in yellow, the cursor returns to column 1, and 0xFB is written over it. Cyan comes last,
    // so that the unmarked rows that follow need no colour code of their own.
    return "\x1b[33m" + at + text + "\x1b[K" + at + "\xFB\x1b[36m";
}

// The whole window from quote `top` (lines "quote N"), count of them shown.
std::string window_bytes(int top, int count, int cursor_row, const std::set<int>& marked = {}) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += quote_row(i + 2, "quote " + std::to_string(top + i), marked.count(top + i) > 0);
    }
    // Rows below the last quote are cleared one by one. With count 5 these are rows 7 to 25; with
    // count 24 the loop starts at 26 and sends nothing.
    for (int row = count + 2; row <= 25; ++row) out += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
    return out + "\x1b[" + std::to_string(cursor_row) + ";1H";
}

// The bytes that `key` sends after `before` (the script then runs out).
std::string stream_of(const Start& start, const std::string& before, const std::string& key) {
    // Two fresh runs with the same start differ only in the last key, so cutting the first run's
    // length off the second leaves what that key sent. This needs output that depends on nothing
    // but the start and the keys. A key that sends nothing gives an empty string.
    Harness first(start);
    first.press(before);
    Harness second(start);
    second.press(before + key);
    return second.output().substr(first.output().size());
}

TEST(QuoteWindow, NotAReplyOnlyShowsTheNotice) {
    // Without msgtmp there is no reply to quote from. The k ends the notice, and no help notice
    // and no window follow; a window would be waiting for a key, and press would return -1 instead
    // of KEEP_EDITING.
    Harness r(Start::call().message({"my text"}));
    EXPECT_EQ(r.press("\x0bQk"), KEEP_EDITING);
    EXPECT_EQ(r.take(),
              notice_bytes("This is Not a Reply ... No Quotes to Retrieve.  Press a key ..."));
    EXPECT_EQ(r.texts(), std::vector<std::string>{"my text"});
    EXPECT_EQ(r.screen().row(2), "my text");
}

TEST(QuoteWindow, OpensOnTheFirstQuoteLine) {
    Harness r(Start::call().msgtmp(numbered_quotes(5)).message({"my text"}));
    r.press(OPEN);
    EXPECT_EQ(r.take(), notice_bytes(HELP_NOTICE) + window_bytes(0, 5, 2));
    // The screen is built from everything sent since start-up, so it's complete even though take()
    // has already handed out the window's bytes.
    Screen& screen = r.screen();
    EXPECT_EQ(screen.row(1), "Insert : On");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(screen.row(i + 2), "quote " + std::to_string(i));
    for (int row = 7; row <= 25; ++row) EXPECT_EQ(screen.row(row), "") << row;
    // The unmarked rows carry no colour code in window_bytes, so this shows that cyan was already
    // in force when the window was drawn.
    EXPECT_EQ(screen.cell(1, 2).foreground, CYAN);
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 1);
}

// Cases give the state after all the keys, with the cursor's row counted on the screen: the
// current quote is top + cursor_row - 2.
struct MoveCase {
    const char* name;
    std::string keys;
    int top;    // quote on row 2
    int shown;  // rows with a quote line
    int cursor_row;
};

// A page is the 24 rows from 2 to 25. PgDn moves top from 0 to 23, the last line shown, which
// leaves 30 - 23 = 7 quotes on rows 2 to 8; a cursor on row 12 is therefore lowered to 8. Of 24
// Downs, 23 reach row 25 and the last one scrolls. Of 40 Downs, 23 move the cursor, 6 scroll to
// quote 29 and 11 do nothing.
TEST(QuoteWindow, MovesAndPagesThrough30Lines) {
    const MoveCase cases[] = {
        {"opened", "", 0, 24, 2},
        {"PgDn: the last line shown becomes the first", "\x03", 23, 7, 2},
        {"PgDn twice: the second does nothing", "\x03\x03", 23, 7, 2},
        {"PgDn, PgUp", "\x03\x12", 0, 24, 2},
        {"PgDn keeps the cursor's row", repeat(DOWN, 2) + "\x03", 23, 7, 4},
        {"PgDn lowers the cursor to the last line", repeat(DOWN, 10) + "\x03", 23, 7, 8},
        {"Up on the first line does nothing", UP, 0, 24, 2},
        {"ANSI down and up", "\x1b[B\x1b[B\x1b[A", 0, 24, 3},
        {"Down on row 25 scrolls by one", repeat(DOWN, 24), 1, 24, 25},
        {"Up on row 2 scrolls back", repeat(DOWN, 24) + repeat(UP, 24), 0, 24, 2},
        {"Down on the last line does nothing", repeat(DOWN, 40), 6, 24, 25},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness r(Start::call().msgtmp(numbered_quotes(30)));
        r.press(OPEN + c.keys);
        Screen& screen = r.screen();
        for (int i = 0; i < c.shown; ++i)
            EXPECT_EQ(screen.row(i + 2), "quote " + std::to_string(c.top + i));
        // The rows under a short page must be blank, or quotes from the page before would seem to
        // belong to it.
        for (int row = c.shown + 2; row <= 25; ++row) EXPECT_EQ(screen.row(row), "") << row;
        EXPECT_EQ(screen.cursor_row(), c.cursor_row);
        EXPECT_EQ(screen.cursor_column(), 1);
        // Running into either end of the quotes is silent; the bell is for keys that the window
        // doesn't know.
        EXPECT_EQ(r.output().find('\a'), std::string::npos);
    }
}

// The keys in before bring the window to the state wanted, and only the output of key is compared
// with bytes.
struct KeyCase {
    const char* name;
    std::string before;
    std::string key;
    std::string bytes;
};

TEST(QuoteWindow, KeysThatDoNothingOrRingTheBell) {
    // A hex escape in C++ takes in every hex digit after it, so "\x0b" and "a" stand as two
    // literals: joined, the a would become part of the number. For the last line, PgDn puts quote
    // 23 on row 2 and six Downs reach quote 29. After Ctrl-K the next key is used up as its second
    // half, so the Ctrl-Q there neither leaves the window nor rings.
    const KeyCase cases[] = {
        {"Up on the first line", "", UP, ""},
        {"Down on the last line", "\x03" + repeat(DOWN, 6), DOWN, ""},
        {"PgUp at the top", "", "\x12", ""},
        {"PgDn with the last line shown", "\x03", "\x03", ""},
        {"Down within the window", "", DOWN, "\x1b[3;1H"},
        {"Ctrl-K then a letter: dropped silently", "",
         "\x0b"
         "a",
         ""},
        {"ESC [ C", "", "\x1b[C", "\a"},
        {"ESC [ D", "", "\x1b[D", "\a"},
        {"ESC and not [", "",
         "\x1b"
         "x",
         "\a"},
        {"ESC [ and not a cursor letter", "", "\x1b[Z", "\a"},
        {"Ctrl-A", "", "\x01", "\a"},
        {"a letter", "", "a", "\a"},
        {"Ctrl-K alone is not Ctrl-Q", "", "\x0b\x11", ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stream_of(Start::call().msgtmp(numbered_quotes(30)), OPEN + c.before, c.key),
                  c.bytes);
    }
}

TEST(QuoteWindow, LocalKeysHaveTheirOwnMap) {
    struct LocalCase {
        uint8_t scan_code;
        int cursor_row;  // after the key
        int top;
        bool bell;
    };
    // Each key is pressed on the opening page, with the cursor on row 2. Keys that ring must also
    // leave top and cursor as they were.
    const LocalCase cases[] = {
        {0x50, 3, 0, false},   // Down
        {0x51, 2, 23, false},  // PgDn
        {0x47, 2, 0, true},    // Home: not an editor key here
        {0x4D, 2, 0, true},    // Right
        {0x53, 2, 0, true},    // Del
    };
    for (const LocalCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.scan_code));
        Harness r(Start::call().mode(Mode::local).msgtmp(numbered_quotes(30)));
        r.console.type(OPEN);
        r.console.press_extended(c.scan_code);
        // The keys are already queued at the console, so press gets none for the line. It returns
        // -1 because the window is still open and waits for another key.
        EXPECT_EQ(r.press(""), -1);
        Screen& screen = r.screen();
        EXPECT_EQ(screen.row(2), "quote " + std::to_string(c.top));
        EXPECT_EQ(screen.cursor_row(), c.cursor_row);
        EXPECT_EQ(r.output().find('\a') != std::string::npos, c.bell);
    }
    // Up and PgUp back from the second page.
    Harness r(Start::call().mode(Mode::local).msgtmp(numbered_quotes(30)));
    r.console.type(OPEN);
    // PgDn, Down, Up, Up, PgUp: quote 23 on row 2, cursor to row 3, back to row 2, then a scroll
    // that puts quote 22 on top. Fewer than a page of quotes lie above it, so PgUp stops at quote
    // 0.
    for (uint8_t scan : std::initializer_list<uint8_t>{0x51, 0x50, 0x48, 0x48, 0x49})
        r.console.press_extended(scan);
    r.press("");
    EXPECT_EQ(r.screen().row(2), "quote 0");
    EXPECT_EQ(r.screen().cursor_row(), 2);  // Up above quote 23 scrolled; PgUp to the first page
}

TEST(QuoteWindow, LineScrolledInComesWithoutItsMark) {
    // Quote 24 is marked from the second page, then comes in at the bottom.
    std::string file = numbered_quotes(24) + "esc \x1b[2J 24\r\n" +
                       numbered_quotes(30).substr(numbered_quotes(25).size());
    const std::string to_bottom = "\x03" + DOWN + "\r" + "\x12" + repeat(DOWN, 22);
    // The line feed on row 25 scrolls the whole terminal, row 1 included. The indicator therefore
    // has to be sent again, and after it the cursor must go back to row 25.
    EXPECT_EQ(stream_of(Start::call().msgtmp(file), OPEN + to_bottom, DOWN),
              "\x1b[25;1H\nesc \xFE[2J 24\x1b[K" + status_bytes() + "\x1b[25;1H");

    Harness r(Start::call().msgtmp(file));
    r.press(OPEN + to_bottom + DOWN);
    Screen& screen = r.screen();
    EXPECT_EQ(screen.row(1), "Insert : On");  // written again after the scroll
    EXPECT_EQ(screen.row(2), "quote 1");
    EXPECT_EQ(screen.row(25), "esc \xFE[2J 24");
    EXPECT_EQ(screen.cell(1, 25).ch, static_cast<unsigned>('e'));
    EXPECT_EQ(screen.cell(1, 25).foreground, CYAN);
    EXPECT_EQ(screen.cursor_row(), 25);

    // The next repaint shows the mark again: PgDn puts quote 24 on row 2.
    Harness later(Start::call().msgtmp(file));
    // Quote 24 is now the last line shown, so PgDn makes it the first. The mark itself was never
    // lost, only left out when the line scrolled in.
    later.press(OPEN + to_bottom + DOWN + "\x03");
    Screen& repainted = later.screen();
    EXPECT_EQ(repainted.cell(1, 2).ch, 0xFBu);
    EXPECT_EQ(repainted.cell(1, 2).foreground, YELLOW);
    EXPECT_EQ(repainted.cell(2, 2).foreground, YELLOW);
    // Quote 25 is unmarked; yellow here would mean that the colour wasn't set back after the
    // marked row.
    EXPECT_EQ(repainted.cell(1, 3).foreground, CYAN);
}

TEST(QuoteWindow, RepaintSendsColoursOnlyAroundMarkedLines) {
    // Mark quotes 1 and 2, page down and back up: the repaint of PgUp.
    const std::string before = DOWN + "\r" + DOWN + "\r" + "\x03";
    // Two Downs left the cursor on row 4, and both page keys keep that row. Quotes 1 and 2 are on
    // rows 3 and 4, and no other row may carry a colour code.
    EXPECT_EQ(stream_of(Start::call().msgtmp(numbered_quotes(30)), OPEN + before, "\x12"),
              window_bytes(0, 24, 4, {1, 2}));
}

TEST(QuoteWindow, MarkAndUnmark) {
    const Start start = Start::call().msgtmp("tab\there\r\nplain\r\n");
    // Enter sends the colour after the cursor move and has no erase, unlike a row in a repaint, so
    // quote_row can't supply these bytes. The tab goes out as 0xFE, which keeps one character to a
    // column.
    EXPECT_EQ(stream_of(start, OPEN, "\r"),
              "\x1b[2;1H\x1b[33mtab\xFEhere\x1b[2;1H\xFB\x1b[36m\x1b[2;1H");
    // The text is sent whole because the mark had replaced its first character. Cyan is already in
    // force, so no colour code is needed.
    EXPECT_EQ(stream_of(start, std::string(OPEN) + "\r", "\x15"),
              "\x1b[2;1Htab\xFEhere\x1b[K\x1b[2;1H");

    Harness r(start);
    r.press(std::string(OPEN) + "\r");
    Screen& marked = r.screen();
    EXPECT_EQ(marked.cell(1, 2).ch, 0xFBu);
    EXPECT_EQ(marked.row(2),
              "\xFB"
              "ab\xFEhere");
    EXPECT_EQ(marked.cell(1, 2).foreground, YELLOW);
    EXPECT_EQ(marked.cell(5, 2).foreground, YELLOW);
    EXPECT_EQ(marked.cell(1, 3).foreground, CYAN);
    EXPECT_EQ(marked.cursor_row(), 2);

    Harness again(start);
    again.press(std::string(OPEN) + "\r\x15");
    Screen& unmarked = again.screen();
    EXPECT_EQ(unmarked.row(2), "tab\xFEhere");
    EXPECT_EQ(unmarked.cell(1, 2).foreground, CYAN);
    EXPECT_EQ(again.quotes.marks.marked_count, 0);
}

// An empty quote has no text to write over the 0xFB in column 1. Only the erase to the end of the
// row removes it.
TEST(QuoteWindow, UnmarkingAnEmptyLineClearsTheMark) {
    const std::string file = "\r\nsecond\r\n";
    Harness marked(Start::call().msgtmp(file));
    marked.press(std::string(OPEN) + "\r");
    EXPECT_EQ(marked.screen().cell(1, 2).ch, 0xFBu);
    Harness unmarked(Start::call().msgtmp(file));
    unmarked.press(std::string(OPEN) + "\r\x15");
    EXPECT_EQ(unmarked.screen().row(2), "");
    EXPECT_EQ(unmarked.screen().row(3), "second");
}

TEST(QuoteWindow, NoticesLeaveMarksAndRowsAsTheyWere) {
    struct NoticeCase {
        const char* name;
        std::string before;
        std::string key;
        const char* notice;
    };
    // Both cases reach the notice with exactly one mark set. In the second, quote 1 is marked and
    // Up returns to quote 0, which isn't.
    const NoticeCase cases[] = {
        {"Enter on a marked line", "\r", "\r",
         "That Quote is already marked for retrieval.  Press a key ..."},
        {"Ctrl-U on an unmarked line", DOWN + "\r" + UP, "\x15",
         "The current Quote is not marked.  Press a key ..."},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Start start = Start::call().msgtmp(numbered_quotes(5));
        // The notice ends with the key after it; row 1 is the indicator again.
        EXPECT_EQ(stream_of(start, OPEN + c.before, c.key + "k"), notice_bytes(c.notice));
        Harness r(start);
        r.press(OPEN + c.before + c.key + "k");
        EXPECT_EQ(r.quotes.marks.marked_count, 1);
        EXPECT_EQ(r.screen().row(1), "Insert : On");
    }
}

TEST(QuoteWindow, InsertsMarkedLinesInQuoteOrderBelowTheCurrentLine) {
    // The current line is "second"; marks on quotes 7, 2 and 5, in that order.
    const std::string marks =
        DOWN + OPEN + repeat(DOWN, 7) + "\r" + repeat(UP, 5) + "\r" + repeat(DOWN, 3) + "\r";
    Harness open(Start::call().msgtmp(numbered_quotes(10)).message({"first", "second", "third"}));
    // The first DOWN goes to the editor and makes "second" current; the rest are the window's.
    // Seven Downs reach quote 7, five Ups quote 2, three Downs quote 5. The result is -1 since
    // nothing has closed the window yet.
    EXPECT_EQ(open.press(marks), -1);
    Screen& window = open.screen();
    // Quotes 2, 5 and 7 are on rows 4, 7 and 9. Row 3 holds quote 1, which the cursor passed but
    // Enter did not mark.
    for (int row : {4, 7, 9}) EXPECT_EQ(window.cell(1, row).ch, 0xFBu) << row;
    EXPECT_EQ(window.cell(1, 3).ch, static_cast<unsigned>('q'));

    // Ctrl-Q leaves; the editor window and row 1 come back.
    Harness r(Start::call().msgtmp(numbered_quotes(10)).message({"first", "second", "third"}));
    EXPECT_EQ(r.press(marks + "\x11"), KEEP_EDITING);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"first", "second", "quote 2", "quote 5",
                                                   "quote 7", "third"}));
    EXPECT_EQ(r.ws.editor.current_line, 1);
    EXPECT_EQ(r.ws.editor.current_column, 0);
    EXPECT_EQ(r.ws.editor.window_top, 0);
    EXPECT_EQ(check_message_rules(r.ws), nullptr);
    Screen& editor = r.screen();
    EXPECT_EQ(editor.row(1), "Insert : On");
    const std::vector<std::string> rows = r.texts();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(editor.row(static_cast<int>(i) + 2), rows[i]);
    for (int row = 8; row <= 25; ++row) EXPECT_EQ(editor.row(row), "") << row;
    EXPECT_EQ(editor.cursor_row(), 3);
    EXPECT_EQ(editor.cursor_column(), 1);

    // A second visit starts at quote 0 with no marks; Ctrl-Q inserts nothing.
    r.take();
    EXPECT_EQ(r.press(OPEN + std::string("\x11")), KEEP_EDITING);
    // The 1 and 3 match the editor's cursor, column 1 of row 3, which is where the notice appears
    // from this time. Only the start of the output is compared, because the editor's own repaint
    // follows it.
    const std::string expected = notice_bytes(HELP_NOTICE, 1, 3) + window_bytes(0, 10, 2);
    EXPECT_EQ(r.take().substr(0, expected.size()), expected);
    EXPECT_EQ(r.texts().size(), 6u);
}

TEST(QuoteWindow, InsertingIntoAFullMessageKeepsWhatFits) {
    // One line short of the limit, so exactly one quote fits.
    std::vector<std::string> lines(MAX_LINES - 1, "line");
    Harness r(Start::call().msgtmp(numbered_quotes(5)).message(lines));
    // Two marks, then Ctrl-Q: the second is refused; a key clears the error.
    EXPECT_EQ(r.press(std::string(OPEN) + "\r" + DOWN + "\r" + "\x11" + "k"), KEEP_EDITING);
    EXPECT_EQ(r.ws.line_count(), MAX_LINES);
    EXPECT_STREQ(r.ws.line(1).text, "quote 0");
    EXPECT_STREQ(r.ws.line(2).text, "line");
    EXPECT_NE(r.output().find("\x1b[31mMessage too large.  You must save or abort.\a"),
              std::string::npos);
    EXPECT_EQ(check_message_rules(r.ws), nullptr);
    // The marks are gone even though one of the two quotes was refused, so a later visit doesn't
    // offer it again.
    EXPECT_EQ(r.quotes.marks.marked_count, 0);
}

// With the extended keys the lines that do not fit make one error, which
// says how many went in; the key after the one that ends it is the
// editor's again.
TEST(QuoteWindow, QuotesPastTheMessageLimitMakeOneError) {
    seam::Settings extended;
    extended.keys = seam::Settings::Keys::extended;
    const std::vector<std::string> lines(MAX_LINES - 34, "line");
    Harness r(Start::call().with(extended).msgtmp(numbered_quotes(60)).message(lines));
    EXPECT_EQ(r.press(OPEN + repeat("\r" + DOWN, 60) + "\x11" + "k" + "Z"), KEEP_EDITING);
    const std::string output = r.output();
    const std::string error =
        "\x1b[31mMessage too large : 34 of 60 quoted lines went in.  Press a key ...\a";
    EXPECT_NE(output.find(error), std::string::npos);
    EXPECT_EQ(output.find("\x1b[31m"), output.rfind("\x1b[31m"));  // one error
    EXPECT_EQ(r.ws.line_count(), MAX_LINES);
    EXPECT_STREQ(r.ws.line(1).text, "quote 0");
    EXPECT_STREQ(r.ws.line(34).text, "quote 33");
    EXPECT_STREQ(r.ws.line(35).text, "line");
    EXPECT_STREQ(r.ws.line(0).text, "Zline");
    EXPECT_EQ(check_message_rules(r.ws), nullptr);
    EXPECT_EQ(r.screen().row(1), "Insert : On");

    // No memory for the second line: the line store's own error (which
    // takes two keys), once.
    Harness m(Start::call().with(extended).msgtmp(numbered_quotes(5)).message({"mine"}));
    // Set after start-up, when "mine" already has its memory, so the count applies to the quotes
    // alone: quote 0 gets the one allocation and quote 1 fails.
    m.ws.table.allocations_left = 1;
    EXPECT_EQ(m.press(OPEN + repeat("\r" + DOWN, 3) + "\x11" + "kk" + "Z"), KEEP_EDITING);
    EXPECT_EQ(m.texts(), (std::vector<std::string>{"Zmine", "quote 0"}));
    const std::string memory = m.output();
    EXPECT_NE(memory.find("\x1b[31mOut Of File Storage Memory.  Press any key.\a"),
              std::string::npos);
    EXPECT_EQ(memory.find("\x1b[31m"), memory.rfind("\x1b[31m"));
}

TEST(QuoteWindow, EmptyReplyHasNoLineToMark) {
    // An empty MSGTMP still counts as a reply, so the window opens, with no quotes in it. This
    // differs from a start without msgtmp, which gives only the notice.
    Harness r(Start::call().msgtmp("").message({"mine"}));
    EXPECT_EQ(stream_of(Start::call().msgtmp(""), OPEN, "\r"), "");
    // If the window had not opened, Enter would have reached the editor and changed the message.
    // Every key before Ctrl-Q must be silent and without effect, although there is no current
    // quote.
    EXPECT_EQ(r.press(std::string(OPEN) + "\r" + DOWN + UP + "\x03\x12" + "\x11"), KEEP_EDITING);
    EXPECT_EQ(r.texts(), std::vector<std::string>{"mine"});
    EXPECT_EQ(r.output().find('\xFB'), std::string::npos);
    EXPECT_EQ(r.output().find('\a'), std::string::npos);
}

TEST(QuoteWindow, HelpFromThreeKeys) {
    const Start start =
        Start::call().msgtmp(numbered_quotes(3)).file("QVORLHLP.TXT", "Quote help\r\nline two\r\n");
    const std::string prompt = "Press any key to return ... ";
    const std::string window = window_bytes(0, 3, 3);
    for (const char* key : {"?", "\x0b?", "\x0b/"}) {
        SCOPED_TRACE(key);
        // The help and its prompt, its key, then the window again with the
        // cursor on quote 1.
        const std::string out = stream_of(start, OPEN + DOWN, std::string(key) + "k");
        // This has to stop the test on failure: the sizes are unsigned, so the subtractions below
        // would wrap round on a shorter output.
        ASSERT_GT(out.size(), prompt.size() + window.size());
        EXPECT_EQ(out.substr(out.size() - window.size()), window);
        EXPECT_EQ(out.substr(out.size() - window.size() - prompt.size(), prompt.size()), prompt);
        // The help's line ends are sent as line feed and then carriage return, whatever the order
        // in the file.
        EXPECT_NE(out.find("Quote help\n\rline two\n\r"), std::string::npos);
        Harness r(start);
        r.press(OPEN + DOWN + key + "k");
        // The window repaints rows 2 to 25 only, so nothing writes over the top row.
        EXPECT_EQ(r.screen().row(1), "Quote help");  // row 1 keeps what the help left
        EXPECT_EQ(r.screen().row(3), "quote 1");
    }
}

TEST(QuoteWindow, MissingHelpFileIsReported) {
    const Start start = Start::call().msgtmp(numbered_quotes(3));
    EXPECT_EQ(stream_of(start, OPEN, "?k"),
              error_bytes("Cannot open QVORLHLP.TXT ... Please notify SysOp.  Press a key ..."));
    Harness r(start);
    r.press(std::string(OPEN) + "?k");
    EXPECT_EQ(r.screen().row(2), "quote 0");  // not repainted, still there
}

TEST(QuoteWindow, ControlBytesInQuotesCannotActOnTheTerminal) {
    const std::string file = "evil \x1b[6n here\r\n\x1b[2J wipe\r\nplain\r\n";
    // Marking sends a quote's text again by a different route from the repaint, so both lines with
    // an ESC are marked to check the two routes together.
    const std::string marks = std::string(OPEN) + "\r" + DOWN + "\r";
    Harness open(Start::call().msgtmp(file).message({"mine"}));
    open.press(marks);
    const std::string window = open.take();
    EXPECT_EQ(window.find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(window.find("\x1b[2J"), std::string::npos);
    Screen& screen = open.screen();
    EXPECT_EQ(screen.row(2),
              "\xFB"
              "vil \xFE[6n here");
    EXPECT_EQ(screen.row(3), "\xFB[2J wipe");  // the mark covers the stand-in
    EXPECT_EQ(screen.row(4), "plain");

    // Inserted, shown by the editor with the same stand-ins, saved unchanged.
    Harness r(Start::call().msgtmp(file).message({"mine"}));
    EXPECT_EQ(r.press(marks + "\x11" +
                      "\x0b"
                      "D"),
              0);
    Screen& editor = r.screen();
    // "mine" is on row 2, so the two quotes follow on rows 3 and 4. With the marks gone, the first
    // character of each is visible again.
    EXPECT_EQ(editor.row(3), "evil \xFE[6n here");
    EXPECT_EQ(editor.row(4), "\xFE[2J wipe");
    EXPECT_EQ(r.files.files["MSGTMP"], "mine\r\nevil \x1b[6n here\r\n\x1b[2J wipe\r\n");
}

// Here the program runs from start-up to exit in one go, with all keys queued beforehand, so each
// step must use exactly the keys meant for it. MSGTMP is both the source of the quotes and the
// file saved.
TEST(WholeReply, QuotesMarkedInsertedAndSaved) {
    Harness h;
    h.files.files["MSGTMP"] = "Hello there,\r\nhow are you doing?\r\nBye\r\n";
    h.line.type("x");                      // Press any key
    h.line.type("Fine, thanks.");          // line 0
    h.line.type("\x0bQx");                 // the quote window
    h.line.type(DOWN + "\r" + UP + "\r");  // mark quotes 1 and 0
    h.line.type("\x11");                   // insert them below line 0
    h.line.type(
        "\x0b"
        "D");  // save
    EXPECT_EQ(h.run(), 0);
    // Quote 1 was marked before quote 0, yet they are saved in quote order. "Bye" was never marked
    // and is dropped.
    EXPECT_EQ(h.files.files["MSGTMP"], "Fine, thanks.\r\nHello there,\r\nhow are you doing?\r\n");
    Screen screen;
    // This screen gets the output of the whole run, so it shows what is left on the terminal after
    // the program has ended.
    screen.feed(h.line.output);
    EXPECT_EQ(screen.row(2), "Fine, thanks.");
    EXPECT_EQ(screen.row(3), "Hello there,");
    EXPECT_EQ(screen.row(4), "how are you doing?");
}

}  // namespace
}  // namespace vorlan::test

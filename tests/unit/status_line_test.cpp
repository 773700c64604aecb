// Row 1: the insert indicator, notices, errors, questions and the one-line
// input, byte for byte and as rendered.
#include <gtest/gtest.h>

#include <string>

#include "edit_case.hpp"
#include "editor/prompt.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

// Checks what row 1 shows at two levels: the exact bytes sent and, where colour or layout matters,
// the screen rendered from them. Most tests build a Harness with a message and an editing
// position, queue the keys the call will wait for, run it, and compare f.take() with row_one's
// text followed by status_bytes, the redrawn indicator. Keys have to be queued before the call,
// because a wait with none left throws ScriptEnded; some tests use that to look at the screen in
// the middle of a wait. read_field is tested alone too, and then the output is just its echo.
std::string row_one(int colour, const std::string& text) {
    return "\x1b[1;1H\x1b[K\x1b[" + std::to_string(colour) + "m" + text;
}

// After every operation but read_field: colour 36 and the cursor at the
// editing position.
void expect_back_at_editing_position(const Harness& f) {
    // The terminal state holds the bare ANSI index, so colour 36 is stored as 6.
    EXPECT_EQ(f.term.state.foreground, 6);
    // Message columns count from 0 and screen columns from 1, hence the + 1.
    EXPECT_EQ(f.term.state.column, f.ws.editor.current_column + 1);
    EXPECT_EQ(f.term.state.row, f.ws.editor.current_line - f.ws.editor.window_top + 2);
}

TEST(StatusLine, Indicator) {
    // Line, column and window top are all different and not 0, so a message line taken for a
    // screen row, or a swapped pair, gives a wrong cursor sequence.
    Harness f(
        Start::prepared().message(numbered_lines(40)).at({.line = 12, .column = 7, .top = 3}));
    show_status_line(f.ws);
    EXPECT_EQ(f.take(), "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[11;8H");
    f.ws.editor.insert_mode = 0;
    show_status_line(f.ws);
    // "Off" fills the same three columns as "On" and its trailing space, so the indicator is 12
    // characters wide in both states.
    EXPECT_EQ(f.take(), "\x1b[37m\x1b[1;1H\x1b[KInsert : Off\x1b[36m\x1b[11;8H");
    expect_back_at_editing_position(f);

    Screen& screen = f.screen();
    EXPECT_EQ(screen.row(1), "Insert : Off");
    EXPECT_EQ(screen.cell(1, 1).foreground, 7);
    EXPECT_EQ(screen.cell(2, 2).foreground, 6);  // the window's text in cyan
    EXPECT_EQ(screen.cursor_row(), 11);
    EXPECT_EQ(screen.cursor_column(), 8);
}

TEST(StatusLine, NoticeAndErrorWaitForOneKey) {
    Harness f(Start::prepared().message({"abc"}).at({.line = 0, .column = 2}));
    // The two bytes after the ESC have to stay in the queue: a notice takes one byte, not one
    // decoded key.
    f.line.type("\x1b[A");  // a caller's cursor key: only the ESC is taken
    show_notice(f.ws, "Done.  Press a key ...");
    EXPECT_EQ(f.take(), row_one(33, "Done.  Press a key ...") + status_bytes(3, 2));
    EXPECT_EQ(f.line.input.size(), 2u);
    expect_back_at_editing_position(f);

    // Drops the "[A" left over from the cursor key; otherwise the error's wait would take the "["
    // and leave "k" unread.
    f.line.input.clear();
    f.line.type("k");
    show_error(f.ws, "Error righting file, %s.  Press a key ...", "a.txt");
    // An error differs from a notice in two ways: red (31) in place of yellow (33), and a bell
    // right after the text, before the wait.
    EXPECT_EQ(f.take(), row_one(31, "Error righting file, a.txt.  Press a key ...") + "\a" +
                            status_bytes(3, 2));
    EXPECT_TRUE(f.line.input.empty());
}

TEST(StatusLine, FormattedTextIsCutAt79AndArgumentsAreNeverFormats) {
    Harness f(Start::prepared());
    // One key for each of the two waits below; with fewer, the second call would throw
    // ScriptEnded.
    f.line.type("12");
    const std::string name(100, 'n');
    show_notice(f.ws, "File %s", name.c_str());
    // "File " and 100 letters make 105 characters, of which 79 are sent: the 5 of "File " and 74
    // of the name. The 80th column stays free.
    EXPECT_EQ(f.take(), row_one(33, ("File " + name).substr(0, 79)) + status_bytes(1, 2));
    // The argument holds conversions of its own. They have to come out as typed, which shows that
    // the finished text is not formatted a second time.
    show_error(f.ws, "Line %s Not in Range.", "5%s%d%n");
    EXPECT_EQ(f.take(), row_one(31, "Line 5%s%d%n Not in Range.") + "\a" + status_bytes(1, 2));
}

TEST(StatusLine, ColoursOnScreenWhileWaiting) {
    struct Case {
        void (*show)(Workspace&);
        int colour;  // ANSI index of row 1's text
        const char* text;
    };
    // The colours are the last digits of 33, 31 and 35. The confirm text loses its final space
    // here because the rendered row is compared without trailing blanks.
    const Case cases[] = {
        {[](Workspace& ws) { show_notice(ws, "A notice"); }, 3, "A notice"},
        {[](Workspace& ws) { show_error(ws, "An error"); }, 1, "An error"},
        {[](Workspace& ws) { confirm(ws, "Sure? [y/N] "); }, 5, "Sure? [y/N]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Harness f(Start::prepared().message({"some text"}).at({.line = 0, .column = 4}));
        // No key is queued, so the call throws while it waits and the status line is not redrawn.
        // The screen is left just as the caller sees it during the wait.
        EXPECT_THROW(c.show(f.ws), ScriptEnded);
        Screen& screen = f.screen();
        EXPECT_EQ(screen.row(1), c.text);
        EXPECT_EQ(screen.cell(1, 1).foreground, c.colour);
        EXPECT_EQ(screen.row(2), "some text");
    }
}

TEST(StatusLine, BeforeTheScreenIsClearedTextRunsInLine) {
    // Start::settings() is used in place of prepared(), so the editing screen has not been set up.
    // The expected bytes therefore hold colours and clear-to-end-of-line sequences but no cursor
    // positioning, neither before the text nor after the indicator.
    Harness h(Start::settings().keys("k"));
    show_error(h.session.ws, "Early");
    EXPECT_EQ(h.take(), "\x1b[K\x1b[31mEarly\a\x1b[37m\x1b[KInsert : On \x1b[36m");
}

struct ConfirmCase {
    const char* name;
    // A plain key is its character code; an extended key has its scan code in the high byte and 0
    // in the low one.
    std::vector<int> keys;  // local key words
    int answer;
    // Shows that confirm stops at the deciding key: after 'Y' the 'z' is still queued for whoever
    // reads next.
    size_t keys_left;
};

TEST(Confirm, AnswersAndIgnoredKeys) {
    // The extended keys are judged by their scan code as if it were a letter: 79h is 'y' and 59h
    // is 'Y', so both confirm, while 48h is 'H' and is passed over. Enter means no, but ESC (27)
    // is ignored like other keys.
    const ConfirmCase cases[] = {
        {"y", {'y'}, 1, 0},
        {"Y", {'Y', 'z'}, 1, 1},
        {"n", {'n'}, 0, 0},
        {"N", {'N'}, 0, 0},
        {"Enter is no", {13}, 0, 0},
        {"other keys are ignored", {'x', 27, ' ', 8, 'q', 'y'}, 1, 0},
        {"Alt-2 (79h) answers as y", {0x79 << 8}, 1, 0},
        {"Shift-F6 (59h) answers as Y", {0x59 << 8}, 1, 0},
        {"Up (48h) is ignored", {0x48 << 8, 'n'}, 0, 0},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness f(
            Start::prepared().mode(Mode::local).message({"abc"}).at({.line = 0, .column = 1}));
        for (int k : c.keys) f.console.keys.push_back(k);
        EXPECT_EQ(confirm(f.ws, "Abort? %s ", "[y/N]"), c.answer);
        EXPECT_EQ(f.console.keys.size(), c.keys_left);
        // Nothing is echoed for the ignored keys, and no bell.
        EXPECT_EQ(f.take(), row_one(35, "Abort? [y/N] ") + status_bytes(2, 2));
        expect_back_at_editing_position(f);
    }
}

TEST(PromptInput, PromptThenFieldThenStatusLine) {
    Harness f(Start::prepared().message({"abc"}).at({.line = 0, .column = 1}));
    f.line.type("a%sb\r");
    // Ten characters and the terminator. The X filling makes a missing terminator visible, since
    // the comparison would then run on into it.
    char buffer[11] = "XXXXXXXXXX";
    prompt_input(f.ws, buffer, 10, Echo::plain, "Line to Goto : ");
    EXPECT_STREQ(buffer, "a%sb");
    // Colour 36 is sent between prompt and field, so only the prompt is magenta. The "%s" in the
    // answer is echoed and stored as typed.
    EXPECT_EQ(f.take(), row_one(35, "Line to Goto : ") + "\x1b[36m" + "a%sb" + status_bytes(2, 2));
    expect_back_at_editing_position(f);

    // The field's echo in cyan behind the magenta prompt.
    Harness g(Start::prepared());
    g.line.type("typed");
    char field[21] = {};
    // There is no Enter in the script, so the field is still open when the exception leaves the
    // call.
    EXPECT_THROW(prompt_input(g.ws, field, 20, Echo::plain, "Password : "), ScriptEnded);
    Screen& screen = g.screen();
    EXPECT_EQ(screen.row(1), "Password : typed");
    EXPECT_EQ(screen.cell(1, 1).foreground, 5);
    // cell takes the column first. "Password : " fills columns 1 to 11, so the field starts in
    // column 12, and five typed letters leave the cursor in column 17.
    EXPECT_EQ(screen.cell(12, 1).foreground, 6);
    EXPECT_EQ(screen.cursor_column(), 17);
    EXPECT_EQ(screen.cursor_row(), 1);
}

// One script of caller's keys with both of its results: what lands in the buffer and what is sent
// back. They differ for masked echo, for Backspace and for refused keys.
struct FieldCase {
    const char* name;
    std::string keys;
    int16_t limit;
    Echo echo;
    std::string stored;
    std::string echoed;
};

TEST(ReadField, KeysFromTheCaller) {
    // Erasing on screen takes three steps: one column left, a space over the character, and left
    // again, as the space has moved the cursor on.
    const std::string BACK = "\x1b[1D \x1b[1D";
    // A refused key costs one bell and stores nothing, and the field goes on until Enter. An
    // escape sequence is swallowed as a unit of two keys, or three when the second is "[". So ESC
    // [ 2 ~ rings once for ESC [ 2, and the ~ is then stored as an ordinary character.
    const FieldCase cases[] = {
        {"plain", "abc\r", 20, Echo::plain, "abc", "abc"},
        {"Enter alone", "\r", 20, Echo::plain, "", ""},
        {"masked", "abc\r", 20, Echo::masked, "abc", "***"},
        {"Backspace", "ab\bc\r", 20, Echo::plain, "ac", "ab" + BACK + "c"},
        {"masked Backspace blanks a star", "ab\bc\r", 20, Echo::masked, "ac", "**" + BACK + "*"},
        {"Backspace on an empty field", "\b\ba\r", 20, Echo::plain, "a", "a"},
        {"the limit rings the bell", "abcd\r", 3, Echo::plain, "abc", "abc\a"},
        {"a limit of 0", "ab\r", 0, Echo::plain, "", "\a\a"},
        {"DEL and upper bytes are stored", "\x7f\xe9\r", 20, Echo::plain, "\x7f\xe9", "\x7f\xe9"},
        {"control keys ring the bell", "a\x01\x0b\tb\r", 20, Echo::plain, "ab", "a\a\a\ab"},
        {"ESC and the key after it: one bell", "\x1bxa\r", 20, Echo::plain, "a", "\aa"},
        {"a cursor key: one bell", "\x1b[Aa\r", 20, Echo::plain, "a", "\aa"},
        {"ESC [ and any third key: one bell", "\x1b[Za\r", 20, Echo::plain, "a", "\aa"},
        {"ESC [ 2 ~ leaves the ~", "\x1b[2~\r", 20, Echo::plain, "~", "\a~"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness f(Start::prepared().message({"abc"}).at({.line = 0, .column = 1}));
        f.line.type(c.keys);
        char buffer[32] = {};
        read_field(f.ws, buffer, c.limit, c.echo);
        EXPECT_EQ(std::string(buffer), c.stored);
        // Called without prompt_input around it, read_field neither clears row 1 nor redraws the
        // indicator, so the whole output is the echo.
        EXPECT_EQ(f.take(), c.echoed);
        EXPECT_TRUE(f.line.input.empty());
    }
}

TEST(ReadField, LocalExtendedKeysRingTheBellAndSixMoveTheEditingCursor) {
    Harness f(Start::prepared()
                  .mode(Mode::local)
                  .message(numbered_lines(40))
                  .at({.line = 10, .column = 3, .top = 5}));
    // Keys that edit nothing in the field are mixed with plain ones, to show that the text "ab"
    // comes through whole whatever the editing cursor does in between.
    f.console.type("a");
    f.console.press_extended(0x48);  // Up
    f.console.press_extended(0x53);  // Del
    f.console.press_extended(0x3B);  // F1
    f.console.press_extended(0x47);  // Home: line_start
    f.console.type("b");
    f.console.press_extended(0x77);  // Ctrl-Home: top_of_window
    f.console.type("\r");
    char buffer[21] = {};
    read_field(f.ws, buffer, 20, Echo::plain);
    EXPECT_STREQ(buffer, "ab");
    // Home and Ctrl-Home move the cursor and then ring as well. Home goes to column 1 of row 10 -
    // 5 + 2 = 7, Ctrl-Home to row 2, the window's top. The "b" is echoed without a move back to
    // row 1.
    EXPECT_EQ(f.take(), "a\a\a\a" + at(1, 7) + "\a" + "b" + at(1, 2) + "\a");
    EXPECT_EQ(f.ws.editor.current_line, 5);
    EXPECT_EQ(f.ws.editor.current_column, 0);
}

// A field longer than row 1 has room for: row 1 shows the prompt and the end
// of the text, never more than the row, and Backspace brings back what was
// scrolled away. Each step's keys, then what row 1 shows while the field
// waits; every character stays in the buffer.
TEST(PromptInput, ALongFieldShowsItsEndAndBackspaceScrollsBack) {
    // The prompt is 23 characters long, so a row limited to 79 leaves 56 for the field. The steps
    // and the checks below rest on that number.
    const std::string prompt = "String to search for : ";
    std::string typed;
    // Ten digits alternate with the letters A to J, so the text repeats only after 20 characters,
    // and a view that is off by a few columns does not match.
    for (int i = 0; i < 80; ++i) typed += static_cast<char>('0' + i % 10 + (i / 10) % 2 * 17);
    struct Step {
        std::string keys;
        size_t stored;  // characters in the buffer afterwards
        bool bell;      // the last byte sent is the bell
    };
    // The counts run 56, 57, 80, 80, 80 - 40 = 40 and 40 - 39 = 1. The step back to 40 matters
    // most: the text fits again, so its scrolled-off start has to reappear.
    const Step steps[] = {
        {typed.substr(0, 56), 56, false},  // exactly the room the row has
        {typed.substr(56, 1), 57, false},  // one more: the field scrolls
        {typed.substr(57), 80, false},     // to the limit
        {"x", 80, true},                   // past it: nothing stored
        {std::string(40, '\b'), 40, false},
        {std::string(39, '\b'), 1, false},
    };
    Harness f(Start::prepared().message({"first line"}).at({.line = 0, .column = 3}));
    size_t step = 0;
    char buffer[81] = {};
    // Runs when the field is about to wait, so each call first checks the outcome of the step
    // typed before and then types the next one. The first call has nothing to check.
    f.waiter.before_wait = [&] {
        if (step == std::size(steps)) return;
        if (step > 0) {
            SCOPED_TRACE(step);
            const size_t stored = steps[step - 1].stored;
            EXPECT_EQ(std::string(buffer), typed.substr(0, stored));
            Screen& screen = f.screen();
            const std::string row = screen.row(1);
            ASSERT_EQ(row.substr(0, prompt.size()), prompt);
            const std::string shown = row.substr(prompt.size());
            EXPECT_LE(row.size(), 79u);
            // All of the text while it fits, else its end and at least half the room.
            if (stored <= 56) {
                EXPECT_EQ(shown, typed.substr(0, stored));
            }
            EXPECT_EQ(f.output().back() == '\a', steps[step - 1].bell);
            // 28 is half of the 56 columns; a scroll may hide more than one character at a time,
            // but it has to leave at least this much in view.
            EXPECT_GE(shown.size(), std::min<size_t>(stored, 28));
            // Whatever is shown has to be the end of the stored text, so that the characters just
            // before the cursor are the last ones typed.
            EXPECT_EQ(typed.substr(0, stored).substr(stored - shown.size()), shown);
            EXPECT_EQ(screen.cursor_column(), static_cast<int>(row.size()) + 1);
            EXPECT_EQ(screen.cursor_row(), 1);
            EXPECT_EQ(screen.row(2), "first line");
        }
        // Enter goes out with the last step, so that step gets no check in here; the comparison
        // after the call covers it.
        f.line.type(step + 1 < std::size(steps) ? steps[step].keys : steps[step].keys + "\r");
        ++step;
    };
    // The prompt goes in as an argument to "%s", so the room for the field has to be worked out
    // from the formatted text, not from the format.
    prompt_input(f.ws, buffer, 80, Echo::plain, "%s", prompt.c_str());
    EXPECT_STREQ(buffer, typed.substr(0, 1).c_str());
}

}  // namespace
}  // namespace vorlan::test

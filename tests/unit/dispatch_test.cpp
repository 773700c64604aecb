// What each key does: the bell for keys without a command, the second keys
// of Ctrl-K and Ctrl-Q in their letter, control-code and extended-key forms,
// the abandon question, the insert toggle and the local keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/vt_stage.hpp"
#include "control/key_tables.hpp"
#include "edit_case.hpp"
#include "editor/keys.hpp"
#include "quotes/quote_window.hpp"

namespace vorlan::test {
namespace {

// Feeds keys to the message editor and checks the result code, the text, the cursor and window,
// and the bytes sent out. A test builds a Harness from a Start that fixes mode, text and position,
// presses keys as a caller's bytes or as local key words, then compares. Snapshot pairs the texts
// with the editor state, to show that a key changed nothing. The later tests run two harnesses
// side by side, one for each way of giving the same key, and walk the program's own key tables, so
// a new row there is tested without a new case here.
struct Snapshot {
    std::vector<std::string> texts;
    EditorState editor;
    // EditorState is held whole, but equality looks at these five fields and the texts alone. A
    // change to some other editor field passes unseen, so a new field that matters to "changes
    // nothing" has to be added here too.
    bool operator==(const Snapshot& o) const {
        return texts == o.texts && editor.current_line == o.editor.current_line &&
               editor.current_column == o.editor.current_column &&
               editor.window_top == o.editor.window_top &&
               editor.window_bottom == o.editor.window_bottom &&
               editor.insert_mode == o.editor.insert_mode;
    }
};

// Takes copies, so a snapshot made before a key keeps the old values while the harness goes on
// changing.
Snapshot snap(const Harness& f) {
    return {f.texts(), f.ws.editor};
}

TEST(Dispatch, KeysWithoutACommandRingTheBellAndChangeNothing) {
    // The value 256 is what an extended key with scan code 0 looks like once it is a KeyCode,
    // since map_local_key takes 256 plus the scan code. A fresh harness for each key keeps one
    // key's effect from hiding another's.
    for (int key : {2, 7, 10, 12, 14, 15, 16, 21, 23, 27, 28, 29, 30, 31, 256}) {
        SCOPED_TRACE(key);
        Harness f(Start::prepared().message(numbered_lines(30)).at({.line = 5, .column = 3}));
        const Snapshot before = snap(f);
        // Calling the dispatcher directly skips the reading of keys, so 27 counts here as a
        // finished key and rings at once, instead of waiting for the rest of an escape sequence.
        EXPECT_EQ(dispatch_control(f.session, static_cast<KeyCode>(key)), KEEP_EDITING);
        EXPECT_EQ(f.take(), "\a");
        EXPECT_TRUE(snap(f) == before);
    }
}

TEST(Dispatch, KeysThatDoNothingSilently) {
    // The letter A stands in a literal of its own because a hex escape takes as many hex digits as
    // follow: "\x11A" would be one escape, not Ctrl-Q and a letter. Y is no hex digit and can stay
    // attached. Ctrl-Q A is silent under these default settings; the replace case further down
    // turns the extended keys on to get its questions.
    for (const char* keys : {"\x14",
                             "\x11"
                             "A",
                             "\x11"
                             "a",
                             "\x11\x01", "\x11Y", "\x11y", "\x11\x19"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(keys)));
        Harness f(Start::prepared().message(numbered_lines(30)).at({.line = 5, .column = 3}));
        const Snapshot before = snap(f);
        EXPECT_EQ(f.press(keys), KEEP_EDITING);
        // An empty stream is the whole difference from the test above: these keys are known and do
        // nothing, while a key without a command answers with a bell.
        EXPECT_EQ(f.take(), "");
        EXPECT_TRUE(snap(f) == before);
    }
}

TEST(Dispatch, CallerBytes) {
    // The bytes arrive here without a key option, so the editor itself takes the sequences apart,
    // and the rows show how much each one uses up. In ESC [ 2 ~ the 2 is the key that ends the
    // sequence, as x does in the row before, and the ~ is left to be typed, which puts the cursor
    // at column 1. After Ctrl-K the ESC itself is taken as the second key, so [A is plain text and
    // the cursor ends at column 2. In CR LF, the LF is code 10, which has no command and rings.
    const EditCase cases[] = {
        {.name = "CR LF: a new line, then a bell",
         .before = {"ab"},
         .at = {.line = 0, .column = 2},
         .keys = "\r\n",
         .after = {"ab", ""},
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = repaint({"ab", ""}, 0, 1, 1, 3) + "\a"},
        {.name = "DEL is typed",
         .before = {""},
         .at = {.line = 0, .column = 0},
         .keys = "\x7f",
         .after = {"\x7f"},
         .line = 0,
         .column = 1,
         .top = 0},
        {.name = "only code 8 deletes left",
         .before = {"ab"},
         .at = {.line = 0, .column = 2},
         .keys = "\x08",
         .after = {"a"},
         .line = 0,
         .column = 1,
         .top = 0},
        {.name = "ESC and another key: one bell, the key used up",
         .before = {""},
         .at = {.line = 0, .column = 0},
         .keys = "\x1bx",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = "\a"},
        {.name = "ESC [ and another key: nothing, the key used up",
         .before = {""},
         .at = {.line = 0, .column = 0},
         .keys = "\x1b[x",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = ""},
        {.name = "ESC [ 2 ~ leaves the ~ to be typed",
         .before = {""},
         .at = {.line = 0, .column = 0},
         .keys = "\x1b[2~",
         .after = {"~"},
         .line = 0,
         .column = 1,
         .top = 0},
        {.name = "ESC [ A is up",
         .before = {"a", "b"},
         .at = {.line = 1, .column = 0},
         .keys = "\x1b[A",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = "\x1b[1A"},
        {.name = "ESC [ B is down",
         .before = {"a", "b"},
         .at = {.line = 0, .column = 0},
         .keys = "\x1b[B",
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = "\x1b[1B"},
        {.name = "ESC [ C is right",
         .before = {"a"},
         .at = {.line = 0, .column = 0},
         .keys = "\x1b[C",
         .line = 0,
         .column = 1,
         .top = 0,
         .stream = "\x1b[1C"},
        {.name = "ESC [ D is left",
         .before = {"a"},
         .at = {.line = 0, .column = 1},
         .keys = "\x1b[D",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = "\x1b[1D"},
        {.name = "Ctrl-K then a cursor key: a bell, the rest typed",
         .before = {""},
         .at = {.line = 0, .column = 0},
         .keys = "\x0b\x1b[A",
         .after = {"[A"},
         .line = 0,
         .column = 2,
         .top = 0},
        {.name = "Ctrl-Q then a cursor key: a bell, the rest typed",
         .before = {""},
         .at = {.line = 0, .column = 0},
         .keys = "\x11\x1b[B",
         .after = {"[B"},
         .line = 0,
         .column = 2,
         .top = 0},
        {.name = "Ctrl-K and a key without a command",
         .before = {"a"},
         .at = {.line = 0, .column = 0},
         .keys = "\x0bZ",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = "\a"},
        {.name = "Ctrl-Q and a key without a command",
         .before = {"a"},
         .at = {.line = 0, .column = 0},
         .keys = "\x11Z",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = "\a"},
    };
    for (const EditCase& c : cases) run_case(c);
}

struct SecondKeyCase {
    const char* name;
    int second;  // the key word read after Ctrl-Q, from the local keyboard
    // Where the cursor and the window's first line must be after the second key, counted from 0.
    int16_t line, column, top;
    bool bell = false;
};

// Start: 100 lines, the cursor on line 30 ("line 30") at column 3, the
// window from line 20.
TEST(Dispatch, CtrlQSecondKeys) {
    const SecondKeyCase cases[] = {
        {"S", 'S', 30, 0, 20},
        {"s", 's', 30, 0, 20},
        {"Ctrl-S", 19, 30, 0, 20},
        {"D", 'D', 30, 7, 20},
        {"Ctrl-D", 4, 30, 7, 20},
        {"E", 'e', 20, 3, 20},
        {"Ctrl-E", 5, 20, 3, 20},
        {"X", 'x', 43, 3, 20},
        {"Ctrl-X", 24, 43, 3, 20},
        {"R", 'r', 0, 3, 0},
        {"Ctrl-R", 18, 0, 3, 0},
        {"C", 'c', 98, 3, 76},
        {"Ctrl-C", 3, 98, 3, 76},
        // A local extended key acts as the character of its scan code.
        {"Del (53h) is S", 0x53 << 8, 30, 0, 20},
        {"Ins (52h) is R", 0x52 << 8, 0, 3, 0},
        {"F12 (58h) is X", 0x58 << 8, 43, 3, 20},
        {"Up (48h) has no command", 0x48 << 8, 30, 3, 20, true},
        {"End (4Fh) has no command", 0x4F << 8, 30, 3, 20, true},
    };
    for (const SecondKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness f(Start::prepared()
                      .mode(Mode::local)
                      .message(numbered_lines(100))
                      .at({.line = 30, .column = 3, .top = 20}));
        // 17 is Ctrl-Q. A local key word holds a plain key as its code and an extended key as its
        // scan code in the high byte, so Del is 0x5300.
        EXPECT_EQ(f.press_words({17, c.second}), KEEP_EDITING);
        EXPECT_EQ(f.ws.editor.current_line, c.line);
        EXPECT_EQ(f.ws.editor.current_column, c.column);
        EXPECT_EQ(f.ws.editor.window_top, c.top);
        // Compares two truths, not two streams: a row with a bell must send exactly one bell, and
        // a row without must send something else or nothing. What a moving command draws is not
        // checked here.
        EXPECT_EQ(f.take() == "\a", c.bell);
        EXPECT_EQ(check_message_rules(f.ws), nullptr);
    }
}

const std::string ABORT_QUESTION = "Are you sure you want to abort this Message? [y/N] ";

TEST(Dispatch, CtrlKAAsksBeforeAbandoning) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // local key words
        int result;
    };
    // 11 is Ctrl-K, and the second key may be a letter, its control code (1) or an extended key
    // whose scan code is that letter (0x41 is 'A'). Of the answers, y and Y abandon, n, N and
    // Enter (13) go on, and anything else leaves the question waiting: in the last row q and ESC
    // are passed over until n comes.
    const Case cases[] = {
        {"A then y", {11, 'A', 'y'}, MESSAGE_ABANDONED},
        {"a then Y", {11, 'a', 'Y'}, MESSAGE_ABANDONED},
        {"Ctrl-A then y", {11, 1, 'y'}, MESSAGE_ABANDONED},
        {"F7 (41h) is A", {11, 0x41 << 8, 'y'}, MESSAGE_ABANDONED},
        {"n", {11, 'A', 'n'}, KEEP_EDITING},
        {"N", {11, 'A', 'N'}, KEEP_EDITING},
        {"Enter is no", {11, 'A', 13}, KEEP_EDITING},
        {"other keys are ignored", {11, 'A', 'q', 27, 'n'}, KEEP_EDITING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness f(
            Start::prepared().mode(Mode::local).message({"keep me"}).at({.line = 0, .column = 4}));
        for (int k : c.keys) f.console.keys.push_back(k);
        EXPECT_EQ(f.press_words({}), c.result);
        EXPECT_EQ(f.take(), "\x1b[1;1H\x1b[K\x1b[35m" + ABORT_QUESTION + status_bytes(5, 2));
        // Abandoning is reported through the result code alone; the text is still there
        // afterwards.
        EXPECT_EQ(f.texts(), std::vector<std::string>{"keep me"});
    }
}

TEST(Dispatch, AbandonEndsTheProgramWithExitCode1) {
    {
        // Runs the whole program instead of single keys. The first "x" is used up before editing
        // begins, as the block below shows: its line ends as "goes on", without an x. The literal
        // is split after \x0b since the A would otherwise be read as part of the hex escape.
        Harness h;
        h.line.type("x");
        h.line.type(
            "typed\x0b"
            "Ay");
        EXPECT_EQ(h.run(), 1);
    }
    {
        // Enter declines the question, so the keys after it are typed as text. The input then runs
        // out with the message still open, and run() gives -1, where an abandoned message gives 1.
        Harness h;
        h.line.type("x");
        h.line.type(
            "\x0b"
            "A\rgoes on");
        EXPECT_EQ(h.run(), -1);
        EXPECT_EQ(std::string(h.session.ws.line(0).text), "goes on");
    }
}

TEST(Dispatch, CtrlVAndInsToggleInsertMode) {
    // 22 is Ctrl-V and 0x52 is the scan code of Ins; both must go through the same steps with the
    // same results.
    for (const std::vector<int>& toggle : {std::vector<int>{22}, std::vector<int>{0x52 << 8}}) {
        SCOPED_TRACE(toggle[0]);
        Harness f(
            Start::prepared().mode(Mode::local).message({"abc"}).at({.line = 0, .column = 1}));
        f.console.keys.push_back(toggle[0]);
        f.press_words({});
        EXPECT_EQ(f.ws.editor.insert_mode, 0);
        EXPECT_EQ(f.take(), status_bytes(2, 2, false));
        f.press("x");
        // With insert mode off, x typed at column 1 of "abc" takes the place of the b and the
        // cursor moves to column 2. Switched on again, y goes in at that column and pushes the c
        // along, giving "axyc".
        EXPECT_EQ(f.text(0), "axc");
        f.console.keys.push_back(toggle[0]);
        f.press_words({});
        EXPECT_EQ(f.ws.editor.insert_mode, 1);
        f.take();
        f.press("y");
        EXPECT_EQ(f.text(0), "axyc");
        EXPECT_EQ(f.screen().row(1), "Insert : On");
    }
}

TEST(Dispatch, MapLocalKey) {
    struct Case {
        uint8_t scan;
        KeyCode result;
        int16_t line, column, top;  // where the cursor is afterwards
    };
    // Start: 100 lines, the cursor on line 30 ("line 30") at column 3, the
    // window from line 20 (to line 43).
    const Case cases[] = {
        {0x47, 0, 30, 0, 20},
        {0x48, 5, 30, 3, 20},
        {0x49, 18, 30, 3, 20},
        {0x4B, 19, 30, 3, 20},
        {0x4D, 4, 30, 3, 20},
        {0x4F, 0, 30, 7, 20},
        {0x50, 24, 30, 3, 20},
        {0x51, 3, 30, 3, 20},
        {0x52, 22, 30, 3, 20},
        {0x53, 26, 30, 3, 20},
        {0x73, 1, 30, 3, 20},
        {0x74, 6, 30, 3, 20},
        {0x75, 0, 43, 3, 20},
        {0x76, 0, 98, 3, 76},
        {0x77, 0, 20, 3, 20},
        {0x84, 0, 0, 3, 0},
        // Everything else is ESC, which rings the bell in the editor.
        {0x3B, 27, 30, 3, 20},
        {0x25, 27, 30, 3, 20},
        {0x0F, 27, 30, 3, 20},
        {0x85, 27, 30, 3, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.scan});
        Harness f(Start::prepared()
                      .mode(Mode::local)
                      .message(numbered_lines(100))
                      .at({.line = 30, .column = 3, .top = 20}));
        // The KeyCode form of an extended key is 256 plus the scan code, so 0x48 is passed as 328.
        // It differs from the word a test presses on the console, where the scan code is shifted
        // up by 8 bits.
        EXPECT_EQ(map_local_key(f.ws, static_cast<KeyCode>(256 + c.scan)), c.result);
        EXPECT_EQ(f.ws.editor.current_line, c.line);
        EXPECT_EQ(f.ws.editor.current_column, c.column);
        EXPECT_EQ(f.ws.editor.window_top, c.top);
        EXPECT_EQ(check_message_rules(f.ws), nullptr);
    }
}

TEST(Dispatch, LocalKeysInTheMainLoop) {
    const std::vector<std::string> lines = {"hello world", "second line"};
    struct Case {
        const char* name;
        int word;
        std::vector<std::string> after;
        int16_t line, column;
        std::string stream;
    };
    // These keys go the whole way from console word to screen. Del at column 3 of "hello world"
    // takes out the second l, then redraws from the cursor: move to column 4, row 2, write "o
    // world", erase the leftover last character and move back. Ctrl-Right stops at the w, column
    // 6, which is screen column 7, and End stops after the 11 characters, at screen column 12.
    const Case cases[] = {
        {"Down", 0x50 << 8, lines, 1, 3, "\x1b[1B"},
        {"Right", 0x4D << 8, lines, 0, 4, "\x1b[1C"},
        {"Del",
         0x53 << 8,
         {"helo world", "second line"},
         0,
         3,
         at(4, 2) + "o world" + ERASE + at(4, 2)},
        {"Ctrl-Right", 0x74 << 8, lines, 0, 6, at(7, 2)},
        {"End", 0x4F << 8, lines, 0, 11, at(12, 2)},
        {"Alt-K is only a bell in local mode", 0x25 << 8, lines, 0, 3, "\a"},
        {"F1 rings the bell", 0x3B << 8, lines, 0, 3, "\a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness f(Start::prepared().mode(Mode::local).message(lines).at({.line = 0, .column = 3}));
        EXPECT_EQ(f.press_words({c.word}), KEEP_EDITING);
        EXPECT_EQ(f.texts(), c.after);
        EXPECT_EQ(f.ws.editor.current_line, c.line);
        EXPECT_EQ(f.ws.editor.current_column, c.column);
        EXPECT_EQ(f.take(), c.stream);
    }
}

// A caller's cursor key under the key options vt and bbs is one key
// wherever a key is read: after Ctrl-K and Ctrl-Q, at a notice, at the
// abandon and the replace questions it does what the local keyboard's key
// does there, and nothing of its sequence is typed into the message.
TEST(CallerCursorKeys, AreOneKeyWhereverAKeyIsRead) {
    struct Place {
        const char* name;
        // Brings the editor to the place where the next key read is the cursor key. The part after
        // it closes whatever is still open, so that both runs come back to the main loop.
        std::string before;  // keys up to the cursor key
        std::string after;   // keys after it
        bool reply;          // quotes to open the quote window on
        // Turns on the setting under which Ctrl-Q A asks for its search and replacement texts.
        bool extended;
        std::vector<std::string> texts;  // the message at the end
    };
    const std::vector<std::string> message = {"one", "two cat", "three"};
    // Ctrl-K Q has two outcomes: without quotes it stops at a notice, which the cursor key then
    // answers, and with quotes it opens the quote window, where the space dismisses the greeting
    // and the last Ctrl-Q leaves. Two questions get their answer after the cursor key, n to stay
    // in the message and y to replace, which shows that the cursor key itself answered neither.
    const Place places[] = {
        {"the main loop", "", "", false, false, message},
        {"after Ctrl-K", "\x0b", "", false, false, message},
        {"after Ctrl-Q", "\x11", "", false, false, message},
        {"at a notice", "\x0bQ", "", false, false, message},
        {"at the abandon question",
         "\x0b"
         "A",
         "n", false, false, message},
        {"after Ctrl-K in the quote window", "\x0bQ \x0b", "\x11", true, false, message},
        {"at the replace question",
         "\x11"
         "Acat\rdog\r",
         "y",
         false,
         true,
         {"one", "two dog", "three"}},
    };
    struct Arrow {
        const char* name;
        std::string sequence;
        uint8_t scan;  // the local keyboard's key
    };
    const Arrow arrows[] = {
        {"Up", "\x1b[A", SCAN_UP},          {"Down", "\x1b[B", SCAN_DOWN},
        {"Right", "\x1b[C", SCAN_RIGHT},    {"Left", "\x1b[D", SCAN_LEFT},
        {"Up, SS3", "\x1bOA", SCAN_UP},     {"Down, SS3", "\x1bOB", SCAN_DOWN},
        {"Shift-Up", "\x1b[1;2A", SCAN_UP},
    };
    // Two keyboards, seven places and seven arrows make 98 combinations, each with a fresh pair of
    // editors that differ in where the keys come from.
    for (const bytes::Keyboard keyboard : {bytes::Keyboard::vt, bytes::Keyboard::bbs}) {
        for (const Place& place : places) {
            for (const Arrow& arrow : arrows) {
                SCOPED_TRACE(std::string(keyboard == bytes::Keyboard::vt ? "vt" : "bbs") + ", " +
                             place.name + ", " + arrow.name);
                seam::Settings settings;
                if (place.extended) settings.keys = seam::Settings::Keys::extended;
                // Starting on the middle line leaves room for both Up and Down.
                const auto start = [&](Mode mode) {
                    return Start::prepared().mode(mode).with(settings).message(message).at(
                        {.line = 1, .column = 0});
                };
                Harness caller(start(Mode::remote));
                Harness local(start(Mode::local));
                for (Harness* h : {&caller, &local}) {
                    if (!place.reply) continue;
                    h->quotes.buffer.not_a_reply = 0;
                    h->quotes.buffer.quote_count = 3;
                }
                // The caller's bytes as the key option hands them on.
                bytes::VtStage stage(keyboard);
                std::string keys, answer;
                // The stage turns the raw sequence into the bytes the editor will read. The plain
                // keys before and after it are added outside the stage, and the second output is
                // not looked at.
                stage.receive(arrow.sequence, keys, answer);
                caller.line.pairs = true;
                const int by_caller = caller.press(place.before + keys + place.after);
                local.console.type(place.before);
                // The extended key has to be queued between the two typed parts. Pressing an empty
                // string afterwards lets the editor work through what is queued.
                local.console.press_extended(arrow.scan);
                local.console.type(place.after);
                const int by_local = local.press("");
                EXPECT_EQ(by_caller, by_local);
                // Both texts are also held against a fixed expectation, because two editors that
                // went wrong in the same way would still agree with each other.
                EXPECT_EQ(caller.texts(), place.texts);
                EXPECT_EQ(local.texts(), place.texts);
                EXPECT_EQ(caller.ws.editor.current_line, local.ws.editor.current_line);
                EXPECT_EQ(caller.ws.editor.current_column, local.ws.editor.current_column);
                EXPECT_EQ(caller.take(), local.take());
            }
        }
    }
}

// Every row of the key tables, by its description: the row of a control
// code names that code, a row without a command rings the bell and changes
// nothing, a second key's letter answers in upper and lower case and as its
// control code alike, and a local key either stands for its control code or
// does what its command does.
TEST(KeyTables, EveryRowDoesWhatItsDescriptionSays) {
    const std::vector<std::string> lines = numbered_lines(60);
    const Position at_start{.line = 30, .column = 3, .top = 20};
    const std::span<const KeyEntry, 32> controls = control_keys();
    for (size_t code = 0; code < controls.size(); ++code) {
        const KeyEntry& row = controls[code];
        SCOPED_TRACE(row.description);
        const std::string name(row.description);
        // The index into the table is the control code, so code 11 must be described by text
        // starting with "Ctrl-K". Searching backwards from position 0 can match at the very start
        // or nowhere, which makes this a test for a prefix. Codes 0 and 27 to 31 have no letter to
        // check.
        if (code >= 1 && code <= 26) {
            EXPECT_EQ(name.rfind(std::string("Ctrl-") + static_cast<char>('A' + code - 1), 0), 0u);
        }
        if (row.action != nullptr) continue;
        Harness f(Start::prepared().message(lines).at(at_start));
        const Snapshot before = snap(f);
        EXPECT_EQ(dispatch_control(f.session, static_cast<KeyCode>(code)), KEEP_EDITING);
        EXPECT_EQ(f.take(), "\a");
        EXPECT_TRUE(snap(f) == before);
    }
    struct Prefix {
        const char* name;
        char code;
        std::span<const SecondKey> rows;
    };
    for (const Prefix& prefix :
         {Prefix{"Ctrl-K", '\x0b', k_keys()}, Prefix{"Ctrl-Q", '\x11', q_keys()}}) {
        for (const SecondKey& row : prefix.rows) {
            SCOPED_TRACE(row.description);
            EXPECT_EQ(
                std::string(row.description).rfind(std::string(prefix.name) + " " + row.letter, 0),
                0u);
            // The arithmetic below holds for capital letters alone: 'S' gives 's' and 19, while a
            // digit or sign would give some unrelated key.
            if (row.letter < 'A' || row.letter > 'Z') continue;
            // Each form in a fresh editor, with the keys a command may wait for.
            auto outcome = [&](char second) {
                Harness f(Start::prepared().message(lines).at(at_start));
                // The Enter at the end answers a command that waits for more, such as the abandon
                // question, which takes it as no. Without it such a command would find no key to
                // read.
                const int result = f.press(std::string{prefix.code, second} + "\r");
                return std::make_pair(result, f.output());
            };
            const auto upper = outcome(row.letter);
            EXPECT_EQ(outcome(static_cast<char>(row.letter - 'A' + 'a')), upper);
            EXPECT_EQ(outcome(static_cast<char>(row.letter - 'A' + 1)), upper);
        }
    }
    for (const LocalKey& row : editor_keys().keys) {
        SCOPED_TRACE(row.description);
        Harness by_key(Start::prepared().mode(Mode::local).message(lines).at(at_start));
        Harness by_code(Start::prepared().mode(Mode::local).message(lines).at(at_start));
        by_key.press_words({row.scan_code << 8});
        // A row with its own function carries no control code. The function is then called
        // directly on the second editor, and the outcome must match that of pressing the key.
        if (row.perform != nullptr) {
            EXPECT_EQ(row.control_code, 0);
            row.perform(by_code.ws);
        } else {
            by_code.press_words({row.control_code});
        }
        EXPECT_TRUE(snap(by_key) == snap(by_code));
        EXPECT_EQ(by_key.take(), by_code.take());
    }
    // In the quote window (opened, its greeting dismissed), then Ctrl-Q.
    for (const LocalKey& row : quote_keys().keys) {
        SCOPED_TRACE(row.description);
        Harness by_key(Start::prepared().mode(Mode::local).message(lines).at(at_start));
        Harness by_code(Start::prepared().mode(Mode::local).message(lines).at(at_start));
        for (Harness* f : {&by_key, &by_code}) {
            QuoteBuffer& quotes = f->session.quotes.buffer;
            quotes.not_a_reply = 0;
            // Counts on from the quotes already there, up to 40, and both editors are filled
            // alike.
            for (; quotes.quote_count < 40; ++quotes.quote_count)
                std::snprintf(quotes.lines[quotes.quote_count], sizeof quotes.lines[0], "quote %d",
                              quotes.quote_count);
        }
        // Both runs press the same words except for the key under test, given once by scan code
        // and once by control code, so any difference in the stream comes from the quote window's
        // key table. The last word, Ctrl-Q, leaves the window.
        by_key.press_words({0x0b, 'q', ' ', 0x18, 0x18, row.scan_code << 8, 0x11});
        by_code.press_words({0x0b, 'q', ' ', 0x18, 0x18, row.control_code, 0x11});
        EXPECT_EQ(by_key.take(), by_code.take());
    }
}

}  // namespace
}  // namespace vorlan::test

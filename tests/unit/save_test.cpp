// Ctrl-K D: MSGTMP byte for byte, and every way a save can fail.
#include <gtest/gtest.h>

#include "files/message_file.hpp"
#include "harness.hpp"
#include "streams.hpp"

namespace vorlan::test {
namespace {

// One message line for fill: hard lines are saved with CR LF after them, soft ones with 20h 8Dh.
struct Line {
    std::string text;
    bool soft;
};

// A session without MSGTMP holding these lines, with their line ends.
void fill(Harness& r, const std::vector<Line>& lines) {
    // The session already holds one empty line, so the first text goes into that line and only the
    // later ones append. The line end is set apart from the text, since a soft line's blank and
    // 8Dh belong to the file and not to its text.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) append_line(r.ws, "");
        MessageLine& line = r.ws.line(static_cast<int16_t>(i));
        set_line_text(line, lines[i].text);
        line.soft_break = lines[i].soft ? 1 : 0;
    }
    apply_window_rule(r.ws);
}

struct SaveCase {
    const char* name;
    std::vector<Line> lines;
    std::string bytes;
};

TEST(SaveMessage, WritesEveryLineWithItsOwnEnd) {
    const std::string long79(79, 'w');
    // The 22 bytes, for example, are 11 of text and 20h 8Dh, 5 of text and CR LF, then CR LF alone
    // for the empty last line. The soft end's blank is added even when the text already ends in
    // one.
    const SaveCase cases[] = {
        {"one empty hard line", {{"", false}}, "\r\n"},
        {"trailing empty lines kept",
         {{"end", false}, {"", false}, {"", false}, {"", false}},
         "end\r\n\r\n\r\n\r\n"},
        {"last line soft: no CR LF after it", {{"wrapped", true}}, "wrapped \x8D"},
        {"empty soft line",
         {{"", true}, {"x", false}},
         " \x8D"
         "x\r\n"},
        {"a soft line ending in a blank gets two",
         {{"word ", true}, {"x", false}},
         "word  \x8D"
         "x\r\n"},
        {"79 characters, not cut or wrapped",
         {{long79, false}, {long79, true}},
         long79 + "\r\n" + long79 + " \x8D"},
        {"the 22-byte example",
         {{"Eleven char", true}, {"five.", false}, {"", false}},
         "Eleven char \x8D"
         "five.\r\n\r\n"},
        {"bytes written as they are",
         {{"\x8D\x1b[2J\t\xFF\x7F  ", false}},
         "\x8D\x1b[2J\t\xFF\x7F  \r\n"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness r(Start::call());
        fill(r, c.lines);
        // Drops the output sent so far, so that the take after the save sees only what the save
        // itself sends.
        r.take();
        // Called directly, a save that works gives 1; through the keys, as in the tests below, the
        // program ends and press gives exit code 0.
        EXPECT_EQ(save_message(r.ws), 1);
        EXPECT_EQ(r.files.files["MSGTMP"], c.bytes);
        EXPECT_EQ(r.take(), "");  // a save that works shows nothing
    }
}

TEST(SaveMessage, ReplacesTheQuotedMessage) {
    Harness r(Start::call().msgtmp("the message being answered\r\n").message({"my answer"}));
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // \x0b escape.
    EXPECT_EQ(r.press("\x0b"
                      "D"),
              0);
    // The new text is shorter than the old file, so a tail of the old message left behind would
    // fail here. The quotes were read at the start and must outlive the overwritten file.
    EXPECT_EQ(r.files.files["MSGTMP"], "my answer\r\n");
    EXPECT_EQ(r.quotes.buffer.lines[0], std::string("the message being answered"));
}

TEST(SaveMessage, SecondKeyInAnyOfItsForms) {
    for (const char* keys : {"\x0b"
                             "D",
                             "\x0b"
                             "d",
                             "\x0b\x04"}) {
        // Skips the Ctrl-K byte, so the trace shows only the second key.
        SCOPED_TRACE(keys + 1);
        Harness r(Start::call().message({"text"}));
        EXPECT_EQ(r.press(keys), 0);
        EXPECT_EQ(r.files.files["MSGTMP"], "text\r\n");
    }
    // Locally, F10 after Ctrl-K acts as its scan code 44h, "D".
    Harness r(Start::call().mode(Mode::local).message({"text"}));
    // Both keys are queued on the console beforehand, in this order; the empty press below adds
    // none and handles what waits there.
    r.console.type("\x0b");
    r.console.press_extended(0x44);
    EXPECT_EQ(r.press(""), 0);
    EXPECT_EQ(r.files.files["MSGTMP"], "text\r\n");
}

struct FailureCase {
    const char* name;
    FakeFiles::Faults faults;
    const char* notice;
};

// Three lines, so that a failure can hit a text, a line end in the middle
// and the last line end: "first" CR LF, "second" 20h 8Dh, "third" CR LF.
const std::vector<Line> THREE_LINES = {{"first", false}, {"second", true}, {"third", false}};
// Counted from 0, the first CR LF is at bytes 5 and 6, and the soft end after "second" at 13 and
// 14, hence the limits 5 and 13 below.
const std::string THREE_LINES_BYTES = "first\r\nsecond \x8Dthird\r\n";

TEST(SaveMessage, FailureIsReportedAndTheNextSaveWritesTheWholeFile) {
    // The two notices differ in the capital N and in the blanks after the full stop, and the
    // output is compared byte for byte, so neither can stand in for the other.
    constexpr const char* OPEN_NOTICE = "Please Notify Sysop. Press a key ...";
    constexpr const char* WRITE_NOTICE = "Please notify Sysop.  Press a key ...";
    const FailureCase cases[] = {
        {"the open fails", {.fail_open = true}, OPEN_NOTICE},
        {"a write inside the first text", {.fail_write_after = 2}, WRITE_NOTICE},
        {"the first line end", {.fail_write_after = 5}, WRITE_NOTICE},
        {"the soft end of a middle line", {.fail_write_after = 13}, WRITE_NOTICE},
        {"the last line end, after every text", {.fail_write_after = 19}, WRITE_NOTICE},
        {"only the close reports it", {.fail_close = true}, WRITE_NOTICE},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness r(Start::call().msgtmp("the message being answered\r\n"));
        fill(r, THREE_LINES);
        r.take();
        // Set only after the session has started with its MSGTMP, so that the faults meet the save
        // and not the start.
        r.files.faults["MSGTMP"] = c.faults;
        // Ctrl-K D, then a key for the error and one for the notice.
        EXPECT_EQ(r.press("\x0b"
                          "Dab"),
                  KEEP_EDITING);
        EXPECT_EQ(r.take(),
                  error_bytes("Unable to save your message ( CTRL-K A to abort ) Press a key ...") +
                      notice_bytes(c.notice));
        // The keys a and b must be used up by the two waits; one that got through to the main loop
        // would show up in the text.
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"first", "second", "third"}));
        EXPECT_EQ(r.ws.line(1).soft_break, 1);
        EXPECT_EQ(check_message_rules(r.ws), nullptr);
        // The host's file is as it was, never cut short.
        EXPECT_EQ(r.files.files["MSGTMP"], "the message being answered\r\n");

        // The same session saves again, so anything the failed attempt left behind would show in
        // the file.
        r.files.faults.clear();
        EXPECT_EQ(r.press("\x0b"
                          "D"),
                  0);
        EXPECT_EQ(r.files.files["MSGTMP"], THREE_LINES_BYTES);
    }
}

TEST(SaveMessage, RowOneAfterAFailureShowsTheIndicatorAgain) {
    Harness r(Start::call().message({"kept text"}));
    r.files.faults["MSGTMP"].fail_close = true;
    r.press(
        "\x0b"
        "Dab");
    // Checks the rows as a terminal would show them, where the test above compares bytes: a rest
    // of the longer notice on row 1 would fail the match.
    Screen& screen = r.screen();
    EXPECT_EQ(screen.row(1), "Insert : On");
    EXPECT_EQ(screen.row(2), "kept text");
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 1);
}

}  // namespace
}  // namespace vorlan::test

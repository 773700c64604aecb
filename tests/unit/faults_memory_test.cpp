// The line store running out of memory in the middle of the commands that
// need a new line: Enter splitting a line, quote insertion and import (a
// wrap and Enter at the end of the message are in the editing and line-store
// tests), and start-up's own first line. Each refusal shows the line store's own text and takes two
// keys; the message stays whole, and a save afterwards writes all of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"
#include "streams.hpp"

namespace vorlan::test {
namespace {

constexpr const char* NO_MEMORY = "Out Of File Storage Memory.  Press any key.";
constexpr const char* OPEN = "\x0bQx";  // Ctrl-K Q, and the key for its notice
constexpr const char* SAVE =
    "\x0b"
    "D";

int count_of(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

// The message as the save writes it, every line with a hard end.
std::string saved(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

TEST(OutOfMemory, EnterSplittingALineLeavesItWhole) {
    Harness r(Start::call().message({"hello world", "next"}));
    r.ws.editor.current_column = 6;
    r.ws.table.allocations_left = 0;
    r.take();
    EXPECT_EQ(r.press("\r12"), KEEP_EDITING);  // the error's key, and one more
    EXPECT_EQ(r.take(), error_bytes(NO_MEMORY, 7, 2) + "\x1b[2;7H");
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"hello world", "next"}));
    EXPECT_EQ(r.ws.editor.current_line, 0);
    EXPECT_EQ(r.ws.editor.current_column, 6);
    Screen& screen = r.screen();
    EXPECT_EQ(screen.row(1), "Insert : On");
    EXPECT_EQ(screen.row(2), "hello world");
    EXPECT_EQ(screen.row(3), "next");
    EXPECT_EQ(screen.cursor_column(), 7);
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(r.press(SAVE), MESSAGE_SAVED);
    EXPECT_EQ(r.files.files["MSGTMP"], saved({"hello world", "next"}));
}

TEST(OutOfMemory, QuoteInsertionKeepsWhatFitAndReportsEveryRefusal) {
    Harness r(Start::call().msgtmp(numbered_quotes(5)).message({"mine", "after"}));
    r.ws.table.allocations_left = 1;
    // Quotes 0, 1 and 2 marked; only the first gets a line.
    const std::string keys = std::string(OPEN) + "\r\x18\r\x18\r\x11";
    Harness short_of_keys(Start::call().msgtmp(numbered_quotes(5)).message({"mine", "after"}));
    short_of_keys.ws.table.allocations_left = 1;
    EXPECT_EQ(short_of_keys.press(keys + "123"), -1);  // two keys for each refusal
    EXPECT_EQ(r.press(keys + "1234"), KEEP_EDITING);
    EXPECT_EQ(count_of(r.output(), "\x1b[31m" + std::string(NO_MEMORY) + "\a"), 2);
    const std::vector<std::string> expected = {"mine", "quote 0", "after"};
    EXPECT_EQ(r.texts(), expected);
    EXPECT_EQ(check_message_rules(r.ws), nullptr);
    EXPECT_EQ(r.quotes.marks.marked_count, 0);
    Screen& screen = r.screen();
    EXPECT_EQ(screen.row(1), "Insert : On");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(screen.row(i + 2), expected[static_cast<size_t>(i)]);
    EXPECT_EQ(screen.row(5), "");
    EXPECT_EQ(r.press(SAVE), MESSAGE_SAVED);
    EXPECT_EQ(r.files.files["MSGTMP"], saved(expected));
}

TEST(OutOfMemory, ImportEndsAtTheFirstRefusedLine) {
    Harness r(Start::call()
                  .message({"line 0", "line 1", "line 2", "line 3"})
                  .file("IN.TXT", "one\r\ntwo\r\nthree\r\n"));
    r.session.sysop.sysop_access = 1;
    r.ws.editor.current_line = 2;
    r.ws.table.allocations_left = 1;
    EXPECT_EQ(r.press("\x0bIIN.TXT\r12"), KEEP_EDITING);
    const std::string& out = r.output();
    EXPECT_EQ(count_of(out, "\x1b[31m" + std::string(NO_MEMORY) + "\a"), 1);
    EXPECT_EQ(out.find("imported successfully"), std::string::npos);
    EXPECT_EQ(out.find("Error reading disk file"), std::string::npos);
    const std::vector<std::string> expected = {"line 0", "line 1", "line 2", "one", "line 3"};
    EXPECT_EQ(r.texts(), expected);
    EXPECT_EQ(r.ws.editor.current_line, 2);  // the line above the next free place
    EXPECT_EQ(check_message_rules(r.ws), nullptr);
    Screen& screen = r.screen();
    EXPECT_EQ(screen.row(1), "Insert : On");
    EXPECT_EQ(screen.row(5), "one");
    EXPECT_EQ(screen.cursor_row(), 4);
    EXPECT_EQ(r.press(SAVE), MESSAGE_SAVED);
    EXPECT_EQ(r.files.files["MSGTMP"], saved(expected));
}

TEST(OutOfMemory, StartUpAsksAgainForTheFirstLine) {
    Harness h(Start().keys("x12"));  // "Press any key", then the first refusal's two keys
    h.ws.table.allocations_left = 0;
    // Memory comes back while the program waits in vain for a key.
    bool back = false;
    h.waiter.before_wait = [&] {
        if (back || !h.line.input.empty()) return;
        back = true;
        h.ws.table.allocations_left = -1;
        h.line.type("34hi" + std::string(SAVE));  // the second refusal's keys, then a message
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(count_of(h.line.output, "\x1b[31mOut of Memory.  Press any key.\a"), 2);
    EXPECT_EQ(h.files.files["MSGTMP"], "hi\r\n");
}

}  // namespace
}  // namespace vorlan::test

// Sysop access: the password prompt and its three tries, import below the
// current line, export as plain lines, and the file failures of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "files/sysop.hpp"
#include "harness.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

constexpr const char* CTRL_K_P = "\x0bP";
constexpr const char* CTRL_K_I = "\x0bI";
constexpr const char* CTRL_K_E =
    "\x0b"
    "E";
constexpr const char* INVALID = "Invalid Password.  Press a key ...";

int count_of(const std::string& haystack, const std::string& needle) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping hits would count separately;
    // the message searched for here cannot overlap itself.
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

std::string lower(std::string s) {
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

struct LoginCase {
    const char* name;
    const char* option;
    std::vector<std::string> answers;  // each wrong one is followed by a key for its error
    int result;                        // KEEP_EDITING, or the exit code
    uint16_t access;
    int errors;
};

TEST(SysopLogin, Answers) {
    // An empty answer uses up a try like any other wrong one. The folding cases pair bytes that
    // differ only by 20h, as letters of either case do: @ (40h) with ` (60h), and C4h with E4h. A
    // comparison that merely ignored that bit would accept them.
    const std::vector<LoginCase> cases = {
        {"right at once", "-P[Secret]", {"Secret"}, KEEP_EDITING, 1, 0},
        {"letters in other case", "-P[Secret]", {"sECRET"}, KEEP_EDITING, 1, 0},
        {"wrong, then right", "-P[Secret]", {"Secrets", "secret"}, KEEP_EDITING, 1, 1},
        {"a prefix is wrong", "-P[Secret]", {"Secre", "", "SECRET"}, KEEP_EDITING, 1, 2},
        {"Enter alone for a password", "-P[Secret]", {"", "", ""}, 2, 0, 3},
        {"three wrong answers", "-P[Secret]", {"a", "b", "c"}, 2, 0, 3},
        {"only letters fold: @ is not `", "-P[x@1]", {"X`1", "X@1"}, KEEP_EDITING, 1, 1},
        {"digits and signs exactly", "-P[a1-B]", {"A1-b"}, KEEP_EDITING, 1, 0},
        {"bytes above 127 exactly", "-P[\xC4x]", {"\xE4x", "\xC4X"}, KEEP_EDITING, 1, 1},
    };
    for (const LoginCase& c : cases) {
        Harness ed(Start::call(c.option));
        std::string keys = CTRL_K_P;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            keys += c.answers[i] + "\r";
            const bool last = i + 1 == c.answers.size();
            // A right last answer shows no error, so a "k" after it would be typed into the
            // message. After a third wrong answer the key is needed, or press would give -1 and
            // not the exit code 2.
            if (!last || c.access == 0) keys += "k";  // dismisses the error
        }
        EXPECT_EQ(ed.press(keys), c.result) << c.name;
        EXPECT_EQ(ed.session.sysop.sysop_access, c.access) << c.name;
        EXPECT_EQ(count_of(ed.line.output, INVALID), c.errors) << c.name;
    }
}

TEST(SysopLogin, ThirdErrorIsDismissedAndRowOneRedrawnBeforeExit) {
    Harness ed(Start::call("-P[pw]").message({"text"}).at({.line = 0, .column = 3}));
    // Two keys for the first two errors, none for the third: still waiting.
    EXPECT_EQ(ed.press(std::string(CTRL_K_P) + "a\rkb\rkc\r"), -1);
    Harness full(Start::call("-P[pw]").message({"text"}).at({.line = 0, .column = 3}));
    EXPECT_EQ(full.press(std::string(CTRL_K_P) + "a\rkb\rkc\rk"), 2);
    const std::string out = full.take();
    // These have to be the last bytes sent: error, bell, indicator and cursor position, with
    // nothing after them once the exit is decided.
    const std::string tail = "\x1b[31m" + std::string(INVALID) +
                             "\x07\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[2;4H";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(SysopLogin, AskedAgainAfterAccess) {
    Harness ed(Start::call("-P[pw]"));
    EXPECT_EQ(ed.press(std::string(CTRL_K_P) + "PW\r"), KEEP_EDITING);
    EXPECT_EQ(ed.session.sysop.sysop_access, 1);
    // Access stays, but three wrong answers still end the call.
    EXPECT_EQ(ed.press(std::string(CTRL_K_P) + "x\rky\rkz\rk"), 2);
    EXPECT_EQ(ed.session.sysop.sysop_access, 1);

    Harness empty(Start::call("-P[]"));  // an empty password gives access at start
    EXPECT_EQ(empty.session.sysop.sysop_access, 1);
    // Enter alone matches the empty password, so the prompt is passed at the first try and no
    // error appears.
    EXPECT_EQ(empty.press(std::string(CTRL_K_P) + "\r"), KEEP_EDITING);
    EXPECT_EQ(count_of(empty.line.output, INVALID), 0);
}

TEST(SysopLogin, WithoutPasswordNothingIsAllowed) {
    Harness ed(Start::call().message({"text"}).at({.line = 0, .column = 2}));
    const int opens = ed.files.opens;  // start-up has looked for MSGTMP
    EXPECT_EQ(ed.press(std::string(CTRL_K_P) + "k"), KEEP_EDITING);
    // Without option -P there is no prompt at all, just a yellow notice that waits for one key.
    EXPECT_EQ(ed.take(),
              "\x1b[1;1H\x1b[K\x1b[33mNo password apecified, access denied.  Press a key ..."
              "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[2;3H");
    // Ctrl-K E, Ctrl-K I, Ctrl-K Tab, Ctrl-K Ctrl-E: nothing at all, no bell.
    EXPECT_EQ(ed.press("\x0b"
                       "E\x0bi\x0b\t\x0b\x05"),
              KEEP_EDITING);
    EXPECT_EQ(ed.take(), "");
    // Silence alone would not prove a refusal; the unchanged count shows that no file was tried
    // either.
    EXPECT_EQ(ed.files.opens, opens);
    EXPECT_EQ(ed.texts(), std::vector<std::string>{"text"});
}

TEST(SysopLogin, PasswordNeverShownOrStored) {
    Harness ed(Start::call("-P[Zebra42]").message({"text"}));
    // Without this the console might stay empty, and the search of its output below would prove
    // nothing.
    ed.session.term.settings.show_local = 1;  // the local screen sees everything too
    ed.files.files["IN.TXT"] = "one\r\n";
    // A near miss, a typed variant, the right answer, then an import and an
    // export, so that every file and row-1 text of the session can be checked.
    const int result = ed.press(std::string(CTRL_K_P) + "Zebra4\rkzebra43\rkZEBRA42\r" + CTRL_K_I +
                                "IN.TXT\rk" + CTRL_K_E + "OUT.TXT\rk");
    EXPECT_EQ(result, KEEP_EDITING);
    EXPECT_EQ(ed.session.sysop.sysop_access, 1);
    std::vector<std::string> outputs = {ed.line.output, ed.console.output, ed.diagnostics.output};
    // Names are searched with the contents, so a file named after the password would be caught
    // too.
    for (const auto& [name, bytes] : ed.files.files) outputs.push_back(name + bytes);
    for (const std::string& out : outputs) {
        // Only the letters are looked for, in lower case, so a part of the password or the
        // caller's own spelling of it is found as well.
        EXPECT_EQ(lower(out).find("zebra"), std::string::npos) << out;
    }
    // Shows that the prompt and the masked echo did reach the console, so the search above had
    // real output to go through.
    EXPECT_NE(ed.console.output.find("Please Enter Password : \x1b[36m******"), std::string::npos);
}

TEST(SysopLogin, WrongAnswersLookAlike) {
    // A near miss and a far one of the same length give the same bytes.
    std::string outputs[2];
    // Both have seven characters, because the masked echo sends one star for each and other
    // lengths would differ for that reason alone.
    const char* answers[2] = {"Zebra41", "qqqqqqq"};
    for (int i = 0; i < 2; ++i) {
        Harness ed(Start::call("-P[Zebra42]"));
        // The result is -1 because the first error is dismissed and the second prompt then finds
        // no keys.
        EXPECT_EQ(ed.press(std::string(CTRL_K_P) + answers[i] + "\rk"), -1);
        outputs[i] = ed.line.output;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// Import and export run with access granted at start: option P with an
// empty password.
struct ImportCase {
    const char* name;
    std::string file;
    int16_t start_line;
    std::vector<std::string> inserted;  // at start_line + 1 on
    // The line the cursor ends on is start_line plus the lines added, minus 1, and not below 0:
    // three lines at 10 give 12, none at 10 give 9, and none at 0 stay at 0.
    int16_t current;
};

TEST(ImportFile, LinesBelowTheCurrentLine) {
    // Import cuts long lines into pieces of 77 characters, so 200 become 77 + 77 + 46.
    const std::string l200 = std::string(77, 'a') + std::string(77, 'b') + std::string(46, 'c');
    const std::string l77(77, 'x');
    // A line of exactly 77 characters fills a piece before its line end is read, and the line end
    // then makes an empty line of its own. A last line without a line end counts in full, and 1Ah
    // stops the import even with text behind it.
    const std::vector<ImportCase> cases = {
        {"three lines at line 10", "one\r\ntwo\r\nthree\r\n", 10, {"one", "two", "three"}, 12},
        {"one line at line 10", "one\r\n", 10, {"one"}, 10},
        {"last line without a line end", "one\r\ntwo", 10, {"one", "two"}, 11},
        {"200 characters",
         l200 + "\r\n",
         10,
         {std::string(77, 'a'), std::string(77, 'b'), std::string(46, 'c')},
         12},
        {"exactly 77 characters", l77 + "\r\n", 10, {l77, ""}, 11},
        {"a final 8Dh stays", "soft \x8D\r\n", 10, {"soft \x8D"}, 10},
        {"1Ah ends the file", "one\r\n\x1Atwo\r\n", 10, {"one"}, 10},
        {"empty lines", "\r\n\r\n", 10, {"", ""}, 11},
        {"below the last line", "one\r\ntwo\r\n", 19, {"one", "two"}, 20},
        {"nothing to import, line 10", "", 10, {}, 9},
        {"nothing to import, line 0", "", 0, {}, 0},
    };
    for (const ImportCase& c : cases) {
        // Keeps the current line inside the window and, for the later lines, puts the window's top
        // away from 0.
        const int16_t top = c.start_line > 5 ? 5 : 0;
        Harness ed(Start::call("-P[]")
                       .message(numbered_lines(20))
                       .at({.line = c.start_line, .column = 4, .top = top}));
        ed.files.files["IN.TXT"] = c.file;
        EXPECT_EQ(ed.press(std::string(CTRL_K_I) + "IN.TXT\rk"), KEEP_EDITING) << c.name;
        std::vector<std::string> expected = numbered_lines(20);
        // Builds the result independently: the new lines go in after the current one, and the old
        // lines around them have to stay as they were. For start_line 19 the place is the end of
        // the list.
        expected.insert(expected.begin() + c.start_line + 1, c.inserted.begin(), c.inserted.end());
        EXPECT_EQ(ed.texts(), expected) << c.name;
        // Each imported line ends in a hard break, even the pieces of a cut line and the line that
        // ends in 8Dh.
        for (int16_t i = 0; i < ed.ws.table.line_count; ++i)
            EXPECT_EQ(ed.ws.line(i).soft_break, 0) << c.name;
        EXPECT_EQ(ed.ws.editor.current_line, c.current) << c.name;
        EXPECT_EQ(ed.ws.editor.current_column, 4) << c.name;
        // The check gives a null pointer when the message keeps its rules, so anything else is a
        // failure.
        EXPECT_EQ(check_message_rules(ed.ws), nullptr) << c.name;
        EXPECT_NE(ed.line.output.find("File, IN.TXT, imported successfully.  Press a key ..."),
                  std::string::npos)
            << c.name;
    }
}

TEST(ImportFile, RefusedByAFullMessage) {
    struct Case {
        const char* name;
        int16_t start_line;
        std::string file;
        int added;
        int16_t current;
    };
    const std::vector<Case> cases = {
        {"373 lines: the second line is refused", 5, "one\r\ntwo\r\nthree\r\n", 1, 5},
        {"374 lines at line 0: the first is refused", 0, "one\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        // Gives 373 lines for the first case and 374 for the second, where nothing may be added.
        Harness ed(Start::call("-P[]")
                       .message(numbered_lines(373 + (c.added == 0 ? 1 : 0)))
                       .at({.line = c.start_line}));
        ed.files.files["IN.TXT"] = c.file;
        // The script has one "k", for the error. If a success notice came as well, its wait would
        // find no key and the result would be -1.
        EXPECT_EQ(ed.press(std::string(CTRL_K_I) + "IN.TXT\rk"), KEEP_EDITING) << c.name;
        EXPECT_EQ(ed.ws.table.line_count, 374) << c.name;
        if (c.added == 1) {
            EXPECT_STREQ(ed.ws.line(c.start_line + 1).text, "one") << c.name;
        }
        EXPECT_EQ(ed.ws.editor.current_line, c.current) << c.name;
        EXPECT_EQ(check_message_rules(ed.ws), nullptr) << c.name;
        const std::string& out = ed.line.output;
        EXPECT_NE(out.find("Message too large.  You must save or abort."), std::string::npos);
        EXPECT_EQ(out.find("imported successfully"), std::string::npos) << c.name;
    }
}

TEST(ImportFile, HugeFileIsReadOnlyAsFarAsTheMessageHasRoom) {
    Harness ed(Start::call("-P[]"));
    std::string huge;
    for (int i = 0; i < 5000; ++i) huge += "line\r\n";
    ed.files.files["BIG.TXT"] = huge;
    // The stream fails after the bytes 400 lines take, so a reader that went
    // on past the line limit would report a read error.
    ed.files.faults["BIG.TXT"].fail_read_after = 400 * 5;
    EXPECT_EQ(ed.press(std::string(CTRL_K_I) + "BIG.TXT\rk"), KEEP_EDITING);
    EXPECT_EQ(ed.ws.table.line_count, 374);
    EXPECT_EQ(ed.line.output.find("Error reading disk file"), std::string::npos);
}

TEST(ImportFile, FailuresAndEmptyName) {
    // Enter alone: nothing opened, nothing shown but the prompt.
    Harness empty(Start::call("-P[]").message({"a"}));
    const int opens = empty.files.opens;
    EXPECT_EQ(empty.press(std::string(CTRL_K_I) + "\r"), KEEP_EDITING);
    EXPECT_EQ(empty.files.opens, opens);
    EXPECT_EQ(empty.texts(), std::vector<std::string>{"a"});

    // A missing file; the "%" in its name shows as typed.
    Harness missing(Start::call("-P[]").message({"a"}));
    // No key follows the name, so the run stops at the error with row 1 still showing it.
    EXPECT_EQ(missing.press(std::string(CTRL_K_I) + "50%s.TXT\r"), -1);
    Screen screen;
    screen.feed(missing.line.output);
    EXPECT_EQ(screen.row(1), "Unable to open file, 50%s.TXT.  Press any key ...");
    EXPECT_EQ(missing.texts(), std::vector<std::string>{"a"});

    // A read failure: the lines read before it stay, and the error says so.
    Harness broken(Start::call("-P[]").message({"a"}));
    broken.files.files["IN.TXT"] = "abc\r\ndef\r\nghi\r\n";
    // Six bytes are "abc", its line feed and "de", so the failure falls in the middle of the
    // second line. The part already read is kept as a line.
    broken.files.faults["IN.TXT"].fail_read_after = 6;
    EXPECT_EQ(broken.press(std::string(CTRL_K_I) + "IN.TXT\rk"), KEEP_EDITING);
    EXPECT_EQ(broken.texts(), (std::vector<std::string>{"a", "abc", "de"}));
    EXPECT_NE(broken.line.output.find(
                  "\x1b[31mError reading disk file, IN.TXT, Truncating.  Press a key ...\x07"),
              std::string::npos);
    EXPECT_EQ(broken.line.output.find("imported successfully"), std::string::npos);
    EXPECT_EQ(broken.ws.editor.current_line, 1);
}

TEST(ImportFile, LongNameIsCutOnRowOne) {
    Harness ed(Start::call("-P[]").message({"a"}));
    const std::string name = std::string(60, 'n') + "%d.TX";  // 65 characters
    EXPECT_EQ(ed.press(std::string(CTRL_K_I) + name + "\r"), -1);
    Screen screen;
    screen.feed(ed.line.output);
    const std::string message = "Unable to open file, " + name + ".  Press any key ...";
    // The text before the name takes 21 columns, so 58 of the name's 60 letters fit into 79 and
    // the rest of the message is lost.
    EXPECT_EQ(screen.row(1), message.substr(0, 79));
}

TEST(ImportFile, ControlBytesShowAsStandInsAndStayInTheMessage) {
    Harness ed(Start::call("-P[]").message({"top"}));
    ed.files.files["IN.TXT"] = "a\x1b[2Jb\x07\r\n";
    EXPECT_EQ(ed.press(std::string(CTRL_K_I) + "IN.TXT\rk"), KEEP_EDITING);
    EXPECT_STREQ(ed.ws.line(1).text, "a\x1b[2Jb\x07");
    // Start-up itself sends ESC [2J, so the absence check below has to use what came after it; the
    // whole of line.output would fail it.
    const std::string out = ed.take();
    // Each control byte is replaced by one FEh on its way to the screen, while the stored line
    // keeps the original. The swap is one for one, so columns still match positions in the text.
    EXPECT_NE(out.find("a\xFE[2Jb\xFE"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
    Screen screen;
    screen.feed(ed.line.output);
    EXPECT_EQ(screen.row(3), "a\xFE[2Jb\xFE");  // the columns stay right
}

TEST(CutAtNewline, EndsAtTheFirstLineFeed) {
    // The text behind the first line feed has to disappear with it, not only a line feed at the
    // very end.
    char a[] = "one\ntwo\n";
    cut_at_newline(a);
    EXPECT_STREQ(a, "one");
    char b[] = "no line end";
    cut_at_newline(b);
    EXPECT_STREQ(b, "no line end");
    char c[] = "\n";
    cut_at_newline(c);
    EXPECT_STREQ(c, "");
}

TEST(ExportFile, PlainLinesWithCrLf) {
    Harness ed(Start::call("-P[]").message({"first, wrapped", "second ", ""}));
    // A soft break makes no difference to the file: the line gets its CR LF like the others, and
    // the next one is not joined to it.
    ed.ws.line(0).soft_break = 1;
    // An existing file is replaced and not added to; leftovers would show if it were written over
    // without being emptied.
    ed.files.files["OUT.TXT"] = "old contents that must go";
    EXPECT_EQ(ed.press(std::string(CTRL_K_E) + "OUT.TXT\r"), -1);  // at the notice
    EXPECT_EQ(ed.files.files["OUT.TXT"], "first, wrapped\r\nsecond \r\n\r\n");
    Screen screen;
    screen.feed(ed.line.output);
    EXPECT_EQ(screen.row(1), "File, OUT.TXT, Exported successfully.  Press a key ...");
    EXPECT_EQ(screen.cell(1, 1).foreground, 3);  // yellow
}

TEST(ExportFile, LongestLinesAndEveryByteUnchanged) {
    // 78 letters and FFh make a line of 79 bytes. FFh is a risky last byte, as code that keeps a
    // character in a signed char can take it for end of file.
    const std::string l79 = std::string(78, 'z') + "\xFF";
    Harness ed(Start::call("-P[]").message({l79, "\x1b[2J\x01"}));
    EXPECT_EQ(ed.press(std::string(CTRL_K_E) + "OUT.TXT\rk"), KEEP_EDITING);
    EXPECT_EQ(ed.files.files["OUT.TXT"], l79 + "\r\n\x1b[2J\x01\r\n");
}

struct ExportFailure {
    const char* name;
    FakeFiles::Faults faults;
    const char* error;
};

TEST(ExportFile, FailuresLeaveNoFile) {
    // The message written is "abc\n" "de\n": 7 bytes handed to the stream.
    const std::vector<ExportFailure> cases = {
        {"open", {.fail_open = true}, "Cannot create file, OUT.TXT.  Press a key ..."},
        {"first byte", {.fail_write_after = 0}, "Error righting file, OUT.TXT.  Press a key ..."},
        {"second line", {.fail_write_after = 5}, "Error righting file, OUT.TXT.  Press a key ..."},
        {"last line end",
         {.fail_write_after = 6},
         "Error righting file, OUT.TXT.  Press a key ..."},
        {"close", {.fail_close = true}, "Error righting file, OUT.TXT.  Press a key ..."},
    };
    for (const ExportFailure& c : cases) {
        Harness ed(Start::call("-P[]").message({"abc", "de"}));
        ed.files.faults["OUT.TXT"] = c.faults;
        EXPECT_EQ(ed.press(std::string(CTRL_K_E) + "OUT.TXT\rk"), KEEP_EDITING) << c.name;
        // A partly written file has to be removed, so that nobody takes it for the whole message.
        EXPECT_EQ(ed.files.files.count("OUT.TXT"), 0u) << c.name;
        const std::string& out = ed.line.output;
        EXPECT_NE(out.find("\x1b[31m" + std::string(c.error) + "\x07"), std::string::npos)
            << c.name;
        EXPECT_EQ(out.find("Exported successfully"), std::string::npos) << c.name;
        // A failed export leaves the message as it was, so the user can try again under another
        // name.
        EXPECT_EQ(ed.texts(), (std::vector<std::string>{"abc", "de"})) << c.name;
    }
}

TEST(ExportFile, EmptyNameDoesNothing) {
    Harness ed(Start::call("-P[]").message({"abc"}));
    const int opens = ed.files.opens;
    EXPECT_EQ(ed.press(std::string(CTRL_K_E) + "\r"), KEEP_EDITING);
    // Enter alone ends the command before a file is opened, so no file with an empty name is
    // created, and no notice waits for a key.
    EXPECT_EQ(ed.files.opens, opens);
    EXPECT_TRUE(ed.files.files.empty());
}

}  // namespace
}  // namespace vorlan::test

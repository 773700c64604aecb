// Every argument and field at its limit and beyond: the option word past
// its 49 characters, passwords of 20 and 21 characters, numbers past 16 and
// 32 bits, and each prompt's field one character past its limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"

namespace vorlan::test {
namespace {

const std::string P20 = "abcdefghij0123456789";
const std::string UNCLOSED =
    "vorlan: P[ is not closed by ] within the option word's first 49 characters; no password "
    "taken\n";

struct WordCase {
    const char* name;
    std::string word;
    uint16_t given;
    std::string password;
    uint16_t show_local;
    std::string diagnostics;
};

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Limits, OptionWordAndPassword) {
    const std::vector<WordCase> cases = {
        {"a password of 20", "-P[" + P20 + "]S", 1, P20, 1, ""},
        {"a password of 21: 20 kept", "-P[" + P20 + "u]S", 1, P20, 1, ""},
        {"a word of 500, a password the cut leaves unclosed", "-P[" + std::string(497, 'a'), 0, "",
         0, UNCLOSED},
        {"500 unknown letters: the 49 in the buffer reported",
         std::string(1, '-') + std::string(499, 'X'), 0, "", 0,
         repeated("Invalid Option : X\n\n", 49)},
        {"a bracket across the cut at 49", std::string(1, '-') + std::string(46, 'S') + "P[secret]",
         0, "", 1, UNCLOSED},
        {"a bracket closed at the 49th character",
         std::string(1, '-') + std::string(40, 'S') + "P[secret]", 1, "secret", 1, ""},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        EXPECT_EQ(h.run({c.word.c_str(), "1", "2400", "45", "180"}), -1);
        const CallSettings& cs = h.session.term.settings;
        const SysopAccess& sysop = h.session.sysop;
        EXPECT_EQ(sysop.password_given, c.given);
        EXPECT_EQ(std::string(sysop.sysop_password), c.password);
        EXPECT_EQ(cs.show_local, c.show_local);
        EXPECT_EQ(h.diagnostics.output, c.diagnostics);
        EXPECT_EQ(cs.port, 1);  // the positional arguments are read all the same
        EXPECT_EQ(cs.idle_allowed, 180);
    }
}

TEST(Limits, NumbersPast16And32Bits) {
    struct Case {
        std::vector<const char*> args;
        uint8_t port;
        uint16_t rate;
        int32_t time_allowed, idle_allowed;
        int result;  // -1: waiting for a key
    };
    const Case cases[] = {
        // 2^32 + 257, 2^32 + 2400, 2^32 + 45, and 20 digits (wrapped at 32 bits
        // 1661992959, whose low 16 bits are -1: the first wait ends the call).
        {{"4294967553", "4294969696", "4294967341", "99999999999999999999"}, 1, 2400, 2700, -1, 2},
        // Negative past 32 bits: -(2^32 - 2400) is 2400, -(2^32 - 45) is 45;
        // 65716 is 180 in 16 bits.
        {{"257", "-4294964896", "-4294967251", "65716"}, 1, 2400, 2700, 180, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Harness h;
        EXPECT_EQ(h.run({c.args[0], c.args[1], c.args[2], c.args[3]}), c.result);
        const CallSettings& cs = h.session.term.settings;
        EXPECT_EQ(cs.port, c.port);
        EXPECT_EQ(cs.rate, c.rate);
        EXPECT_EQ(cs.time_allowed, c.time_allowed);
        EXPECT_EQ(cs.idle_allowed, c.idle_allowed);
    }
}

// What a prompt sends: its text, then the echo of the field in cyan.
std::string echoed(const std::string& prompt, const std::string& echo) {
    return "\x1b[35m" + prompt + "\x1b[36m" + echo;
}

// A field longer than row 1 has room for: row 1 shows the prompt and the
// end of the typed text with the cursor behind it, the row never wraps
// (row 2 keeps the message's first line), and the extra key rang the bell.
void expect_field_shows(Harness& r, const std::string& prompt, const std::string& typed,
                        const std::string& first_line) {
    ASSERT_EQ(r.output().back(), '\a');
    Screen& screen = r.screen();
    const std::string row = screen.row(1);
    ASSERT_EQ(row.substr(0, prompt.size()), prompt);
    const std::string shown = row.substr(prompt.size());
    EXPECT_LE(row.size(), 79u);
    EXPECT_GE(shown.size(), (79 - prompt.size()) / 2);
    EXPECT_EQ(typed.substr(typed.size() - shown.size()), shown);
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), static_cast<int>(row.size()) + 1);
    EXPECT_EQ(screen.row(2), first_line);
}

// When the keys run out in the field, checks it as above and presses Enter.
void check_field_then_enter(Harness& r, const std::string& prompt, const std::string& typed,
                            const std::string& first_line) {
    r.waiter.before_wait = [&r, prompt, typed, first_line, done = false]() mutable {
        if (done) return;
        done = true;
        expect_field_shows(r, prompt, typed, first_line);
        r.line.type("\r");
    };
}

TEST(Limits, EveryFieldTakesItsLimitAndRingsForMore) {
    {
        SCOPED_TRACE("password, 20");
        Harness h;
        h.line.type("x\x0bP" + P20 + "X\r");
        EXPECT_EQ(h.run({("-P[" + P20 + "]").c_str(), "1", "2400", "45", "180"}), -1);
        EXPECT_EQ(h.session.sysop.sysop_access, 1);
        EXPECT_NE(h.line.output.find(echoed("Please Enter Password : ", std::string(20, '*')) +
                                     "\a\x1b[37m"),
                  std::string::npos);
    }
    const std::string name65 = std::string(61, 'n') + ".TXT";
    const std::string name64 = name65.substr(1);
    {
        SCOPED_TRACE("import file name, 65");
        Harness r(Start::call().file(name65, "one\r\n"));
        r.session.sysop.sysop_access = 1;
        check_field_then_enter(r, "File to Import : ", name65, "");
        EXPECT_EQ(r.press("\x0bI" + name65 + "Q"), -1);  // at the notice
        EXPECT_EQ(r.texts(), (std::vector<std::string>{"", "one"}));
        const std::string notice = "File, " + name65 + ", imported successfully.  Press a key ...";
        EXPECT_EQ(r.screen().row(1), notice.substr(0, 79));
    }
    {
        SCOPED_TRACE("export file name, 64");
        Harness r(Start::call().message({"text"}));
        r.session.sysop.sysop_access = 1;
        check_field_then_enter(r, "Fine name to export to : ", name64, "text");
        EXPECT_EQ(r.press("\x0b"
                          "E" +
                          name64 + "Q"),
                  -1);
        EXPECT_EQ(r.files.files[name64], "text\r\n");
        EXPECT_EQ(r.files.files.size(), 1u);
    }
    {
        SCOPED_TRACE("search text, 80");
        Harness r(Start::call().message({std::string(79, 'a')}));
        check_field_then_enter(r, "String to search for : ", std::string(80, 'a'),
                               std::string(79, 'a'));
        EXPECT_EQ(r.press("\x11"
                          "F" +
                          std::string(80, 'a') + "b"),
                  -1);
        EXPECT_EQ(std::string(r.session.search.search_string), std::string(80, 'a'));
        EXPECT_EQ(r.screen().row(1), "String Not Found, Press a key ...");
    }
    {
        SCOPED_TRACE("line number, 10");
        Harness r(Start::call().message({"0", "1", "2", "3", "4"}));
        // 2^32 + 1: line 1; the eleventh digit is refused.
        EXPECT_EQ(r.press("\x11G42949672975\r"), KEEP_EDITING);
        EXPECT_NE(r.output().find(echoed("Line to Goto : ", "4294967297") + "\a\x1b[37m"),
                  std::string::npos);
        EXPECT_EQ(r.ws.editor.current_line, 1);
        // 9999999999 wraps at 32 bits to 1410065407, whose low 16 bits are -7169.
        EXPECT_EQ(r.press("\x11G99999999999\r"), -1);
        EXPECT_EQ(r.screen().row(1), "Line 9999999999 Not in Range.");
        EXPECT_EQ(r.ws.editor.current_line, 1);
    }
}

}  // namespace
}  // namespace vorlan::test

// The stages as the line builds them from its options: made by name, and
// chained in their fixed order whatever the order of the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/stage_chain.hpp"
#include "linux/line_stages.hpp"

namespace vorlan::bytes {
namespace {

TEST(LineStages, OptionsNameTheirStages) {
    for (const char* name : {"telnet", "utf8", "vt", "bbs", "lean", "crlf"})
        EXPECT_NE(os::make_line_stage(name), nullptr) << name;
    for (const char* name : {"", "TELNET", "ansi", "utf-8"})
        EXPECT_EQ(os::make_line_stage(name), nullptr) << name;
}

TEST(LineStages, AllThreeChainedTelnetFirstInVtLast) {
    StageChain chain;
    ASSERT_TRUE(chain.build({"vt", "utf8", "telnet"}, os::make_line_stage));
    std::string to_line;
    chain.start(to_line);
    // The arrows' mode, through utf8 and telnet unchanged, then WILL ECHO.
    EXPECT_EQ(to_line.substr(0, 8), "\x1b[?1l\xFF\xFB\x01");

    // A window size offer, e acute split across two reads,
    // PgUp, and Backspace as DEL.
    std::string keys;
    to_line.clear();
    chain.receive("\xFF\xFB\x1F\xC3", keys, to_line);
    EXPECT_TRUE(chain.holding());
    chain.receive("\xA9\x1b[5~\x7f\r\n", keys, to_line);
    EXPECT_EQ(keys, "\x82\x12\x08\r");
    EXPECT_EQ(to_line, "");  // the window size offer grants our request: no answer

    // Out: code page 437 as UTF-8, then telnet's CR NUL (not yet binary).
    to_line.clear();
    chain.send("\xFB\xFF\r", to_line);
    EXPECT_EQ(to_line, std::string("\xE2\x88\x9A\xC2\xA0\r\0", 7));
}

// A relaying host's caller: Enter as CR LF, the two bytes a read apart,
// around PgDn and Backspace as DEL; toward the caller nothing changes.
TEST(LineStages, CrLfWithVtForARelayedCaller) {
    StageChain chain;
    ASSERT_TRUE(chain.build({"crlf", "vt"}, os::make_line_stage));
    std::string keys, to_line;
    chain.start(to_line);
    for (const char* read : {"Hi\r", "\n\x1b[6~", "\x7f\r", "\n"})
        chain.receive(read, keys, to_line);
    EXPECT_EQ(keys, "Hi\r\x03\x08\r");
    EXPECT_FALSE(chain.holding());
    chain.send("\r\n\xff", to_line);
    EXPECT_EQ(to_line, "\x1b[?1l\r\n\xff");  // the arrows' mode, from the start
}

// The caller's character set as the host tells it decides what the line
// does with a caller's UTF-8 and code page 437 bytes; the option utf8 then
// says only whether the program's output is encoded. Told nothing, utf8
// means what it always did.
TEST(LineStages, TheToldCharacterSetAndTheOptionUtf8) {
    using Charset = seam::Settings::Charset;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        Charset charset;
        std::string from_utf8;   // what a caller's C3 AC (i grave) gives
        std::string from_cp437;  // what a caller's 8Dh gives
        std::string out;         // what the program's 8Dh goes out as, after a C3 AC came
    };
    const Case cases[] = {
        {"nothing told, no option", {"vt"}, Charset::not_told, "\xC3\xAC", "\x8D", "\x8D"},
        {"nothing told, utf8", {"utf8"}, Charset::not_told, "\x8D", "", "\xC3\xAC"},
        {"UTF-8, the host converts the output", {"vt"}, Charset::utf8, "\x8D", "", "\x8D"},
        {"UTF-8, the program encodes", {"utf8", "vt"}, Charset::utf8, "\x8D", "", "\xC3\xAC"},
        {"code page 437, utf8 left out",
         {"utf8", "vt"},
         Charset::cp437,
         "\xC3\xAC",
         "\x8D",
         "\x8D"},
        {"learnt, the host converts", {"vt"}, Charset::from_caller, "\x8D", "\x8D", "\x8D"},
        {"learnt, the program encodes",
         {"telnet", "utf8", "lean"},
         Charset::from_caller,
         "\x8D",
         "\x8D",
         "\xC3\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageChain utf8_caller, cp437_caller;
        ASSERT_TRUE(os::build_line_stages(utf8_caller, c.options, c.charset));
        ASSERT_TRUE(os::build_line_stages(cp437_caller, c.options, c.charset));
        std::string keys, to_line;
        utf8_caller.receive("\xC3\xAC", keys, to_line);
        EXPECT_EQ(keys, c.from_utf8);
        to_line.clear();
        utf8_caller.send("\x8D", to_line);
        EXPECT_EQ(to_line.substr(to_line.size() - c.out.size()), c.out);
        keys.clear();
        cp437_caller.receive("\x8D", keys, to_line);
        EXPECT_EQ(keys, c.from_cp437);
    }
}

TEST(LineStages, TelnetAloneDoublesFf) {
    StageChain chain;
    ASSERT_TRUE(chain.build({"telnet"}, os::make_line_stage));
    std::string to_line;
    chain.send("\xDB\xFF", to_line);
    EXPECT_EQ(to_line, "\xDB\xFF\xFF");
}

}  // namespace
}  // namespace vorlan::bytes

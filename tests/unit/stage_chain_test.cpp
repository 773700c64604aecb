// The stages as the line builds them from its options: made by name, and
// chained in their fixed order whatever the order of the options.
#include <gtest/gtest.h>

#include <string>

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

TEST(LineStages, TelnetAloneDoublesFf) {
    StageChain chain;
    ASSERT_TRUE(chain.build({"telnet"}, os::make_line_stage));
    std::string to_line;
    chain.send("\xDB\xFF", to_line);
    EXPECT_EQ(to_line, "\xDB\xFF\xFF");
}

}  // namespace
}  // namespace vorlan::bytes

// The stages as the line builds them from its options: made by name, and
// chained in their fixed order whatever the order of the options.
#include <gtest/gtest.h>

#include <string>

#include "platform/line_filters.hpp"
#include "platform/line_pipeline.hpp"

namespace vorlan::platform {
namespace {

TEST(LineFilters, OptionsNameTheirStages) {
    for (const char* name : {"telnet", "utf8", "vt", "crlf"})
        EXPECT_NE(make_line_filter(name), nullptr) << name;
    for (const char* name : {"", "TELNET", "ansi", "utf-8"})
        EXPECT_EQ(make_line_filter(name), nullptr) << name;
}

TEST(LineFilters, AllThreeChainedTelnetFirstInVtLast) {
    LinePipeline pipeline;
    ASSERT_TRUE(pipeline.build({"vt", "utf8", "telnet"}, make_line_filter));
    std::string to_line;
    pipeline.start(to_line);
    EXPECT_EQ(to_line.substr(0, 3), "\xFF\xFB\x01");  // WILL ECHO first

    // A window size offer, e acute split across two reads,
    // PgUp, and Backspace as DEL.
    std::string keys;
    to_line.clear();
    pipeline.receive("\xFF\xFB\x1F\xC3", keys, to_line);
    EXPECT_TRUE(pipeline.holding());
    pipeline.receive("\xA9\x1b[5~\x7f\r\n", keys, to_line);
    EXPECT_EQ(keys, "\x82\x12\x08\r");
    EXPECT_EQ(to_line, "\xFF\xFE\x1F");  // DONT NAWS, raw on the line

    // Out: code page 437 as UTF-8, then telnet's CR NUL (not yet binary).
    to_line.clear();
    pipeline.send("\xFB\xFF\r", to_line);
    EXPECT_EQ(to_line, std::string("\xE2\x88\x9A\xC2\xA0\r\0", 7));
}

// A relaying host's caller: Enter as CR LF, the two bytes a read apart,
// around PgDn and Backspace as DEL; toward the caller nothing changes.
TEST(LineFilters, CrLfWithVtForARelayedCaller) {
    LinePipeline pipeline;
    ASSERT_TRUE(pipeline.build({"crlf", "vt"}, make_line_filter));
    std::string keys, to_line;
    pipeline.start(to_line);
    for (const char* read : {"Hi\r", "\n\x1b[6~", "\x7f\r", "\n"})
        pipeline.receive(read, keys, to_line);
    EXPECT_EQ(keys, "Hi\r\x03\x08\r");
    EXPECT_FALSE(pipeline.holding());
    pipeline.send("\r\n\xff", to_line);
    EXPECT_EQ(to_line, "\r\n\xff");
}

TEST(LineFilters, TelnetAloneDoublesFf) {
    LinePipeline pipeline;
    ASSERT_TRUE(pipeline.build({"telnet"}, make_line_filter));
    std::string to_line;
    pipeline.send("\xDB\xFF", to_line);
    EXPECT_EQ(to_line, "\xDB\xFF\xFF");
}

}  // namespace
}  // namespace vorlan::platform

// The crlf stage: a relaying host's CR LF and CR NUL reach the editor as one
// CR, whether the pair comes in one read or a byte per read; nothing else
// changes, either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/crlf_stage.hpp"

namespace vorlan::bytes {
namespace {

std::string nul(const char* before, const char* after) {
    return std::string(before) + '\0' + after;
}

TEST(CrLfStage, KeysTable) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // one string per read from the line
        std::string keys;                // what reaches the editor
    };
    const Case cases[] = {
        {"CR LF is one Enter", {"a\r\nb"}, "a\rb"},
        {"CR NUL is one Enter", {nul("a\r", "b")}, "a\rb"},
        {"a byte per read, as a relay hands it on", {"a", "\r", "\n", "b"}, "a\rb"},
        {"CR NUL split", {"\r", std::string(1, '\0')}, "\r"},
        {"two Enters", {"\r\n\r\n"}, "\r\r"},
        {"CR alone", {"\r", "x"}, "\rx"},
        {"CR CR LF", {"\r\r\n"}, "\r\r"},
        {"only the first LF after a CR", {"\r\n\n"}, "\r\n"},
        {"CR LF NUL keeps the NUL", {nul("\r\n", "")}, nul("\r", "")},
        {"a byte between ends the pair", {"\rx\n"}, "\rx\n"},
        {"bare LF stays", {"\n"}, "\n"},
        {"bare NUL stays", {nul("", "")}, nul("", "")},
        {"LF CR stays", {"\n\r"}, "\n\r"},
        {"control keys and the upper half pass",
         {"\x0b"
          "d\x1b[A\xff\x8d"},
         "\x0b"
         "d\x1b[A\xff\x8d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrLfStage stage;
        std::string keys, answer;
        for (const std::string& r : c.reads) stage.receive(r, keys, answer);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(answer, "");
        EXPECT_FALSE(stage.holding());
    }
}

TEST(CrLfStage, OutputPassesUnchanged) {
    CrLfStage stage;
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    all += "\r\n\r";
    std::string out;
    stage.send(all, out);
    EXPECT_EQ(out, all);
}

}  // namespace
}  // namespace vorlan::bytes

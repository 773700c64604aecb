// The UTF-8 codec that the line's utf8 stage, the key decoder, the local
// console and the host's texts share: each length at its bounds both ways,
// and what is no character (overlong, surrogate, too large, cut short or
// broken off), told apart as its readers need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/utf8.hpp"

namespace vorlan::bytes::utf8 {
namespace {

TEST(Utf8Codec, EachLengthAtItsBoundsBothWays) {
    struct Case {
        char32_t code;
        std::string bytes;
    };
    const Case cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0xE9, "\xc3\xa9"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0x20AC, "\xe2\x82\xac"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x1F600, "\xf0\x9f\x98\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(c.code));
        std::string out = "x";
        append(c.code, out);
        EXPECT_EQ(out, "x" + c.bytes);
        const Decoded d = decode_at(out, 1);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.length, c.bytes.size());
        EXPECT_EQ(continuation_bytes(static_cast<uint8_t>(c.bytes[0])),
                  static_cast<int>(c.bytes.size()) - 1);
    }
}

// Whether the byte that ends a non-character belongs to it (invalid) or
// stands on its own (broken) is what lets a reader take that byte afresh.
TEST(Utf8Codec, WhatIsNoCharacter) {
    struct Case {
        const char* name;
        std::string bytes;
        Reader::Step last;  // the reader's step at the last byte
    };
    const Case cases[] = {
        {"overlong NUL", "\xc0\x80", Reader::Step::broken},  // C0h starts nothing
        {"overlong in three bytes", "\xe0\x9f\xbf", Reader::Step::invalid},
        {"overlong in four bytes", "\xf0\x8f\xbf\xbf", Reader::Step::invalid},
        {"a surrogate", "\xed\xa0\x80", Reader::Step::invalid},
        {"above 10FFFFh", "\xf4\x90\x80\x80", Reader::Step::invalid},
        {"F5h starts nothing", "\xf5\x80\x80\x80", Reader::Step::broken},
        {"a continuation byte alone", "\x80", Reader::Step::broken},
        {"broken off by ASCII",
         "\xe2\x82"
         "A",
         Reader::Step::broken},
        {"broken off by a lead byte", "\xc3\xc3", Reader::Step::broken},
        {"cut short", "\xe2\x82", Reader::Step::more},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_at(c.bytes, 0).length, 0u);
        Reader reader;
        Reader::Step step = Reader::Step::broken;
        const auto lead = static_cast<uint8_t>(c.bytes[0]);
        if (continuation_bytes(lead) > 0) {
            reader.start(lead);
            for (size_t i = 1; i < c.bytes.size(); ++i)
                step = reader.next(static_cast<uint8_t>(c.bytes[i]));
        }
        EXPECT_EQ(step, c.last);
        EXPECT_EQ(reader.reading(), c.last == Reader::Step::more);
    }
}

}  // namespace
}  // namespace vorlan::bytes::utf8

// Code page 437 <-> Unicode, as the console and the line's utf8 option use it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bytes/cp437.hpp"

namespace vorlan::bytes {
namespace {

TEST(Cp437, AsciiMapsToItself) {
    for (int b = 0; b < 0x80; ++b) {
        EXPECT_EQ(cp437::to_unicode(static_cast<uint8_t>(b)), static_cast<char32_t>(b)) << b;
        EXPECT_EQ(cp437::from_unicode(static_cast<char32_t>(b)), b) << b;
    }
}

TEST(Cp437, UpperHalfRoundTrips) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char32_t cp = cp437::to_unicode(static_cast<uint8_t>(b));
        EXPECT_GE(cp, 0xA0u) << std::hex << b;
        EXPECT_EQ(cp437::from_unicode(cp), b) << std::hex << b;
    }
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        uint8_t byte;
        char32_t cp;
    };
    const Case cases[] = {
        {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xC4, U'\u2500'},
        {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'},
        {0xFB, U'\u221A'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp437::to_unicode(c.byte), c.cp) << std::hex << int{c.byte};
}

TEST(Cp437, CharactersItLacksAreRefused) {
    EXPECT_EQ(cp437::from_unicode(U'\u20AC'), -1);      // euro sign
    EXPECT_EQ(cp437::from_unicode(U'\u0100'), -1);      // A with macron
    EXPECT_EQ(cp437::from_unicode(U'\U0001F600'), -1);  // an emoji
    EXPECT_EQ(cp437::from_unicode(0x80), -1);           // C1 control
}

TEST(Cp437, LookAlikesMapToThePcGlyph) {
    EXPECT_EQ(cp437::from_unicode(U'\u03B2'), 0xE1);  // beta as the PC's sharp s
    EXPECT_EQ(cp437::from_unicode(U'\u03BC'), 0xE6);  // mu as the micro sign
}

// A name as a host gives it: UTF-8 when it is valid UTF-8, else already
// code page 437 bytes.
TEST(Cp437, HostTextIsUtf8WhereItIsValidUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ann Other", "Ann Other"},
        {"\xc3\x89mile Zola", "\x90mile Zola"},        // UTF-8 E acute
        {"J\xc3\xbcrgen \xc3\x96", "J\x81rgen \x99"},  // u and O with diaeresis
        {"\xc5\x81ukasz", "ukasz"},                    // L with stroke: none in 437
        {"\xe2\x98\xba Bob", " Bob"},                  // a glyph of a control byte
        {"\x90mile Zola", "\x90mile Zola"},            // code page 437 already
        {"Zola \xc3", "Zola \xc3"},                    // cut short
        {"\xc0\x80 x", "\xc0\x80 x"},                  // overlong
        {"\xed\xa0\x80", "\xed\xa0\x80"},              // a surrogate
        {"\xc3\x89 \x90", "\xc3\x89 \x90"},            // partly valid: all as it is
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(cp437::from_host_text(given), expected) << given;
}

}  // namespace
}  // namespace vorlan::bytes

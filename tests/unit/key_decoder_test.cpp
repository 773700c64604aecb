// Key decoding of the local console: terminal sequences to BIOS key words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/key_decoder.hpp"

namespace vorlan::bytes {
namespace {

// Feeds the bytes in one read or one byte per read, all stamped 1000, so no delay can run out
// between them. The tick comes before the keys are collected, because a lone ESC or an unfinished
// sequence is settled only once the delay has passed.
std::vector<int> decode(const std::string& bytes, bool utf8 = false, bool byte_by_byte = false) {
    KeyDecoder d(utf8);
    if (byte_by_byte) {
        for (char c : bytes) d.feed(std::string(1, c), 1000);
    } else {
        d.feed(bytes, 1000);
    }
    d.tick(1000 + KeyDecoder::ESC_DELAY_MS);  // whatever is held goes
    std::vector<int> keys;
    while (d.has_key()) keys.push_back(d.take());
    return keys;
}

// Turns key words into text so that a mismatch prints readably: {0x4800, 'b'} becomes "4800 0062
// ". A word of up to four digits needs six bytes with its space and terminator, which fits the
// buffer.
std::string hex(const std::vector<int>& keys) {
    std::string out;
    char buf[8];
    for (int k : keys) {
        std::snprintf(buf, sizeof buf, "%04X ", k);
        out += buf;
    }
    return out;
}

// An empty list of words means that the bytes must produce no key at all.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> words;
};

// A key without a character has its scan code in the high byte and zero in the low one, so Up,
// scan code 48h, is 4800h. Plain keys are the character alone: Enter is 000Dh, with no scan code.
// ESC O begins the application-mode sequences and is also Alt-O, so only the delay can decide
// between them. Literals such as Alt-A are split because the letter or digit after the escape
// would be read as part of it.
const Case KEYS[] = {
    // xterm, normal and application cursor mode
    {"Up", "\x1b[A", {0x4800}},
    {"Down", "\x1b[B", {0x5000}},
    {"Right", "\x1b[C", {0x4D00}},
    {"Left", "\x1b[D", {0x4B00}},
    {"Up (application)", "\x1bOA", {0x4800}},
    {"Down (application)", "\x1bOB", {0x5000}},
    {"Right (application)", "\x1bOC", {0x4D00}},
    {"Left (application)", "\x1bOD", {0x4B00}},
    {"Home xterm", "\x1b[H", {0x4700}},
    {"End xterm", "\x1b[F", {0x4F00}},
    {"Home application", "\x1bOH", {0x4700}},
    {"End application", "\x1bOF", {0x4F00}},
    // VT220 and the Linux console
    {"Home VT220", "\x1b[1~", {0x4700}},
    {"Ins", "\x1b[2~", {0x5200}},
    {"Del", "\x1b[3~", {0x5300}},
    {"End VT220", "\x1b[4~", {0x4F00}},
    {"PgUp", "\x1b[5~", {0x4900}},
    {"PgDn", "\x1b[6~", {0x5100}},
    {"Home rxvt", "\x1b[7~", {0x4700}},
    {"End rxvt", "\x1b[8~", {0x4F00}},
    // Ctrl with the grey keys
    {"Ctrl-Left", "\x1b[1;5D", {0x7300}},
    {"Ctrl-Right", "\x1b[1;5C", {0x7400}},
    {"Ctrl-End", "\x1b[1;5F", {0x7500}},
    {"Ctrl-PgDn", "\x1b[6;5~", {0x7600}},
    {"Ctrl-Home", "\x1b[1;5H", {0x7700}},
    {"Ctrl-PgUp", "\x1b[5;5~", {0x8400}},
    {"Ctrl-Left rxvt", "\x1bOd", {0x7300}},
    {"Ctrl-Right rxvt", "\x1bOc", {0x7400}},
    {"Ctrl-Home rxvt", "\x1b[7^", {0x7700}},
    {"Ctrl-End rxvt", "\x1b[8^", {0x7500}},
    {"Ctrl-PgUp rxvt", "\x1b[5^", {0x8400}},
    {"Ctrl-PgDn rxvt", "\x1b[6^", {0x7600}},
    {"Ctrl-Left, modifier in SS3", "\x1bO5D", {0x7300}},
    {"Shift-Up is Up", "\x1b[1;2A", {0x4800}},
    {"Alt-Up", "\x1b[1;3A", {0x9800}},
    // Function keys
    {"F1 xterm", "\x1bOP", {0x3B00}},
    {"F2 xterm", "\x1bOQ", {0x3C00}},
    {"F3 xterm", "\x1bOR", {0x3D00}},
    {"F4 xterm", "\x1bOS", {0x3E00}},
    {"F1 VT220", "\x1b[11~", {0x3B00}},
    {"F4 VT220", "\x1b[14~", {0x3E00}},
    {"F5", "\x1b[15~", {0x3F00}},
    {"F6", "\x1b[17~", {0x4000}},
    {"F7", "\x1b[18~", {0x4100}},
    {"F8", "\x1b[19~", {0x4200}},
    {"F9", "\x1b[20~", {0x4300}},
    {"F10", "\x1b[21~", {0x4400}},
    {"F1 Linux console", "\x1b[[A", {0x3B00}},
    {"F5 Linux console", "\x1b[[E", {0x3F00}},
    {"Shift-F1", "\x1b[1;2P", {0x5400}},
    {"Ctrl-F10", "\x1b[21;5~", {0x6700}},
    {"F11", "\x1b[23~", {0x8500}},
    {"Shift-Tab", "\x1b[Z", {0x0F00}},
    // Alt with a letter, as on the PC
    {"Alt-K", "\x1bk", {0x2500}},
    {"Alt-K capital", "\x1bK", {0x2500}},
    {"Alt-Q", "\x1bq", {0x1000}},
    {"Alt-A",
     "\x1b"
     "a",
     {0x1E00}},
    {"Alt-M", "\x1bm", {0x3200}},
    {"Alt-X", "\x1bx", {0x2D00}},
    {"Alt-1",
     "\x1b"
     "1",
     {0x7800}},
    {"Alt-O after the delay", "\x1bO", {0x1800}},
    // Plain keys
    {"Backspace DEL", "\x7f", {0x08}},
    {"Backspace BS", "\x08", {0x08}},
    {"Enter", "\r", {0x0D}},
    {"Tab", "\t", {0x09}},
    {"Ctrl-K", "\x0b", {0x0B}},
    {"NUL is Ctrl-@, never a word of 0", std::string(1, '\0'), {0x0300}},
    {"letters", "aZ", {'a', 'Z'}},
    {"byte 82h as it is without UTF-8", "\x82", {0x82}},
    {"lone Esc", "\x1b", {0x1B}},
    {"Esc Esc", "\x1b\x1b", {0x1B, 0x1B}},
    {"Esc then a key that is no letter", "\x1b!", {0x1B, '!'}},
    {"Esc then Enter", "\x1b\r", {0x1B, 0x0D}},
    {"keys around a sequence", "a\x1b[Ab", {'a', 0x4800, 'b'}},
    {"two sequences back to back", "\x1b[6~\x1b[5~", {0x5100, 0x4900}},
    // Sequences that are no key are swallowed whole
    {"unknown tilde key", "\x1b[99~x", {'x'}},
    {"cursor report", "\x1b[12;40Rx", {'x'}},
    {"private report", "\x1b[?1;2cx", {'x'}},
    {"cut off after its parameters", "\x1b[1;", {}},
};

// Each entry is decoded by a new KeyDecoder, so nothing held from one case can leak into the next.
TEST(KeyDecoder, Table) {
    for (const Case& c : KEYS) {
        EXPECT_EQ(hex(decode(c.bytes)), hex(c.words)) << c.what;
    }
}

// The same table with each byte as a read of its own: the decoder has to carry a partial sequence
// from one feed to the next and still give identical words, including for sequences that are
// swallowed.
TEST(KeyDecoder, SequencesSplitByteByByte) {
    for (const Case& c : KEYS) {
        EXPECT_EQ(hex(decode(c.bytes, false, true)), hex(c.words)) << c.what;
    }
}

// Pins the limit to the millisecond: one before it the ESC is still held, exactly at it the key is
// released. release_at() gives an absolute time on the caller's clock, and goes back to
// NOTHING_HELD once nothing is pending.
TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
    KeyDecoder d;
    d.feed("\x1b", 5000);
    EXPECT_FALSE(d.has_key());
    EXPECT_EQ(d.release_at(), 5000 + KeyDecoder::ESC_DELAY_MS);
    d.tick(5000 + KeyDecoder::ESC_DELAY_MS - 1);
    EXPECT_FALSE(d.has_key());
    d.tick(5000 + KeyDecoder::ESC_DELAY_MS);
    EXPECT_EQ(d.take(), 0x1B);
    EXPECT_EQ(d.release_at(), KeyDecoder::NOTHING_HELD);
}

// The delay is counted from the latest byte, not from the ESC. B arrives 70 ms after the ESC but
// 40 ms after the bracket, and the three bytes must still become one Down key, with no stray Esc,
// bracket or letter left behind.
TEST(KeyDecoder, RestOfASequenceWithinTheDelayCompletesIt) {
    KeyDecoder d;
    d.feed("\x1b", 5000);
    d.tick(5030);
    d.feed("[", 5030);
    d.tick(5060);  // 30 ms after the last byte: still held
    d.feed("B", 5070);
    EXPECT_EQ(d.take(), 0x5000);
    EXPECT_FALSE(d.has_key());
}

TEST(KeyDecoder, Utf8TypedKeysArriveAsCodePage437) {
    // C3 A9 is U+00E9, which code page 437 holds at 82h; a character with no place there, like the
    // euro, is dropped and its neighbours are kept. C0 9B would come out as 1Bh if its bits were
    // simply joined, so overlong forms must be refused or they would type an Esc. A lead byte
    // followed by ASCII is lost, but the ASCII key is not.
    const Case cases[] = {
        {"e acute", "\xc3\xa9", {0x82}},
        {"pound", "\xc2\xa3", {0x9C}},
        {"box drawing", "\xe2\x95\x94", {0xC9}},
        {"check mark", "\xe2\x88\x9a", {0xFB}},
        {"no such character (euro)",
         "a\xe2\x82\xac"
         "b",
         {'a', 'b'}},
        {"emoji", "\xf0\x9f\x98\x80", {}},
        {"stray continuation byte", "\xa9x", {'x'}},
        {"broken off by ASCII", "\xc3x", {'x'}},
        {"overlong ESC", "\xc0\x9b", {}},
        {"half a character at the delay", "\xe2\x95", {}},
        {"ASCII unchanged", "Hi\r", {'H', 'i', 0x0D}},
    };
    // Each case runs whole and then split, since a character of several bytes can be divided
    // between reads and must be put together across feeds.
    for (const Case& c : cases) {
        EXPECT_EQ(hex(decode(c.bytes, true)), hex(c.words)) << c.what;
        EXPECT_EQ(hex(decode(c.bytes, true, true)), hex(c.words)) << c.what << " (split)";
    }
}

}  // namespace
}  // namespace vorlan::bytes

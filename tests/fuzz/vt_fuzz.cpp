// The vt and bbs stages. The input builds what a VT220, xterm, PuTTY or
// SyncTERM caller types: text, the keys of the terminals' own tables, whole
// CSI and SS3 sequences with any parameters, the Linux console's ESC [ [
// keys, and ESC with another byte, cut into reads anywhere. The editor must
// get the text (DEL as Backspace, or as Delete on a BBS terminal), each
// known key as what the table says, nothing of any other sequence but the
// form of one key, nothing of Alt with a character key, and an ESC with a
// control byte that starts no sequence as it came. Any
// bytes at all must give the same keys at once or one by one, never a DEL
// and never a NUL but the first of a key pair; sent toward the caller they
// pass in order with only the stage's own bytes added.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytes/vt_stage.hpp"
#include "stage_reads.hpp"

using vorlan::bytes::Keyboard;
using vorlan::bytes::VtStage;

namespace {

constexpr char ESC = '\x1b';

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

char typed(char c, Keyboard keyboard) {
    if (c != '\x7f') return c;
    return keyboard == Keyboard::bbs ? '\x1a' : '\b';
}

struct Known {
    const char* sequence;
    const char* vt;  // what the editor gets, as a string of its own length
    size_t vt_length;
    const char* bbs;  // nullptr: as vt
    size_t bbs_length;
};
constexpr Known KNOWN[] = {
    {"\x1b[5~", "\x12", 1, nullptr, 0},     {"\x1b[V", "\x12", 1, nullptr, 0},
    {"\x1b[6~", "\x03", 1, nullptr, 0},     {"\x1b[U", "\x03", 1, nullptr, 0},
    {"\x1b[2~", "\x16", 1, nullptr, 0},     {"\x1b[@", "\x16", 1, nullptr, 0},
    {"\x1b[3~", "\x1a", 1, nullptr, 0},     {"\x1b[A", "\0\x48", 2, nullptr, 0},
    {"\x1bOB", "\0\x50", 2, nullptr, 0},    {"\x1b[1;2C", "\0\x4d", 2, nullptr, 0},
    {"\x1b[H", "\0\x47", 2, nullptr, 0},    {"\x1b[1~", "\0\x47", 2, nullptr, 0},
    {"\x1bOH", "\0\x47", 2, nullptr, 0},    {"\x1b[F", "\0\x4f", 2, nullptr, 0},
    {"\x1b[4~", "\0\x4f", 2, nullptr, 0},   {"\x1b[K", "", 0, "\0\x4f", 2},
    {"\x1b[1;5H", "\0\x77", 2, nullptr, 0}, {"\x1b[1;5F", "\0\x75", 2, nullptr, 0},
    {"\x1b[5;5~", "\0\x84", 2, nullptr, 0}, {"\x1b[6;5~", "\0\x76", 2, nullptr, 0},
    {"\x1b[1;5C", "\x06", 1, nullptr, 0},   {"\x1b[1;5D", "\x01", 1, nullptr, 0},
    {"\x1b[11~", "", 0, nullptr, 0},        {"\x1b[Z", "", 0, nullptr, 0},
    {"\x1bOD", "\x01", 1, "\0\x4b", 2},     {"\x1bOC", "\x06", 1, "\0\x4d", 2},
};

// What any one key may give: nothing, a control key, a pair.
bool one_key(const std::string& keys) {
    if (keys.empty()) return true;
    // The one-key commands, and the keypad's Enter (ESC O M).
    if (keys.size() == 1)
        return std::string("\x12\x03\x16\x1a\x01\x06\r").find(keys[0]) != std::string::npos;
    if (keys.size() != 2 || keys[0] != '\0') return false;
    // The arrows, Home, End and the Ctrl forms of Home, End, PgUp and PgDn.
    const auto scan = static_cast<unsigned char>(keys[1]);
    return scan == 0x48 || scan == 0x50 || scan == 0x4D || scan == 0x4B || scan == 0x47 ||
           scan == 0x4F || scan == 0x75 || scan == 0x76 || scan == 0x77 || scan == 0x84;
}

std::string parameters(FuzzedDataProvider& in) {
    std::string p;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 20);
    for (size_t i = 0; i < n; ++i) {
        // Digits and ";" mostly, now and then any parameter or intermediate.
        p += in.ConsumeBool() ? "0123456789;"[in.ConsumeIntegralInRange<int>(0, 10)]
                              : static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0x3F));
    }
    return p;
}

std::string receive_all(Keyboard keyboard, const std::string& wire,
                        const std::vector<size_t>& cuts) {
    return vorlan::fuzz::receive_in_reads<VtStage>(wire, cuts, keyboard);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Keyboard keyboard = in.ConsumeBool() ? Keyboard::bbs : Keyboard::vt;
    VtStage stage(keyboard);  // fed a whole piece at a time
    std::string wire, keys_by_piece;
    std::vector<size_t> cuts;
    while (in.remaining_bytes() > 0) {
        std::string piece;
        std::string expected;
        bool any_key = false;  // the piece is a sequence no table knows
        switch (in.ConsumeIntegralInRange<int>(0, 6)) {
            case 0:
                for (const char c : in.ConsumeRandomLengthString(16)) {
                    if (c == ESC || c == '\0') continue;
                    piece += c;
                    expected += typed(c, keyboard);
                }
                break;
            case 1: {
                const Known& k = KNOWN[in.ConsumeIntegralInRange<size_t>(0, std::size(KNOWN) - 1)];
                piece = k.sequence;
                expected = keyboard == Keyboard::bbs && k.bbs != nullptr
                               ? std::string(k.bbs, k.bbs_length)
                               : std::string(k.vt, k.vt_length);
                break;
            }
            case 2: {
                const std::string p = parameters(in);
                char final_byte = static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0x7E));
                if (p.empty() && final_byte == '[') final_byte = '~';  // ESC [ [ is case 4
                piece = std::string{ESC, '['} + p + final_byte;
                any_key = true;
                break;
            }
            case 3:
                piece = std::string{ESC, 'O'} + parameters(in) +
                        static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0x7E));
                any_key = true;
                break;
            case 4:
                piece = std::string{ESC, '[', '['} +
                        static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0x7E));
                break;
            case 5:
                cuts.push_back(wire.size());
                break;
            default: {
                char c = static_cast<char>(in.ConsumeIntegral<uint8_t>());
                if (c == ESC || c == '[' || c == 'O' || c == '\0') c = 'x';
                piece = std::string{ESC, c};
                // Alt with a character key is taken whole; ESC with a
                // control byte passes as it came.
                const auto byte = static_cast<unsigned char>(c);
                expected = byte >= 0x20 && byte <= 0x7E ? std::string()
                                                        : std::string{ESC, typed(c, keyboard)};
                break;
            }
        }
        std::string keys, answer;
        stage.receive(piece, keys, answer);
        if (stage.holding()) fail("a whole piece is still held");
        if (any_key ? !one_key(keys) : keys != expected) {
            for (const std::string* s : {&piece, &keys, &expected}) {
                for (const char c : *s)
                    std::fprintf(stderr, "%02x ", static_cast<unsigned char>(c));
                std::fprintf(stderr, "| ");
            }
            fail("keys differ from what was typed (the piece, its keys, the keys wanted)");
        }
        wire += piece;
        keys_by_piece += keys;
    }
    if (receive_all(keyboard, wire, cuts) != keys_by_piece) fail("keys depend on the reads");

    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::vector<size_t> every_byte = vorlan::fuzz::every_byte(raw.size());
    for (const Keyboard k : {Keyboard::vt, Keyboard::bbs}) {
        const std::string keys = receive_all(k, raw, {});
        if (keys != receive_all(k, raw, every_byte)) fail("raw input depends on how it is cut");
        if (keys.find('\x7f') != std::string::npos) fail("a DEL reached the editor");
        for (size_t i = keys.find('\0'); i != std::string::npos; i = keys.find('\0', i + 2)) {
            if (i + 1 >= keys.size() || !one_key(keys.substr(i, 2)))
                fail("a NUL not of a key pair");
        }
        // Out: the bytes in order, with the scrolling region before the
        // first form feed and, with vt, a home after every ESC [ 2 J, however
        // the bytes are cut.
        std::string wanted = raw;
        if (k == Keyboard::vt) {
            for (size_t at = wanted.find("\x1b[2J"); at != std::string::npos;
                 at = wanted.find("\x1b[2J", at + 7))
                wanted.insert(at + 4, "\x1b[H");
        }
        if (const size_t ff = wanted.find('\f'); ff != std::string::npos)
            wanted.insert(ff, "\x1b[1;25r");
        for (const bool bytewise : {false, true}) {
            VtStage out(k);
            std::string sent;
            if (bytewise) {
                for (const char c : raw) out.send(std::string_view(&c, 1), sent);
            } else {
                out.send(raw, sent);
            }
            if (sent != wanted) fail("output is not the bytes with the stage's own");
        }
    }
    return 0;
}

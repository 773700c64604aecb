// The utf8 stage, both ways, on any bytes. Toward the caller each byte must
// become exactly one code point (so each keeps one screen column): ASCII as
// itself, 80h to FFh as its code page 437 glyph, never a C1 control; and
// reading that output back must give the bytes again, however it is cut.
// From the caller, ASCII always passes in order, and there are never more
// keys than characters typed, whether the bytes come at once or one by one.
// A caller nobody told about gets every byte through as it is until a valid
// UTF-8 sequence of two bytes or more comes, and no more keys than bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytes/cp437.hpp"
#include "bytes/utf8_stage.hpp"
#include "stage_reads.hpp"

using vorlan::bytes::Utf8Stage;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Strict UTF-8: the code points, or false at any malformed sequence.
bool decode(const std::string& s, std::u32string& out) {
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        int length = 0;
        char32_t cp = 0, smallest = 0;
        if (lead < 0x80) {
            length = 1, cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, cp = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, cp = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, cp = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(length) > s.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out += cp;
        i += static_cast<size_t>(length);
    }
    return true;
}

std::string ascii_of(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x80) out += c;
    }
    return out;
}

// Characters begun: ASCII bytes and lead bytes.
size_t characters(const std::string& s) {
    size_t n = 0;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80 || (b >= 0xC2 && b <= 0xF4)) ++n;
    }
    return n;
}

// True when a valid UTF-8 sequence of two bytes or more begins somewhere.
bool holds_utf8_sequence(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead < 0xC2 || lead > 0xF4) continue;
        const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::u32string one;
        if (i + length <= s.size() && decode(s.substr(i, length), one)) return true;
    }
    return false;
}

// Reads cut after every byte whose value is a multiple of `every`, then a
// quiet line.
std::string receive_cut(const std::string& bytes, unsigned every,
                        Utf8Stage::Caller caller = Utf8Stage::Caller::utf8) {
    std::vector<size_t> cuts;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) % every == 0) cuts.push_back(i + 1);
    }
    return vorlan::fuzz::receive_in_reads<Utf8Stage>(bytes, cuts, caller);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    Utf8Stage out_filter;
    std::string sent;
    out_filter.send(bytes, sent);
    std::u32string shown;
    if (!decode(sent, shown)) fail("output is not UTF-8");
    if (shown.size() != bytes.size()) fail("not one code point per byte");
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80 ? shown[i] != b : shown[i] != vorlan::bytes::cp437::to_unicode(b))
            fail("a byte is not its glyph");
        if (shown[i] >= 0x80 && shown[i] < 0xA0) fail("a C1 control sent");
    }
    for (const unsigned every : {1u, 3u, 64u, 256u}) {
        if (receive_cut(sent, every) != bytes) fail("the glyphs do not read back as the bytes");
    }

    const std::string keys = receive_cut(bytes, 256);
    if (keys != receive_cut(bytes, 1) || keys != receive_cut(bytes, 7))
        fail("input depends on how it is cut");
    if (ascii_of(keys) != ascii_of(bytes)) fail("ASCII not passed in order");
    if (keys.size() > characters(bytes)) fail("more keys than characters");

    const std::string learnt = receive_cut(bytes, 256, Utf8Stage::Caller::unknown);
    if (learnt != receive_cut(bytes, 1, Utf8Stage::Caller::unknown) ||
        learnt != receive_cut(bytes, 7, Utf8Stage::Caller::unknown))
        fail("a caller's learnt input depends on how it is cut");
    if (ascii_of(learnt) != ascii_of(bytes)) fail("ASCII not passed in order, learnt");
    if (learnt.size() > bytes.size()) fail("more keys than bytes, learnt");
    if (!holds_utf8_sequence(bytes) && learnt != bytes)
        fail("a code page 437 caller's bytes were changed");
    return 0;
}

// The upper half of code page 437 as Unicode code points, and the reverse
// lookup used for keys typed as UTF-8.
#include "bytes/cp437.hpp"

#include <array>
#include <cstddef>

#include "bytes/utf8.hpp"

namespace vorlan::bytes::cp437 {

namespace {

constexpr std::array<char16_t, 128> UPPER_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// Characters that look the same as a code page 437 glyph and that terminals
// and keyboards commonly produce in its place.
struct Alias {
    char32_t cp;
    uint8_t byte;
};
constexpr Alias ALIASES[] = {
    {0x03B2, 0xE1},  // Greek small beta: the PC's sharp s doubled as beta
    {0x03BC, 0xE6},  // Greek small mu: the PC's micro sign
    {0x2126, 0xEA},  // ohm sign: Greek capital omega
    {0x2205, 0xED},  // empty set: the PC's phi
    {0x2208, 0xEE},  // element of: the PC's epsilon
};

}  // namespace

char32_t to_unicode(uint8_t byte) {
    if (byte < 0x80) return byte;
    return UPPER_HALF[byte - 0x80];
}

int from_unicode(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    for (size_t i = 0; i < UPPER_HALF.size(); ++i) {
        if (UPPER_HALF[i] == cp) return static_cast<int>(0x80 + i);
    }
    for (const Alias& alias : ALIASES) {
        if (alias.cp == cp) return alias.byte;
    }
    return -1;
}

std::string from_host_text(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const auto [cp, length] = utf8::decode_at(text, at);
        if (length == 0) return std::string(text);
        const int byte = from_unicode(cp);
        // A character of two bytes or more never stands for a control byte.
        if (length == 1 || byte >= 0x80) out += static_cast<char>(byte);
        at += length;
    }
    return out;
}

}  // namespace vorlan::bytes::cp437

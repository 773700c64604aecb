// The UTF-8 codec. The lead bytes' table says how long a character is and
// the least code that length may carry, so that an overlong form is no
// character.
#include "bytes/utf8.hpp"

namespace vorlan::bytes::utf8 {

namespace {

struct Lead {
    uint8_t first, last;  // the range of lead bytes
    uint8_t bits;         // the code's bits in the lead byte
    int more;             // continuation bytes
    char32_t least;       // the least code this length may carry
};
constexpr Lead LEADS[] = {
    {0xC2, 0xDF, 0x1F, 1, 0x80},
    {0xE0, 0xEF, 0x0F, 2, 0x800},
    {0xF0, 0xF4, 0x07, 3, 0x10000},
};

const Lead* lead_of(uint8_t byte) {
    for (const Lead& l : LEADS) {
        if (byte >= l.first && byte <= l.last) return &l;
    }
    return nullptr;
}

bool continuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

int continuation_bytes(uint8_t lead) {
    const Lead* l = lead_of(lead);
    return l == nullptr ? 0 : l->more;
}

size_t encode(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void append(char32_t cp, std::string& out) {
    char bytes[4];
    out.append(bytes, encode(cp, bytes));
}

void Reader::start(uint8_t lead) {
    const Lead* l = lead_of(lead);
    if (l == nullptr) {
        pending_ = 0;
        return;
    }
    code_ = lead & l->bits;
    smallest_ = l->least;
    pending_ = l->more;
}

Reader::Step Reader::next(uint8_t byte) {
    if (!continuation(byte)) {
        pending_ = 0;
        return Step::broken;
    }
    code_ = (code_ << 6) | (byte & 0x3Fu);
    if (--pending_ > 0) return Step::more;
    const bool valid =
        code_ >= smallest_ && code_ <= 0x10FFFF && !(code_ >= 0xD800 && code_ <= 0xDFFF);
    return valid ? Step::character : Step::invalid;
}

Decoded decode_at(std::string_view text, size_t at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) return {lead, 1};
    Reader reader;
    reader.start(lead);
    for (size_t k = at + 1; reader.reading() && k < text.size(); ++k) {
        switch (reader.next(static_cast<uint8_t>(text[k]))) {
            case Reader::Step::more:
                break;
            case Reader::Step::character:
                return {reader.code(), k - at + 1};
            case Reader::Step::invalid:
            case Reader::Step::broken:
                return {0, 0};
        }
    }
    return {0, 0};  // no lead byte, or cut short
}

}  // namespace vorlan::bytes::utf8

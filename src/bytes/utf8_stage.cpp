// UTF-8 on the caller's line, in code page 437 inside the program.
#include "bytes/utf8_stage.hpp"

#include "bytes/cp437.hpp"

namespace vorlan::bytes {

namespace {

void append_utf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

void Utf8Stage::send(std::string_view bytes, std::string& out) {
    if (!utf8_ || !encodes_) {
        if (!utf8_ && !sent_upper_) {
            for (const char c : bytes) sent_upper_ = sent_upper_ || static_cast<uint8_t>(c) >= 0x80;
        }
        out.append(bytes);
        return;
    }
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            append_utf8(cp437::to_unicode(byte), out);
        }
    }
}

void Utf8Stage::receive(std::string_view bytes, std::string& keys, std::string& answer) {
    (void)answer;
    for (const char c : bytes) take(static_cast<uint8_t>(c), keys);
}

void Utf8Stage::release(std::string& keys) {
    cut_short(keys);
}

bool Utf8Stage::screen_lost() {
    const bool lost = lost_;
    lost_ = false;
    return lost;
}

void Utf8Stage::cut_short(std::string& keys) {
    // A UTF-8 caller's broken character is dropped; a caller who may still
    // be a code page 437 caller typed these bytes as they are.
    if (!utf8_) keys += held_;
    held_.clear();
    pending_ = 0;
}

void Utf8Stage::take(uint8_t byte, std::string& keys) {
    if (pending_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            held_ += static_cast<char>(byte);
            code_ = (code_ << 6) | (byte & 0x3F);
            if (--pending_ > 0) return;
            const bool valid =
                code_ >= smallest_ && code_ <= 0x10FFFF && !(code_ >= 0xD800 && code_ <= 0xDFFF);
            if (!valid) {
                cut_short(keys);
                return;
            }
            held_.clear();
            if (!utf8_) {
                utf8_ = true;  // from this character on
                lost_ = encodes_ && sent_upper_;
            }
            const int pc = cp437::from_unicode(code_);
            // Only the upper half can come of a character of two bytes or
            // more; a control byte never comes out of a glyph.
            if (pc >= 0x80) keys += static_cast<char>(pc);
            return;
        }
        cut_short(keys);  // this byte is a new one
    }
    if (byte < 0x80) {
        keys += static_cast<char>(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        code_ = byte & 0x1F;
        smallest_ = 0x80;
        pending_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        code_ = byte & 0x0F;
        smallest_ = 0x800;
        pending_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        code_ = byte & 0x07;
        smallest_ = 0x10000;
        pending_ = 3;
    } else if (!utf8_) {
        keys += static_cast<char>(byte);  // a code page 437 letter, sign or box
    }
    // From a UTF-8 caller C0, C1, F5h to FFh and a continuation byte
    // without a lead are dropped.
    if (pending_ > 0) held_.assign(1, static_cast<char>(byte));
}

}  // namespace vorlan::bytes

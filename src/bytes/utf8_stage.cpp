// UTF-8 on the caller's line, in code page 437 inside the program.
#include "bytes/utf8_stage.hpp"

#include "bytes/cp437.hpp"
#include "bytes/utf8.hpp"

namespace vorlan::bytes {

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
            utf8::append(cp437::to_unicode(byte), out);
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
    reader_.stop();
}

void Utf8Stage::take(uint8_t byte, std::string& keys) {
    if (reader_.reading()) {
        switch (reader_.next(byte)) {
            case utf8::Reader::Step::more:
                held_ += static_cast<char>(byte);
                return;
            case utf8::Reader::Step::invalid:
                held_ += static_cast<char>(byte);
                cut_short(keys);
                return;
            case utf8::Reader::Step::character: {
                held_.clear();
                if (!utf8_) {
                    utf8_ = true;  // from this character on
                    lost_ = encodes_ && sent_upper_;
                }
                const int pc = cp437::from_unicode(reader_.code());
                // Only the upper half can come of a character of two bytes or
                // more; a control byte never comes out of a glyph.
                if (pc >= 0x80) keys += static_cast<char>(pc);
                return;
            }
            case utf8::Reader::Step::broken:
                cut_short(keys);  // this byte is a new one
                break;
        }
    }
    if (byte < 0x80) {
        keys += static_cast<char>(byte);
    } else if (utf8::continuation_bytes(byte) > 0) {
        reader_.start(byte);
        held_.assign(1, static_cast<char>(byte));
    } else if (!utf8_) {
        keys += static_cast<char>(byte);  // a code page 437 letter, sign or box
    }
    // From a UTF-8 caller C0, C1, F5h to FFh and a continuation byte
    // without a lead are dropped.
}

}  // namespace vorlan::bytes

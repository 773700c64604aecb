// The line option `utf8`: the caller's terminal speaks UTF-8.
//
// Toward the caller every byte 80h to FFh goes out as its code page 437
// glyph in UTF-8, so each still takes one screen column and the editor's
// column arithmetic stays right; bytes below 80h, the control bytes and
// ANSI sequences included, pass unchanged. From the caller each UTF-8
// character arrives as its one code page 437 byte. A character code page 437
// lacks, a malformed sequence and a stray continuation byte are dropped: a
// typed character is never stored as two bytes. Half a character at the end
// of a read is held until the rest comes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bytes/line_stage.hpp"

namespace vorlan::bytes {

class Utf8Stage : public LineStage {
  public:
    void send(std::string_view bytes, std::string& out) override;
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override;
    bool holding() const override { return pending_ > 0; }
    // Half a character that never got its end is no character: dropped.
    void release(std::string& keys) override;

  private:
    void take(uint8_t byte, std::string& keys);

    char32_t code_ = 0;      // the character read so far
    char32_t smallest_ = 0;  // the least code its length may carry (no overlong forms)
    int pending_ = 0;        // continuation bytes still to come
};

}  // namespace vorlan::bytes

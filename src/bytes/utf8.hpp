// UTF-8, the program's one codec for it: a character encoded, and a
// character read a byte at a time or from a text. Only valid UTF-8 is a
// character: a lead byte C2h to F4h with its continuation bytes, and no
// overlong form, no surrogate, nothing above 10FFFFh. What a reader does
// with what is not (drop it, or take the bytes as code page 437) is the
// reader's own rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlan::bytes::utf8 {

// The continuation bytes a lead byte announces, 1 to 3; 0 for a byte that
// starts no character of two bytes or more (below 80h, a continuation
// byte, C0h, C1h, F5h to FFh).
int continuation_bytes(uint8_t lead);

// The UTF-8 of cp (at most 10FFFFh) into out, which has room for 4 bytes;
// returns its length.
size_t encode(char32_t cp, char* out);
void append(char32_t cp, std::string& out);

// One character of two bytes or more, read a byte at a time.
class Reader {
  public:
    enum class Step {
        more,       // the character goes on
        character,  // it is complete and valid: code()
        invalid,    // it is complete but no character (overlong, surrogate, too large)
        broken,     // the byte is no continuation byte: the character ended before it
    };
    // A lead byte (continuation_bytes(lead) > 0) starts a character.
    void start(uint8_t lead);
    // The next byte of the character started.
    Step next(uint8_t byte);
    bool reading() const { return pending_ > 0; }
    char32_t code() const { return code_; }
    void stop() { pending_ = 0; }

  private:
    char32_t code_ = 0;      // the character read so far
    char32_t smallest_ = 0;  // the least code its length may carry
    int pending_ = 0;        // continuation bytes still to come
};

// The character of valid UTF-8 at text[at] and its length in bytes (1 for
// a byte below 80h); a length of 0 where no character starts there.
struct Decoded {
    char32_t code;
    size_t length;
};
Decoded decode_at(std::string_view text, size_t at);

}  // namespace vorlan::bytes::utf8

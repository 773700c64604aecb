// UTF-8 on the caller's line: the line option `utf8`, and the caller's
// character set the host tells.
//
// Toward a UTF-8 caller every byte 80h to FFh goes out as its code page 437
// glyph in UTF-8, so each still takes one screen column and the editor's
// column arithmetic stays right; bytes below 80h, the control bytes and
// ANSI sequences included, pass unchanged. Where the host converts the
// program's output itself, the stage leaves it alone (it does not encode).
// From a UTF-8 caller each UTF-8 character arrives as its one code page 437
// byte. A character code page 437 lacks, a malformed sequence and a stray
// continuation byte are dropped: a typed character is never stored as two
// bytes. Half a character at the end of a read is held until the rest
// comes.
//
// A caller whose character set nobody told is taken for a code page 437
// caller, whose bytes pass as they are, until the caller's own bytes hold a
// valid UTF-8 sequence of two bytes or more: from that character on the
// caller is a UTF-8 caller. Bytes that begin such a sequence are held until
// it completes; a sequence that does not complete, or is not valid UTF-8,
// goes on as the code page 437 bytes it was. (Code page 437 text that is
// also valid UTF-8 takes a box-drawing or Greek character followed by an
// accented letter: a caller seldom types that.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bytes/line_stage.hpp"
#include "bytes/utf8.hpp"

namespace vorlan::bytes {

class Utf8Stage : public LineStage {
  public:
    enum class Caller { utf8, unknown };  // unknown: learnt from the caller's bytes
    // encodes: the program's output goes to a UTF-8 caller as UTF-8; false
    // where the host converts it on the way.
    explicit Utf8Stage(Caller caller = Caller::utf8, bool encodes = true)
        : utf8_(caller == Caller::utf8), encodes_(encodes) {}

    void send(std::string_view bytes, std::string& out) override;
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override;
    bool holding() const override { return reader_.reading(); }
    // Half a character that never got its end is no character of a UTF-8
    // caller's: dropped; while the caller may still be a code page 437
    // caller, its bytes go on as they are.
    void release(std::string& keys) override;
    // Once, when the output turned to UTF-8 after code page 437 bytes of
    // 80h and above had gone out as they were: those now show wrongly.
    bool screen_lost() override;

    bool caller_utf8() const { return utf8_; }

  private:
    void take(uint8_t byte, std::string& keys);
    void cut_short(std::string& keys);

    bool utf8_;                // the caller is a UTF-8 caller
    bool encodes_;             // output to a UTF-8 caller is encoded here
    bool sent_upper_ = false;  // bytes 80h and above went out unencoded
    bool lost_ = false;        // screen_lost() has something to say
    utf8::Reader reader_;      // the character being read
    std::string held_;         // its bytes so far
};

}  // namespace vorlan::bytes

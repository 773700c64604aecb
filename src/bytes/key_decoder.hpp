// Turns the bytes a terminal sends for its keys into BIOS key words, the
// shape the PC keyboard gave them: AL the character, or AL 0 and AH the PC
// scan code for an extended key (Up is 4800h, Alt-K 2500h).
//
// It knows the escape sequences of xterm-like terminals, VT220, rxvt and the
// Linux console. A sequence that has not ended is held; when no byte follows
// within ESC_DELAY_MS it is let go as it stands (a lone ESC is the Esc key).
// Time is an argument, so the decoder never reads a clock itself.
//
// The same decoder reads a caller's keys for the line's key options (vt,
// bbs), with four differences: what is no key goes on as it came, as RAW
// bytes (an ESC and a letter, a sequence cut off or broken by a control
// byte, a sequence too long to be a key is consumed to its end); the
// SyncTERM forms of PgUp, PgDn and Ins (ESC [ V, U, @) are known; for a
// terminal of the SyncTERM kind (bbs) DEL is the Delete key and ESC [ K is
// End; and for a vt caller, whose arrows the line puts in normal mode, a
// bare ESC O C or ESC O D is Ctrl-Right or Ctrl-Left (PuTTY's).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "bytes/utf8.hpp"

namespace vorlan::bytes {

// Whose keys: the local console's, or a caller's terminal on the line.
enum class Keyboard { console, vt, bbs };

class KeyDecoder {
  public:
    static constexpr int64_t ESC_DELAY_MS = 50;
    static constexpr int64_t NOTHING_HELD = -1;
    static constexpr int RAW = 0x10000;  // a caller's byte that is no key: RAW | byte

    // utf8: the keyboard types UTF-8, which arrives as code page 437 bytes.
    explicit KeyDecoder(bool utf8 = false, Keyboard keyboard = Keyboard::console)
        : utf8_(utf8), keyboard_(keyboard) {}

    // Bytes read from the keyboard at now_ms (any monotonic milliseconds).
    void feed(std::string_view bytes, int64_t now_ms);
    // Lets go of a held sequence once the delay has passed at now_ms.
    void tick(int64_t now_ms);
    // Lets go of a held sequence now (the line's own delay has passed).
    void let_go() {
        skipping_ = false;
        if (!held_.empty()) release();
    }
    bool holding() const { return !held_.empty() || skipping_; }
    // When tick() will let go of what is held; NOTHING_HELD when nothing is.
    int64_t release_at() const;

    bool has_key() const { return !keys_.empty(); }
    size_t waiting() const { return keys_.size(); }
    int peek() const { return keys_.empty() ? -1 : keys_.front(); }
    int take();

  private:
    void feed_byte(uint8_t byte);
    void plain(uint8_t byte);
    void escape();     // held_ starts with ESC
    void utf8_char();  // held_ starts with a UTF-8 lead byte
    void finish_csi(std::string_view body, char final_byte);
    // A caller's key options: what was held goes on as it came.
    void pass_held();
    bool line() const { return keyboard_ != Keyboard::console; }
    void finish_ss3(std::string_view body, char final_byte);
    // What is held goes as it stands: a delay passed, or no sequence followed.
    void release();
    void emit(int word) { keys_.push_back(word); }

    bool utf8_;
    Keyboard keyboard_;
    std::string held_;       // an incomplete sequence
    utf8::Reader reader_;    // the UTF-8 character held_ starts, if it does
    bool skipping_ = false;  // a caller's sequence too long to be a key, consumed to its end
    int64_t last_byte_ms_ = 0;
    std::deque<int> keys_;  // decoded key words, oldest first
};

}  // namespace vorlan::bytes

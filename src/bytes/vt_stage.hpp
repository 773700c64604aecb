// The line options for a caller's editing keys: `vt` for VT220, xterm and
// PuTTY callers, `bbs` for BBS terminals of the SyncTERM kind. The keys are
// read by the console's own key decoder (key_decoder.hpp); what the editor
// gets for them:
//
//   PgUp   ESC [ 5 ~, ESC [ V      -> Ctrl-R (12h)
//   PgDn   ESC [ 6 ~, ESC [ U      -> Ctrl-C (03h)
//   Ins    ESC [ 2 ~, ESC [ @      -> Ctrl-V (16h)
//   Del    ESC [ 3 ~ (bbs: DEL 7Fh) -> Ctrl-Z (1Ah)
//   Backspace DEL 7Fh (vt), BS 08h  -> 08h
//   Ctrl-Left, Ctrl-Right           -> Ctrl-A, Ctrl-F
//   Up, Down, Right, Left (also ESC O A..., and with Shift) -> ESC [ A/B/C/D
//   Home (ESC [ H, ESC [ 1 ~, ESC O H), End (ESC [ F, ESC [ 4 ~, ESC O F;
//   bbs also ESC [ K), Ctrl-Home, Ctrl-End, Ctrl-PgUp, Ctrl-PgDn
//                                   -> NUL and the PC scan code, as the
//                                      local keyboard gives them
//   every other key (function keys, Shift-Tab, Alt forms): consumed
//
// What is no key passes as it came (an ESC and a letter, a sequence broken
// by a control byte, one cut off by the delay); a lone ESC is the Esc key.
// Keys that need the local keyboard's forms come as pairs, so a NUL the
// caller types (Ctrl-Space) is dropped: it would read as nothing anyway.
// Output passes unchanged.
#pragma once

#include <string>
#include <string_view>

#include "bytes/key_decoder.hpp"
#include "bytes/line_stage.hpp"

namespace vorlan::bytes {

class VtStage : public LineStage {
  public:
    explicit VtStage(Keyboard keyboard = Keyboard::vt) : decoder_(false, keyboard) {}

    void send(std::string_view bytes, std::string& out) override;
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override;
    bool holding() const override { return decoder_.holding(); }
    void release(std::string& keys) override;
    bool key_pairs() const override { return true; }

  private:
    // What the decoder has made of the bytes, on to the editor.
    void pass_on(std::string& keys);

    KeyDecoder decoder_;
};

}  // namespace vorlan::bytes

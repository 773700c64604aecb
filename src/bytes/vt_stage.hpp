// The line option `vt`: the editing keys of VT220, xterm and SyncTERM callers.
//
// The editor itself decodes only ESC [ A/B/C/D; any other key sequence would
// leave its tail to be typed into the message. This stage turns the keys
// that have a one-key command of their own into that control key, and
// consumes every other whole key sequence:
//
//   ESC [ 5 ~, ESC [ V    PgUp  -> Ctrl-R (12h)
//   ESC [ 6 ~, ESC [ U    PgDn  -> Ctrl-C (03h)
//   ESC [ 2 ~, ESC [ @    Ins   -> Ctrl-V (16h)
//   ESC [ 3 ~             Del   -> Ctrl-Z (1Ah)
//   DEL 7Fh               Backspace -> 08h
//   ESC [ A/B/C/D         passed unchanged; ESC O A/B/C/D (cursor keys in
//                         application mode) become ESC [ A/B/C/D
//   any other ESC [ ... final, ESC O ... final, ESC [ [ x: consumed
//
// Two-key commands are not mapped: they act differently in prompts and in
// the quote window. An ESC followed by anything else passes with that byte,
// and a sequence cut off by the delay is let go as it stands (a lone ESC is
// the Esc key). Output passes unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bytes/line_stage.hpp"

namespace vorlan::bytes {

class VtStage : public LineStage {
  public:
    void send(std::string_view bytes, std::string& out) override;
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override;
    bool holding() const override { return !held_.empty(); }
    void release(std::string& keys) override;

  private:
    enum class State : uint8_t {
        plain,
        escape,   // ESC
        csi,      // ESC [ and parameters
        linux_f,  // ESC [ [ (the Linux console's F1 to F5)
        ss3,      // ESC O and parameters
    };
    // Longest sequence kept; the rest of a longer one is consumed unseen.
    static constexpr size_t MAX_HELD = 16;

    void take(uint8_t byte, std::string& keys);
    void finish_sequence(uint8_t final_byte, std::string& keys);
    void hold(uint8_t byte);
    void let_go(std::string& keys);

    State state_ = State::plain;
    std::string held_;  // the sequence so far, from its ESC
};

}  // namespace vorlan::bytes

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
//   Ctrl-Left, Ctrl-Right (vt: also ESC O D, ESC O C) -> Ctrl-A, Ctrl-F
//   Up, Down, Right, Left (also with Shift; ESC O A, ESC O B; bbs: ESC O
//   A to D), Home (ESC [ H, ESC [ 1 ~, ESC O H), End (ESC [ F, ESC [ 4 ~,
//   ESC O F; bbs also ESC [ K), Ctrl-Home, Ctrl-End, Ctrl-PgUp, Ctrl-PgDn
//                                   -> NUL and the PC scan code, as the
//                                      local keyboard gives them
//   every other key (function keys, Shift-Tab, Alt forms): consumed
//
// So a key is decoded once, here: the editor gets an arrow as the local
// Up, Down, Right or Left, one key wherever a key is read (after Ctrl-K or
// Ctrl-Q, at a question), never bytes to decode again.
// What is no key passes as it came (an ESC and a letter, a sequence broken
// by a control byte, one cut off by the delay); a lone ESC is the Esc key.
// Keys that need the local keyboard's forms come as pairs, so a NUL the
// caller types (Ctrl-Space) is dropped: it would read as nothing anyway.
//
// With vt, ESC O C and ESC O D are Ctrl-Right and Ctrl-Left: the stage puts
// the terminal's cursor keys in their normal mode when the line opens
// (ESC [ ? 1 l), in which xterm, PuTTY and VT220 send ESC [ A..D for the
// arrows, and only PuTTY's Ctrl-arrows (it sends the other mode's form for
// them) come as ESC O. ESC O A and ESC O B stay Up and Down: Ctrl-Up and
// Ctrl-Down have no command, and a terminal that sends the other mode's
// arrows whatever it is told keeps Up and Down at least. Normal mode is the
// terminals' own at power-on and what BBS hosts read, so it is left in
// force at the end.
//
// Output: both name terminals that have scrolling margins, so the stage
// keeps a scrolling region of the rows the program draws for, from the
// program's first clear of the screen (ESC [ 1 ; rows r before its form
// feed) to its end (ESC 7 ESC [ r ESC 8, the cursor kept where it was), and
// sets it again, the cursor kept, when the height changes: a line feed at
// the last row drawn then scrolls those rows on a taller terminal too.
// xterm and PuTTY leave the cursor where it was on ESC [ 2 J, so with vt
// each one is followed by ESC [ H, as on the BBS terminals (SyncTERM homes
// itself). Everything else passes unchanged.
#pragma once

#include <string>
#include <string_view>

#include "bytes/key_decoder.hpp"
#include "bytes/line_stage.hpp"

namespace vorlan::bytes {

class VtStage : public LineStage {
  public:
    explicit VtStage(Keyboard keyboard = Keyboard::vt)
        : decoder_(false, keyboard), keyboard_(keyboard) {}

    void start(std::string& out) override;
    void send(std::string_view bytes, std::string& out) override;
    void flush(std::string& out) override;
    void finish(std::string& out) override;
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override;
    bool holding() const override { return decoder_.holding(); }
    void release(std::string& keys) override;
    bool key_pairs() const override { return true; }
    void screen_rows(int rows) override;
    bool keeps_scroll_region() const override { return true; }

  private:
    // What the decoder has made of the bytes, on to the editor.
    void pass_on(std::string& keys);
    // The region for the height drawn, as a change of it sets it again.
    void region_again(std::string& out);
    // Appends bytes from `from` on, with vt the home after each ESC [ 2 J
    // (one begun in the bytes before included).
    void follow_clears(std::string_view bytes, size_t from, std::string& out);

    KeyDecoder decoder_;
    Keyboard keyboard_;
    int rows_ = 25;              // the height the program draws for
    bool region_set_ = false;    // from the program's first form feed on
    bool region_stale_ = false;  // set for another height than rows_
    size_t clear_matched_ = 0;   // bytes of ESC [ 2 J seen so far
};

}  // namespace vorlan::bytes

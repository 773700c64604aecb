// The line option `lean`: the same screen on the caller's terminal in fewer
// bytes.
//
// The stage keeps two pictures of the caller's screen (80 columns, 25 rows
// until the program draws for another height): what the terminal shows now,
// and what it would show had it received the editor's bytes as written. The
// editor's bytes change only the second picture; when the editor is about
// to wait for a key, the stage sends the fewest bytes it finds that make the
// first picture equal to the second, the cursor included: cells that already
// look right are not sent again, moves are merged into the shortest form,
// colours are set only where a cell needs them, a line feed at the bottom
// row that scrolls is sent as a scroll.
//
// Where terminals differ in what a byte does, or the stage does not model
// it (other control bytes and sequences, writing into column 80, the form
// feed, a line feed away from column 1 that no carriage return follows), the
// terminal is first brought up to date, then the bytes go out as they came,
// and whatever they may have changed is forgotten until an absolute
// positioning and a clear or a repaint make it known again. The colours the
// terminal had before the program started are one unknown, the same for the
// editor's bytes and the stage's (a blank in them is the same blank either
// way); those an unmodelled sequence set are unknown values that stay equal
// to themselves.
//
// When a line option (vt, bbs) names the caller's terminal, one known to
// have insert and delete line, reverse index and scrolling margins, the
// stage may move the rows the terminal still shows with them, and follows
// them (and the margins) in the editor's bytes; otherwise they go out as
// they came. Where the caller's terminal may have rows below the last one
// drawn (the height is not its own report, and no scrolling region ends
// there), a line feed at the last row is not followed and the stage scrolls
// nothing itself. At the end the terminal is left with the pen the
// editor's bytes left, for the host's next text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bytes/line_stage.hpp"

namespace vorlan::lean {

class LeanStage : public bytes::LineStage {
  public:
    explicit LeanStage(bool terminal_named = false);
    ~LeanStage() override;
    LeanStage(const LeanStage&) = delete;
    LeanStage& operator=(const LeanStage&) = delete;

    void send(std::string_view bytes, std::string& out) override;
    void flush(std::string& out) override;
    // As flush(), and the pen the editor's bytes left in force set too.
    void finish(std::string& out) override;
    // Input passes unchanged.
    void receive(std::string_view bytes, std::string& keys, std::string& answer) override;
    // From the next bytes on the screen has this height.
    void screen_rows(int rows) override;
    // False: the caller's terminal may have rows below the last one drawn.
    void last_row_scrolls(bool scrolls) override;
    // The caller's terminal has insert and delete line, reverse index and
    // scrolling margins.
    void terminal_named() override;

  private:
    struct Model;
    void take_new_height();

    std::unique_ptr<Model> model_;
    int new_rows_ = 0;  // the height the next bytes are drawn for, 0 no change
};

}  // namespace vorlan::lean

// Blocks of text: Ctrl-K B and Ctrl-K K mark where a block begins and ends
// (any column of any line: the block is the characters between, line ends
// included), Ctrl-K C copies it to the cursor, Ctrl-K V moves it there,
// Ctrl-K Y deletes it and Ctrl-K H hides or shows it. A copy or a move that
// would take the message past its limits is refused and changes nothing.
//
// The marks stay on their characters while the text changes around them:
// every edit tells a BlockFollow what it did, and the marks move with it.
#pragma once

#include <cstdint>
#include <functional>

#include "message/message.hpp"

namespace vorlan {

void mark_block_begin(Workspace& ws);
void mark_block_end(Workspace& ws);
void copy_block(Workspace& ws);
void move_block(Workspace& ws);
void delete_block(Workspace& ws);
void hide_block(Workspace& ws);

// What one edit did to the text, told as it does it (each after the change,
// in the line numbers of then). The marks move with their text only at
// done(), once the edit has drawn its change with the block where it stood;
// done() then draws again the rows the shown block left or reached.
class BlockFollow {
  public:
    explicit BlockFollow(Workspace& ws)
        : ws_(ws), marks_(ws.block), marked_(ws.block.begin.line >= 0 || ws.block.end.line >= 0) {}
    BlockFollow(const BlockFollow&) = delete;
    BlockFollow& operator=(const BlockFollow&) = delete;

    // Line `line` gained `shift` characters (lost, when negative) at column
    // `at`: the marks behind `at` move with the text there, never in front
    // of it; a mark at `at` stays.
    void text_changed(int16_t line, int16_t at, int16_t shift) {
        if (marked_) move_with_text(line, at, shift);
    }
    // The text of line `line` from `column` on went to a new line below it
    // (Enter, a wrap): the marks in it go along, the marks below move down.
    void line_split(int16_t line, int16_t column);
    // The line below `line`, `length` characters, went onto its end at
    // `column` and is gone: its marks go along, the marks below move up.
    void line_joined(int16_t line, int16_t column, int16_t length);
    // `count` new lines at `at`: the marks there and below move down.
    void lines_inserted(int16_t at, int16_t count);
    // Lines `at` to `at + count - 1` are gone: their marks go where the text
    // goes on (the start of the line that took their place, or the
    // message's end), the marks below move up.
    void lines_removed(int16_t at, int16_t count);
    // Lines first to last became `count` lines: a mark on them goes where
    // `place` takes it (a place on the new lines), the marks below move with
    // the lines.
    void lines_remade(int16_t first, int16_t last, int16_t count,
                      const std::function<TextPlace(TextPlace)>& place);
    // Lines first .. first + before - 1 became `after` lines, nothing known
    // of what went where: a mark on them keeps its place, on the last of
    // the new lines at most (on the first line's start when none is left).
    void lines_replaced(int16_t first, int16_t before, int16_t after);

    // The marks where their text went, and the rows where the shown block
    // moved drawn again.
    void done() {
        if (marked_) show_moved();
    }
    // The marks where their text went, nothing drawn: for an edit that draws
    // after it, block and all.
    void apply();

  private:
    // What text_changed() and done() do once they find a mark: every typed
    // key calls those two, and without a mark it costs no call.
    void move_with_text(int16_t line, int16_t at, int16_t shift);
    void show_moved();
    void changed(int16_t first, int16_t last);

    Workspace& ws_;
    Block marks_;  // the marks as the text has moved them so far
    bool marked_;  // a mark is set: else there is nothing to follow
    // The lines the edit changed, in the numbering after it: the rows it
    // drew, which the repaint of the block takes in.
    int16_t first_changed_ = INT16_MAX;
    int16_t last_changed_ = INT16_MIN;
};

}  // namespace vorlan

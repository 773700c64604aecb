// The message editor's operations: adding and removing lines, cursor and
// window moves with their repaints, and the edits that change the text.
// Each one leaves the rules of message.hpp true and the terminal cursor at
// the editing position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "message/message.hpp"

namespace vorlan {

// Line store. 1 when the line was added, 0 when refused (already reported).
// The longest text it takes without a word is one less than a record holds:
// append_line refuses a longer one, insert_line says so and takes it.
constexpr int16_t QUIET_LINE_LIMIT = LINE_CAPACITY - 1;
// insert_line's refusals, which the edits that meet the same limits say too
// (append_line words a full message its own way).
constexpr const char* MESSAGE_FULL = "Message too large.  You must save or abort.";
constexpr const char* OUT_OF_MEMORY = "Out of Memory.  Press any key.";
int append_line(Workspace& ws, const char* text);
int insert_line(Workspace& ws, const char* text, int16_t after);
void remove_line(Workspace& ws, int16_t index);
// A new record, or nullptr when there is no memory for one (not reported).
std::unique_ptr<MessageLine> allocate_line_record(LineTable& table);
// The record holds these n characters (at most LINE_CAPACITY) and this end.
void fill_line(MessageLine& line, const char* text, size_t n, uint16_t soft_break);

// Repaints.
void redraw_window(Workspace& ws);
void redraw_from(Workspace& ws, int16_t first_row_offset);
void redraw_line_tail(Workspace& ws, int16_t column);
void center_on_line(Workspace& ws, int16_t index);
void put_cursor_back(Workspace& ws);
// Line index from column `from` on, where the cursor is; the part of it in
// the shown block in the block's colour.
void put_line(Workspace& ws, int16_t index, int16_t from);
void apply_window_rule(Workspace& ws);

// The editing screen, drawn again whole when the terminal has lost it or
// changed its height.
class EditorScreen : public ScreenOwner {
  public:
    explicit EditorScreen(Workspace& ws) : ws_(ws) {}
    void repaint() override;
    // The window keeps the cursor line, and a taller one shows as many lines
    // as the message has.
    void follow_height() override;
    // The screen is drawn for this height now (start-up drew it).
    void drawn(int16_t rows) { shown_rows_ = rows; }

  private:
    Workspace& ws_;
    int16_t shown_rows_ = SCREEN_ROWS;  // the height the window was last laid out for
};

// Cursor commands.
void line_up(Workspace& ws);
void line_down(Workspace& ws);
void char_left(Workspace& ws);
void char_right(Workspace& ws);
void word_left(Workspace& ws);
void word_right(Workspace& ws);
void scroll_up(Workspace& ws, int16_t count);
void scroll_down(Workspace& ws, int16_t count);
void line_start(Workspace& ws);
void line_end(Workspace& ws);
void top_of_window(Workspace& ws);
void bottom_of_window(Workspace& ws);
void top_of_message(Workspace& ws);
void end_of_message(Workspace& ws);
// Of the extended keys: the cursor to the message's first character or
// behind its last, the window moved only when it does not show that line.
void to_message_start(Workspace& ws);
void to_message_end(Workspace& ws);

// Edits.
// Where a line that has reached the wrap column is cut: at its last blank
// from column 5 on (the blank is dropped), or, with none, at the cursor's
// column (at least 5, at most the line's end). Typing and every rewrap use
// this one rule.
struct WrapCut {
    int16_t cut;      // the line keeps columns 0 to cut - 1
    int16_t dropped;  // 1 when a blank at the cut is dropped
};
WrapCut wrap_cut(const char* text, int16_t length, int16_t column);
// Trailing blanks become the terminator, down to column 1; column 0 stays.
void trim_line(MessageLine& line);
void type_char(Workspace& ws, uint8_t c);
void new_line(Workspace& ws);
void backspace(Workspace& ws);
void delete_char(Workspace& ws);
void delete_line(Workspace& ws);
void tab_forward(Workspace& ws);
// Of the extended keys: Ctrl-T, the word right of the cursor and the blanks
// behind it (only the blanks, on a blank); Ctrl-Q Y, the rest of the line.
void delete_word(Workspace& ws);
void delete_line_end(Workspace& ws);

}  // namespace vorlan

// The message editor's operations: adding and removing lines, cursor and
// window moves with their repaints, and the edits that change the text.
// Each one leaves the rules of message.hpp true and the terminal cursor at
// the editing position.
#pragma once

#include <cstdint>

#include "message/message.hpp"

namespace vorlan {

// Line store. 1 when the line was added, 0 when refused (already reported).
int append_line(Workspace& ws, const char* text);
int insert_line(Workspace& ws, const char* text, int16_t after);
void remove_line(Workspace& ws, int16_t index);

// Repaints.
void redraw_window(Workspace& ws);
void redraw_from(Workspace& ws, int16_t first_row_offset);
void redraw_line_tail(Workspace& ws, int16_t column);
void center_on_line(Workspace& ws, int16_t index);
void put_cursor_back(Workspace& ws);
void apply_window_rule(Workspace& ws);

// The editing screen, drawn again whole when the terminal has lost it.
class EditorScreen : public ScreenOwner {
  public:
    explicit EditorScreen(Workspace& ws) : ws_(ws) {}
    void repaint() override;
    // The screen is drawn for this height now (start-up drew it).
    void drawn(int16_t rows) { shown_rows_ = rows; }

  private:
    Workspace& ws_;
    int16_t shown_rows_ = SCREEN_ROWS;  // the height of the last drawing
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

// Edits.
void type_char(Workspace& ws, uint8_t c);
void new_line(Workspace& ws);
void backspace(Workspace& ws);
void delete_char(Workspace& ws);
void delete_line(Workspace& ws);
void tab_forward(Workspace& ws);

}  // namespace vorlan

// Row 1 and its key waits: notices and errors wait for any key, questions
// for an answer.
#include "ui/status_line.hpp"

#include <cstdio>

namespace vorlan {

namespace {

// Texts are formatted into a fixed buffer, painted on row 1 and, for notices and questions, held
// there by a blocking key wait. During that wait a RowOneScreen on the stack can redraw the row if
// the screen is lost. It keeps only a pointer to the text, so the buffer must outlive it. When the
// wait ends, the indicator is drawn again, which also restores the text colour and editing cursor.
constexpr int16_t COLOUR_WHITE = 37;
constexpr int16_t COLOUR_YELLOW = 33;
constexpr int16_t COLOUR_RED = 31;

void notice_with(Workspace& ws, int16_t colour, bool bell, const char* format, va_list args) {
    const StatusText text = format_status(format, args);
    write_row_one(ws, colour, text.text);
    if (bell) ws.term.put_char(7);
    {
        // The constructor paints nothing, hence the write above. The inner block ends this
        // object's scope before the indicator is redrawn.
        RowOneScreen screen(ws, colour, text.text);
        ws.term.get_key();
    }
    show_status_line(ws);
}

void put_editing_cursor(Workspace& ws) {
    ws.term.goto_xy(static_cast<int16_t>(ws.editor.current_column + 1),
                    static_cast<int16_t>(ws.editor.current_line - ws.editor.window_top + 2));
}

}  // namespace

StatusText format_status(const char* format, va_list args) {
    StatusText out;
    std::vsnprintf(out.text, sizeof out.text, format, args);
    return out;
}

void write_row_one(Workspace& ws, int16_t colour, const char* text) {
    Terminal& t = ws.term;
    t.goto_xy(1, 1);
    t.erase_to_end();
    t.set_attribute(colour);
    t.put_string(text);
}

void Field::draw(Terminal& t) const {
    t.goto_xy(column, 1);
    for (int16_t i = first; i < count; ++i) t.put_char(shown(i));
    t.erase_to_end();
}

void RowOneScreen::repaint() {
    // The covered screen goes first, because painting it later could overwrite row 1.
    if (scope_.covered() != nullptr) scope_.covered()->repaint();
    write_row_one(ws_, colour_, text_);
    if (cursor_in_text_) put_editing_cursor(ws_);
    if (field_ == nullptr) return;
    ws_.term.set_attribute(TEXT_COLOUR);
    // Column 0 means the field's place is not known yet, so only the colour is set for it.
    if (field_->column > 0) field_->draw(ws_.term);
}

// Returns without waiting for a key; take_back repaints the screen later.
void LimitNotice::show(Limit limit, int32_t seconds_left) {
    char text[STATUS_BUFFER_SIZE];
    if (limit == Limit::inactivity) {
        std::snprintf(text, sizeof text,
                      "No key for a while: the call ends in %d seconds.  Press a key ...",
                      static_cast<int>(seconds_left));
    } else {
        std::snprintf(text, sizeof text,
                      "Your time is nearly up: %d seconds left (Ctrl-K D saves).  Press a key ...",
                      static_cast<int>(seconds_left));
    }
    write_row_one(ws_, COLOUR_YELLOW, text);
}

void show_status_line(Workspace& ws) {
    char text[STATUS_BUFFER_SIZE];
    // "On " is padded to the width of "Off". Any insert_mode other than 1 shows as Off.
    std::snprintf(text, sizeof text, "Insert : %s", ws.editor.insert_mode == 1 ? "On " : "Off");
    Terminal& t = ws.term;
    t.set_attribute(COLOUR_WHITE);
    t.goto_xy(1, 1);
    t.erase_to_end();
    t.put_string(text);
    t.set_attribute(TEXT_COLOUR);
    put_editing_cursor(ws);
}

void show_notice(Workspace& ws, const char* format, ...) {
    va_list args;
    va_start(args, format);
    notice_with(ws, COLOUR_YELLOW, false, format, args);
    va_end(args);
}

void show_error(Workspace& ws, const char* format, ...) {
    va_list args;
    va_start(args, format);
    notice_with(ws, COLOUR_RED, true, format, args);
    va_end(args);
}

int confirm(Workspace& ws, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const StatusText text = format_status(format, args);
    va_end(args);
    write_row_one(ws, PROMPT_COLOUR, text.text);
    int answer = -1;
    {
        RowOneScreen screen(ws, PROMPT_COLOUR, text.text);
        while (answer < 0) {
            // Only the low byte decides; other keys leave answer at -1 and the wait goes on.
            switch (ws.term.get_key() & 0xFF) {
                case 'y':
                case 'Y':
                    answer = 1;
                    break;
                case 'n':
                case 'N':
                case KEY_ENTER:
                    answer = 0;
                    break;
                default:
                    break;
            }
        }
    }
    show_status_line(ws);
    return answer;
}

}  // namespace vorlan

// The one-line input. While the text fits behind the prompt, every key is
// echoed where it goes; a text that would run past column 79 is shown by
// its end (Field), so row 1 never wraps.
#include "editor/prompt.hpp"

#include <cstring>

#include "editor/keys.hpp"

namespace vorlan {

namespace {

void input_field(Workspace& ws, Field& field) {
    Terminal& t = ws.term;
    for (;;) {
        const KeyCode key = read_key(ws, editor_keys());
        if (key >= 32 && key != extended_key(0)) {
            if (field.count < field.limit) {
                field.buffer[field.count++] = static_cast<char>(key);
                field.buffer[field.count] = '\0';
                if (field.column > 0 && field.count - field.first > field.width()) {
                    field.first = static_cast<int16_t>(field.count - field.width() / 2);
                    field.draw(t);
                } else {
                    t.put_char(field.shown(static_cast<int16_t>(field.count - 1)));
                }
            } else {
                t.put_char(7);
            }
        } else if (key == KEY_BACKSPACE) {
            if (field.count > 0) {
                field.buffer[--field.count] = '\0';
                if (field.first > 0 && field.count - field.first < field.width() / 2) {
                    // Text is hidden on the left and little is shown: bring
                    // back what fits in three quarters of the room.
                    const int16_t back =
                        static_cast<int16_t>(field.count - field.width() + field.width() / 4);
                    field.first = back > 0 ? back : int16_t{0};
                    field.draw(t);
                } else {
                    t.cursor_back(1);
                    t.put_char(' ');
                    t.cursor_back(1);
                }
            }
        } else if (key == KEY_ENTER) {
            field.buffer[field.count] = '\0';
            return;
        } else {
            t.put_char(7);  // also KeyCode 256 and the 0 of a consumed sequence
        }
    }
}

}  // namespace

void prompt_input(Workspace& ws, char* buffer, int16_t limit, Echo echo, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const StatusText text = format_status(format, args);
    va_end(args);
    write_row_one(ws, PROMPT_COLOUR, text.text);
    ws.term.set_attribute(TEXT_COLOUR);
    {
        Field field{buffer, limit, echo};
        field.column = static_cast<int16_t>(std::strlen(text.text) + 1);
        RowOneScreen screen(ws, PROMPT_COLOUR, text.text);
        screen.show_field(&field);
        input_field(ws, field);
    }
    show_status_line(ws);
}

void read_field(Workspace& ws, char* buffer, int16_t limit, Echo echo) {
    Field field{buffer, limit, echo};
    input_field(ws, field);
}

}  // namespace vorlan

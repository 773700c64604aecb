// Row 1 and its key waits. Every text is formatted into a buffer of
// STATUS_BUFFER_SIZE bytes, so a long file name in a message is cut at 79
// characters instead of running past the buffer.
#include "ui/status_line.hpp"

#include <cstdarg>
#include <cstdio>

namespace vorlan {

namespace {

constexpr int16_t COLOUR_WHITE = 37;
constexpr int16_t COLOUR_YELLOW = 33;
constexpr int16_t COLOUR_RED = 31;
constexpr int16_t COLOUR_MAGENTA = 35;
constexpr int16_t COLOUR_CYAN = 36;

struct StatusText {
    char text[STATUS_BUFFER_SIZE] = {};
};

StatusText format_text(const char* format, va_list args) {
    StatusText out;
    std::vsnprintf(out.text, sizeof out.text, format, args);
    return out;
}

// goto row 1, erase it, select the colour and write the text.
void write_row_one(Workspace& ws, int16_t colour, const char* text) {
    Terminal& t = ws.term;
    t.goto_xy(1, 1);
    t.put_string("\x1b[K");
    t.set_attribute(colour);
    t.put_string(text);
}

void notice_with(Workspace& ws, int16_t colour, bool bell, const char* format, va_list args) {
    const StatusText text = format_text(format, args);
    write_row_one(ws, colour, text.text);
    if (bell) ws.term.put_char(7);
    ws.term.get_key();
    show_status_line(ws);
}

}  // namespace

void show_status_line(Workspace& ws) {
    char text[STATUS_BUFFER_SIZE];
    std::snprintf(text, sizeof text, "Insert : %s", ws.editor.insert_mode == 1 ? "On " : "Off");
    Terminal& t = ws.term;
    t.set_attribute(COLOUR_WHITE);
    t.goto_xy(1, 1);
    t.put_string("\x1b[K");
    t.put_string(text);
    t.set_attribute(COLOUR_CYAN);
    t.goto_xy(static_cast<int16_t>(ws.editor.current_column + 1),
              static_cast<int16_t>(ws.editor.current_line - ws.editor.window_top + 2));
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
    const StatusText text = format_text(format, args);
    va_end(args);
    write_row_one(ws, COLOUR_MAGENTA, text.text);
    int answer = -1;
    while (answer < 0) {
        switch (ws.term.get_key() & 0xFF) {
            case 'y':
            case 'Y':
                answer = 1;
                break;
            case 'n':
            case 'N':
            case 13:
                answer = 0;
                break;
            default:
                break;
        }
    }
    show_status_line(ws);
    return answer;
}

void prompt_input(Workspace& ws, char* buffer, int16_t limit, Echo echo, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const StatusText text = format_text(format, args);
    va_end(args);
    write_row_one(ws, COLOUR_MAGENTA, text.text);
    ws.term.set_attribute(COLOUR_CYAN);
    read_field(ws, buffer, limit, echo);
    show_status_line(ws);
}

void read_field(Workspace& ws, char* buffer, int16_t limit, Echo echo) {
    Terminal& t = ws.term;
    int16_t count = 0;
    for (;;) {
        KeyCode key = t.get_key();
        if (key == 27) {
            key = t.decode_escape();
        }
        if (key > 256 && ws.map_local_key != nullptr) key = ws.map_local_key(ws, key);
        if (key >= 32 && key != 256) {
            if (count < limit) {
                t.put_char(echo == Echo::masked ? '*' : key);
                buffer[count++] = static_cast<char>(key);
                buffer[count] = '\0';
            } else {
                t.put_char(7);
            }
        } else if (key == 8) {
            if (count > 0) {
                t.cursor_back(1);
                t.put_char(' ');
                t.cursor_back(1);
                buffer[--count] = '\0';
            }
        } else if (key == 13) {
            buffer[count] = '\0';
            return;
        } else {
            t.put_char(7);  // also KeyCode 256 and the 0 of a consumed sequence
        }
    }
}

}  // namespace vorlan

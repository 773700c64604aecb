// Row 1 and its key waits. Every text is formatted into a buffer of
// STATUS_BUFFER_SIZE bytes, so a long file name in a message is cut at 79
// characters instead of running past the buffer.
#include "ui/status_line.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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

// The one-line input: what was typed, and which part of it row 1 shows.
// A text that would run past the row is shown by its end: the row never
// wraps, and every typed character is kept.
struct Field {
    char* buffer;
    int16_t limit;
    Echo echo;
    int16_t column = 0;  // screen column of the first shown character; 0: not known
    int16_t count = 0;   // characters stored
    int16_t first = 0;   // the first character shown

    int16_t width() const { return static_cast<int16_t>(SCREEN_COLUMNS - column); }
    char shown(int16_t i) const { return echo == Echo::masked ? '*' : buffer[i]; }
    // Writes the shown part at its column, the rest of the row erased; the
    // cursor ends behind it.
    void draw(Terminal& t) const {
        t.goto_xy(column, 1);
        for (int16_t i = first; i < count; ++i) t.put_char(shown(i));
        t.put_string("\x1b[K");
    }
};

// What row 1 shows during a key wait of this part, drawn again over the
// screen it covers when the terminal has lost the screen.
class RowOneScreen : public ScreenOwner {
  public:
    RowOneScreen(Workspace& ws, int16_t colour, const char* text)
        : ws_(ws), colour_(colour), text_(text), scope_(ws.term, *this) {}
    void show_field(const Field* field) { field_ = field; }

    void repaint() override {
        if (scope_.covered() != nullptr) scope_.covered()->repaint();
        write_row_one(ws_, colour_, text_);
        if (field_ == nullptr) return;
        ws_.term.set_attribute(COLOUR_CYAN);
        if (field_->column > 0) field_->draw(ws_.term);
    }

  private:
    Workspace& ws_;
    int16_t colour_;
    const char* text_;
    const Field* field_ = nullptr;
    ScreenOwnerScope scope_;
};

void notice_with(Workspace& ws, int16_t colour, bool bell, const char* format, va_list args) {
    const StatusText text = format_text(format, args);
    write_row_one(ws, colour, text.text);
    if (bell) ws.term.put_char(7);
    {
        RowOneScreen screen(ws, colour, text.text);
        ws.term.get_key();
    }
    show_status_line(ws);
}

void input_field(Workspace& ws, Field& field) {
    Terminal& t = ws.term;
    for (;;) {
        KeyCode key = t.get_key();
        if (key == 27) {
            key = t.decode_escape();
        }
        if (key > 256 && ws.map_local_key != nullptr) key = ws.map_local_key(ws, key);
        if (key >= 32 && key != 256) {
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
        } else if (key == 8) {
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
        } else if (key == 13) {
            field.buffer[field.count] = '\0';
            return;
        } else {
            t.put_char(7);  // also KeyCode 256 and the 0 of a consumed sequence
        }
    }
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
    {
        RowOneScreen screen(ws, COLOUR_MAGENTA, text.text);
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
    {
        Field field{buffer, limit, echo};
        field.column = static_cast<int16_t>(std::strlen(text.text) + 1);
        RowOneScreen screen(ws, COLOUR_MAGENTA, text.text);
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

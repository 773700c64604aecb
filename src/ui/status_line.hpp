// Screen row 1: the insert-mode indicator, and the notices, errors and
// questions that every other subsystem uses to talk to the user, and what
// the one-line input (editor/prompt.hpp) shows there. Each operation ends
// with the indicator redrawn, colour 36 set and the cursor at the editing
// position.
//
// Formats are always fixed texts of the program; anything typed or named by
// the user is passed as an argument, never as the format.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "message/message.hpp"

namespace vorlan {

constexpr int STATUS_BUFFER_SIZE = 80;
constexpr int16_t PROMPT_COLOUR = 35;  // magenta: questions and prompts
constexpr int16_t TEXT_COLOUR = 36;    // cyan: typed text and the window

enum class Echo { plain, masked };

// A row-1 text, formatted into STATUS_BUFFER_SIZE bytes: a long file name in
// a message is cut at 79 characters instead of running past the buffer.
struct StatusText {
    char text[STATUS_BUFFER_SIZE] = {};
};
StatusText format_status(const char* format, va_list args);

// Row 1 erased, then the text in the colour.
void write_row_one(Workspace& ws, int16_t colour, const char* text);

// The one-line input's text on row 1: what was typed, and which part of it
// the row shows. A text that would run past the row is shown by its end:
// the row never wraps, and every typed character is kept.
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
    void draw(Terminal& t) const;
};

// What row 1 shows during a key wait, drawn again over the screen it covers
// when the terminal has lost the screen.
class RowOneScreen : public ScreenOwner {
  public:
    RowOneScreen(Workspace& ws, int16_t colour, const char* text)
        : ws_(ws), colour_(colour), text_(text), scope_(ws.term, *this) {}
    void show_field(const Field* field) { field_ = field; }
    // The cursor waits at the editing position, not behind the text.
    void cursor_in_text() { cursor_in_text_ = true; }
    void repaint() override;
    void follow_height() override { scope_.follow_covered(); }

  private:
    Workspace& ws_;
    int16_t colour_;
    const char* text_;
    const Field* field_ = nullptr;
    bool cursor_in_text_ = false;
    ScreenOwnerScope scope_;
};

// The warning that a limit of the call is near, in the notices' colour on
// row 1; the key that takes it back has the whole screen drawn again.
class LimitNotice : public LimitWarning {
  public:
    explicit LimitNotice(Workspace& ws) : ws_(ws) {}
    void show(Limit limit, int32_t seconds_left) override;
    void take_back() override { ws_.term.repaint_screen(); }

  private:
    Workspace& ws_;
};

void show_status_line(Workspace& ws);
void show_notice(Workspace& ws, const char* format, ...) __attribute__((format(printf, 2, 3)));
void show_error(Workspace& ws, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 1 for y or Y, 0 for n, N or Enter.
int confirm(Workspace& ws, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vorlan

// The message records: its lines, the cursor and the window, and the
// workspace that carries them with the terminal to every operation that
// edits, shows or reads the message. Plain data; the rules below are kept
// by the operations of the editor, and checked by check_message_rules().
//
// Rules, after every operation once start-up has added the first line:
//   1. 1 <= line_count <= MAX_LINES
//   2. 0 <= window_top <= current_line <= window_bottom <= line_count - 1
//   3. window_bottom = min(window_top + window_span(), line_count - 1)
//   4. 0 <= current_column <= 79
//   5. every line's length is the length of its text, at most 79
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "terminal/terminal.hpp"

namespace vorlan {

constexpr int16_t MAX_LINES = 374;
constexpr int16_t WRAP_COLUMN = 75;
constexpr int16_t LINE_CAPACITY = 79;  // the characters a line holds
// A line's text as its record holds it: the characters and their terminator.
constexpr int16_t LINE_BYTES = LINE_CAPACITY + 1;
// The cursor's last column: the one behind a full line.
constexpr int16_t LAST_COLUMN = LINE_CAPACITY;
// The column of a full line's last character: the last a character is typed
// at, and the last Ctrl-D goes to.
constexpr int16_t LAST_CHARACTER_COLUMN = LINE_CAPACITY - 1;

struct MessageLine {
    char text[LINE_BYTES] = {};  // at most 79 characters, zero-terminated
    int16_t length = 0;          // position of the terminator
    uint16_t soft_break = 0;     // 1: ended by word wrap; 0: hard end
};

struct LineTable {
    std::unique_ptr<MessageLine> lines[MAX_LINES];  // 0 .. line_count - 1 in use
    int16_t line_count = 0;
    // Tests only: the number of line records that may still be allocated
    // before allocation fails; -1 means no limit.
    int32_t allocations_left = -1;
};

struct EditorState {
    int16_t current_line = 0;    // line that holds the cursor
    int16_t current_column = 0;  // 0-based text column of the cursor
    int16_t window_top = 0;      // line shown on screen row 2
    int16_t window_bottom = 0;   // last line shown in the window
    uint16_t insert_mode = 1;    // 1 insert, 0 overwrite
};

// A place in the text: a line and a column.
struct TextPlace {
    int16_t line = -1;  // -1: not set
    int16_t column = 0;
    bool operator==(const TextPlace&) const = default;
    bool operator<(const TextPlace& o) const {
        return line < o.line || (line == o.line && column < o.column);
    }
};

// The block of text between the marks of Ctrl-K B and Ctrl-K K: from begin
// up to, not including, end. It shows while both marks are set, in order,
// and it is not hidden. Only the extended keys set marks.
struct Block {
    TextPlace begin;
    TextPlace end;
    bool hidden = false;

    bool marked() const { return begin.line >= 0 && end.line >= 0 && begin < end; }
    bool shown() const { return !hidden && marked(); }
};

struct Workspace {
    Workspace(Terminal& terminal, seam::FileSystem& file_system)
        : term(terminal), files(file_system) {}
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    Terminal& term;
    seam::FileSystem& files;  // MSGTMP, the help files, import and export
    LineTable table;
    EditorState editor;
    Block block;

    // The window shows window_span() + 1 lines: rows 2 to the screen's last.
    int16_t window_span() const { return static_cast<int16_t>(term.rows() - 2); }
    MessageLine& line(int16_t index) { return *table.lines[index]; }
    MessageLine& current() { return *table.lines[editor.current_line]; }
    int16_t line_count() const { return table.line_count; }
};

// nullptr when all five rules hold, else the rule that is broken.
inline const char* check_message_rules(const Workspace& ws) {
    const LineTable& t = ws.table;
    const EditorState& e = ws.editor;
    if (t.line_count < 1 || t.line_count > MAX_LINES) return "1: line count out of range";
    if (!(0 <= e.window_top && e.window_top <= e.current_line &&
          e.current_line <= e.window_bottom && e.window_bottom <= t.line_count - 1))
        return "2: cursor line outside the window";
    const int span = ws.window_span();
    const int bottom =
        e.window_top + span < t.line_count - 1 ? e.window_top + span : t.line_count - 1;
    if (e.window_bottom != bottom) return "3: window_bottom off the window rule";
    if (e.current_column < 0 || e.current_column > LAST_COLUMN) return "4: column out of range";
    for (int16_t i = 0; i < t.line_count; ++i) {
        const MessageLine* line = t.lines[i].get();
        if (line == nullptr) return "5: missing line record";
        const void* end = std::memchr(line->text, '\0', sizeof line->text);
        const auto n = end == nullptr
                           ? sizeof line->text
                           : static_cast<size_t>(static_cast<const char*>(end) - line->text);
        if (n > static_cast<size_t>(LINE_CAPACITY) || n != static_cast<size_t>(line->length))
            return "5: line length wrong";
    }
    return nullptr;
}

}  // namespace vorlan

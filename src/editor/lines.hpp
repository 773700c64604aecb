// What the extended commands build on: lines as plain strings to build a
// change in, the one way such a change goes into the message (all of it or,
// refused, nothing), the marked block's columns on a line, and a picture of
// the window that tells which rows a change has to repaint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "message/message.hpp"

namespace vorlan {

struct PlainLine {
    std::string text;
    uint16_t soft_break = 0;
    bool operator==(const PlainLine&) const = default;
};
using PlainLines = std::vector<PlainLine>;

// The text less its trailing blanks, down to one character, as a line is
// trimmed after typing.
std::string trimmed(std::string text);

PlainLines copy_lines(const Workspace& ws, int16_t first, int16_t count);

// Where the cursor stands in the text.
TextPlace cursor_place(const Workspace& ws);

// Why a change was not made.
enum class Refusal { none, lines, length, memory };

// Lines first .. first + count - 1 become the given lines. Refused, and
// nothing changed, when the message would pass MAX_LINES lines, a line
// would pass LINE_CAPACITY characters, or there is no memory for the new
// records; only the last is reported here (as the line store reports it).
// The cursor and the window are the caller's.
Refusal replace_lines(Workspace& ws, int16_t first, int16_t count, const PlainLines& lines);
// The whole message becomes these lines; only the lines that differ are
// replaced.
Refusal replace_message(Workspace& ws, const PlainLines& lines);

// The columns of line `line` inside the shown block, [from, to); false when
// no character of it is (or no block shows).
bool block_columns(const Workspace& ws, int16_t line, int16_t& from, int16_t& to);

// Lines first to last, where the window shows them, written again (after
// the block's marks moved under them); the cursor is put back.
void repaint_lines(Workspace& ws, int16_t first, int16_t last);

// After the cursor was put anywhere: the window moves as little as it must
// to show the cursor line, and follows the window rule.
void settle_window(Workspace& ws);

// What the window's rows show: the repaint after a change sends only the
// rows that differ, or the whole window when it moved.
class WindowPicture {
  public:
    explicit WindowPicture(const Workspace& ws);
    // Repaints what changed since the picture was taken; the cursor is put
    // back at the editing position.
    void repaint_changes(Workspace& ws) const;

  private:
    struct Row {
        std::string text;
        int16_t from = 0, to = 0;  // the block's columns, from == to for none
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> rows_of(const Workspace& ws);
    int16_t top_;
    std::vector<Row> rows_;
};

}  // namespace vorlan

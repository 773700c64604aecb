// Changes built as plain lines and put into the message in one go: every
// record the change needs is had before anything changes, so a refusal
// leaves the message as it was.
#include "editor/lines.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "editor/editor.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

// Stops at one character, so a text of blanks only ends as a single blank and an empty one stays
// empty, the same rule trim_line keeps for a record.
std::string trimmed(std::string text) {
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
    return text;
}

// The range must lie within the table, since the records are read without a check. The copies own
// their text, so they stay good when the records are later reused or freed.
PlainLines copy_lines(const Workspace& ws, int16_t first, int16_t count) {
    PlainLines out;
    out.reserve(static_cast<size_t>(count));
    for (int16_t i = first; i < first + count; ++i) {
        const MessageLine& line = *ws.table.lines[i];
        out.push_back({std::string(line.text, static_cast<size_t>(line.length)), line.soft_break});
    }
    return out;
}

TextPlace cursor_place(const Workspace& ws) {
    return {ws.editor.current_line, ws.editor.current_column};
}

// Puts lines in place of count lines from first on. The checks and the allocations come first, so
// a refusal leaves the table untouched. Cursor, window and screen are not adjusted here.
Refusal replace_lines(Workspace& ws, int16_t first, int16_t count, const PlainLines& lines) {
    LineTable& table = ws.table;
    const int total = table.line_count - count + static_cast<int>(lines.size());
    // A message keeps at least one line, so replacing all of them with nothing is refused too.
    if (total > MAX_LINES || total < 1) return Refusal::lines;
    for (const PlainLine& line : lines) {
        // A zero byte inside the text would end it early for code that measures a record with
        // strlen, as new_line does, and its length would no longer match.
        if (line.text.size() > static_cast<size_t>(LINE_CAPACITY) ||
            std::memchr(line.text.data(), '\0', line.text.size()) != nullptr)
            return Refusal::length;
    }
    const auto added = static_cast<int16_t>(lines.size());
    std::vector<std::unique_ptr<MessageLine>> fresh;
    // Only the growth needs new records; a replacement of equal or smaller size allocates nothing.
    for (int16_t i = count; i < added; ++i) {
        std::unique_ptr<MessageLine> record = allocate_line_record(table);
        if (!record) {
            show_error(ws, "%s", OUT_OF_MEMORY);
            ws.term.get_key();
            return Refusal::memory;
        }
        fresh.push_back(std::move(record));
    }
    // The records of the range are used again; the table moves by the
    // difference.
    const int16_t shift = static_cast<int16_t>(added - count);
    if (shift < 0) {
        for (int16_t i = static_cast<int16_t>(first + added); i < first + count; ++i)
            table.lines[i].reset();
        for (int16_t i = static_cast<int16_t>(first + count); i < table.line_count; ++i)
            table.lines[i + shift] = std::move(table.lines[i]);
    } else if (shift > 0) {
        for (int16_t i = static_cast<int16_t>(table.line_count - 1); i >= first + count; --i)
            table.lines[i + shift] = std::move(table.lines[i]);
        for (int16_t i = 0; i < shift; ++i)
            table.lines[first + count + i] = std::move(fresh[static_cast<size_t>(i)]);
    }
    table.line_count = static_cast<int16_t>(total);
    for (int16_t i = 0; i < added; ++i) {
        const PlainLine& line = lines[static_cast<size_t>(i)];
        fill_line(*table.lines[first + i], line.text.data(), line.text.size(), line.soft_break);
    }
    return Refusal::none;
}

Refusal replace_message(Workspace& ws, const PlainLines& lines) {
    const int16_t old_count = ws.line_count();
    const auto new_count = static_cast<int16_t>(lines.size());
    auto same = [&](int16_t at, int16_t in_new) {
        const MessageLine& line = ws.line(at);
        const PlainLine& other = lines[static_cast<size_t>(in_new)];
        return line.soft_break == other.soft_break &&
               other.text.size() == static_cast<size_t>(line.length) &&
               std::memcmp(line.text, other.text.data(), other.text.size()) == 0;
    };
    int16_t top = 0;
    while (top < old_count && top < new_count && same(top, top)) ++top;
    if (top == old_count && top == new_count) return Refusal::none;
    int16_t tail = 0;
    // The tail stops where the equal start ended, so no line counts twice. From A A to A, top is 1
    // and tail 0, and the second line is removed.
    while (tail < old_count - top && tail < new_count - top &&
           same(static_cast<int16_t>(old_count - 1 - tail),
                static_cast<int16_t>(new_count - 1 - tail)))
        ++tail;
    const PlainLines middle(lines.begin() + top, lines.end() - tail);
    return replace_lines(ws, top, static_cast<int16_t>(old_count - top - tail), middle);
}

// Gives the half-open range from..to of the line's columns in the shown block, or false when it is
// empty.
bool block_columns(const Workspace& ws, int16_t line, int16_t& from, int16_t& to) {
    const Block& b = ws.block;
    if (!b.shown() || line < b.begin.line || line > b.end.line || line >= ws.line_count())
        return false;
    const int16_t length = ws.table.lines[line]->length;
    from = line == b.begin.line ? b.begin.column : int16_t{0};
    to = line == b.end.line ? b.end.column : length;
    // A mark can stand behind the text: on a line of length 10 with the block's begin at column
    // 12, to becomes 10 and the result is false.
    if (to > length) to = length;
    return from < to;
}

void repaint_lines(Workspace& ws, int16_t first, int16_t last) {
    const EditorState& e = ws.editor;
    Terminal& t = ws.term;
    // Lines outside the window are skipped; the window's top line is on screen row 2.
    for (int16_t i = std::max(first, e.window_top); i <= last && i <= e.window_bottom; ++i) {
        t.goto_xy(1, static_cast<int16_t>(i - e.window_top + 2));
        put_line(ws, i, 0);
        t.erase_to_end();
    }
    put_cursor_back(ws);
}

// Brings cursor line and window back into the message after its line count changed. The cursor
// line is limited first, because the window is then moved to it.
void settle_window(Workspace& ws) {
    EditorState& e = ws.editor;
    const int16_t span = ws.window_span();
    if (e.current_line >= ws.line_count())
        e.current_line = static_cast<int16_t>(ws.line_count() - 1);
    if (e.window_top >= ws.line_count()) e.window_top = static_cast<int16_t>(ws.line_count() - 1);
    if (e.current_line < e.window_top) e.window_top = e.current_line;
    if (e.current_line > e.window_top + span)
        e.window_top = static_cast<int16_t>(e.current_line - span);
    apply_window_rule(ws);
}

WindowPicture::WindowPicture(const Workspace& ws)
    : top_(ws.editor.window_top), rows_(rows_of(ws)) {}

std::vector<WindowPicture::Row> WindowPicture::rows_of(const Workspace& ws) {
    std::vector<Row> rows(static_cast<size_t>(ws.window_span() + 1));
    for (int16_t r = 0; r <= ws.window_span(); ++r) {
        const int16_t index = static_cast<int16_t>(ws.editor.window_top + r);
        if (index >= ws.line_count()) break;
        Row& row = rows[static_cast<size_t>(r)];
        // A line keeps a mark beyond an empty row's picture: an empty line
        // and no line both show as a blank row.
        row.text = ws.table.lines[index]->text;
        // A false result may leave columns behind, so they are cleared; otherwise two rows without
        // a block could compare as different.
        if (!block_columns(ws, index, row.from, row.to)) row.from = row.to = 0;
    }
    return rows;
}

// Compares the window with the picture taken before the change and redraws only the rows that
// differ. A moved top or another height makes the rows incomparable, so everything is drawn.
void WindowPicture::repaint_changes(Workspace& ws) const {
    const std::vector<Row> now = rows_of(ws);
    if (ws.editor.window_top != top_ || now.size() != rows_.size()) {
        redraw_window(ws);
        return;
    }
    Terminal& t = ws.term;
    for (size_t r = 0; r < now.size(); ++r) {
        if (now[r] == rows_[r]) continue;
        const auto index = static_cast<int16_t>(top_ + static_cast<int16_t>(r));
        t.goto_xy(1, static_cast<int16_t>(r + 2));
        // A row behind the message's last line is only erased.
        if (index < ws.line_count()) put_line(ws, index, 0);
        t.erase_to_end();
    }
    put_cursor_back(ws);
}

}  // namespace vorlan

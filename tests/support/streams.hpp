// The bytes the editor sends for row 1, a cursor position and a repaint of
// the window, built for the checks that expect them.
#pragma once

#include <string>
#include <vector>

namespace vorlan::test {

inline const std::string ERASE = "\x1b[K";

// The cursor put at screen column `column`, row `row`.
inline std::string at(int column, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// What row 1 shows and sends: the indicator, then the cursor back at the
// editing position (column, row).
inline std::string status_bytes(int column = 1, int row = 2, bool insert = true) {
    return std::string("\x1b[37m\x1b[1;1H\x1b[KInsert : ") + (insert ? "On " : "Off") + "\x1b[36m" +
           at(column, row);
}

// A notice or an error on row 1, its key, and the indicator again with the
// cursor back at (column, row).
inline std::string notice_bytes(const std::string& text, int column = 1, int row = 2) {
    return "\x1b[1;1H\x1b[K\x1b[33m" + text + status_bytes(column, row);
}
inline std::string error_bytes(const std::string& text, int column = 1, int row = 2) {
    return "\x1b[1;1H\x1b[K\x1b[31m" + text + "\a" + status_bytes(column, row);
}

// redraw_from(first) over these lines with the window at top, the cursor
// put back at screen column cursor_column, row cursor_row.
inline std::string repaint(const std::vector<std::string>& lines, int top, int first,
                           int cursor_column, int cursor_row) {
    std::string s;
    for (int r = first; r <= 23; ++r) {
        s += at(1, r + 2);
        if (top + r < static_cast<int>(lines.size())) s += lines[static_cast<size_t>(top + r)];
        s += ERASE;
    }
    return s + at(cursor_column, cursor_row);
}

// redraw_window: row 2 is positioned once more before the repaint.
inline std::string whole_window(const std::vector<std::string>& lines, int top, int cursor_column,
                                int cursor_row) {
    return at(1, 2) + repaint(lines, top, 0, cursor_column, cursor_row);
}

}  // namespace vorlan::test

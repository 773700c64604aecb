// Ctrl-Q F and Ctrl-Q G: put the cursor on the next occurrence of a text, or
// centre a line given by its 0-based number. Both ask on row 1 and never
// change the message. The texts the user typed are only ever arguments of a
// format, so a "%" in them shows as typed.
#include "editor/search.hpp"

#include <cstring>

#include "editor/editor.hpp"
#include "editor/prompt.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr int16_t LINE_NUMBER_LIMIT = 10;
constexpr int16_t FOUND_BELOW = 100;   // any result below this is a match
constexpr int LINE_SPAN = LINE_BYTES;  // the bytes of a line record a search may cover

// True when the m bytes of s are at t. Stops at the first difference, so it
// never reads past the end of t (s holds no terminator in its first m bytes).
bool matches_at(const char* t, const char* s, int m) {
    for (int k = 0; k < m; ++k) {
        if (t[k] != s[k]) return false;
    }
    return true;
}

// A decimal number as the line-number field gives it: blanks, one sign,
// digits up to the first other character; no digits is 0. Only the low 16
// bits count, so 65537 is 1.
int16_t line_number_value(const char* s) {
    while (*s == ' ') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    uint32_t value = 0;
    while (*s >= '0' && *s <= '9') value = value * 10 + static_cast<uint32_t>(*s++ - '0');
    if (negative) value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace

int16_t find_in_line(const char* t, const char* s) {
    const int m = static_cast<int>(std::strlen(s));
    int i = 0;
    for (; i <= LINE_SPAN - m; ++i) {
        if (t[i] == '\0') break;
        if (matches_at(t + i, s, m)) break;
    }
    if (i < LINE_SPAN - m && t[i] != '\0') return static_cast<int16_t>(i);
    return NOT_FOUND;
}

bool find_from(const Workspace& ws, const char* s, TextPlace from, TextPlace& found) {
    for (int16_t i = from.line; i < ws.line_count(); ++i) {
        const MessageLine& line = *ws.table.lines[i];
        const int16_t start = i == from.line ? from.column : int16_t{0};
        if (start > line.length) continue;
        const int16_t r = find_in_line(line.text + start, s);
        if (r >= FOUND_BELOW) continue;
        found = {i, static_cast<int16_t>(start + r)};
        return true;
    }
    return false;
}

void go_to_match(Workspace& ws, TextPlace found) {
    EditorState& e = ws.editor;
    e.current_column = found.column;
    if (found.line > e.window_bottom) {
        center_on_line(ws, found.line);
    } else {
        e.current_line = found.line;
        ws.term.goto_xy(static_cast<int16_t>(found.column + 1),
                        static_cast<int16_t>(found.line - e.window_top + 2));
    }
}

void search_from(Workspace& ws, SearchState& search, TextPlace from) {
    TextPlace found;
    if (find_from(ws, search.search_string, from, found)) {
        go_to_match(ws, found);
        search.resume = {found.line, static_cast<int16_t>(found.column + 1)};
        search.left = found;
        return;
    }
    show_notice(ws, "%s", NOT_FOUND_NOTICE);
}

void search_text(Workspace& ws, SearchState& search) {
    prompt_input(ws, search.search_string, SEARCH_LIMIT, Echo::plain, "%s", SEARCH_QUESTION);
    search.last = SearchState::Last::search;
    search.left = {};
    search_from(ws, search, {ws.editor.current_line, 0});
}

void goto_line(Workspace& ws) {
    char field[LINE_NUMBER_LIMIT + 1] = {};
    prompt_input(ws, field, LINE_NUMBER_LIMIT, Echo::plain, "Line to Goto : ");
    const int16_t n = line_number_value(field);
    if (n >= 0 && n <= ws.line_count() - 1) {
        center_on_line(ws, n);
        return;
    }
    show_error(ws, "Line %s Not in Range.", field);
    ws.term.get_key();  // a second key before editing goes on
}

}  // namespace vorlan

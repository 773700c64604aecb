// The edits that change the text: typing in insert and overwrite mode, word
// wrap at WRAP_COLUMN with soft breaks, Enter, Backspace, Delete, Ctrl-Y and
// the tab move. Nothing typed is lost: where the line store refuses the line
// that a wrap or a split needs, the text stays on the current line. Each
// edit tells the block's marks what it did; they move once it has drawn it.
#include <cstring>

#include "editor/blocks.hpp"
#include "editor/editor.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr int16_t TAB_WIDTH = 8;

// After the cursor line may have moved one line below the window.
void follow_cursor(Workspace& ws) {
    EditorState& e = ws.editor;
    const int16_t count = ws.line_count();
    if (e.current_line >= count) e.current_line = static_cast<int16_t>(count - 1);
    e.window_bottom = static_cast<int16_t>(e.window_top + ws.window_span());
    if (e.window_bottom >= count) {
        e.window_bottom = static_cast<int16_t>(count - 1);
    } else if (e.window_bottom < e.current_line) {
        e.window_bottom = e.current_line;
        e.window_top = static_cast<int16_t>(e.window_bottom - ws.window_span());
        if (e.window_top < 0) e.window_top = 0;
    }
}

// The window moved down by one line: rewrite the last row, scroll, and
// write the new last line. previous is the line that belongs on the last row
// before the scroll, or -1 to leave the row as it is. Where the caller's terminal may
// have rows below the last one drawn, the window is drawn again instead.
void scroll_in_last_line(Workspace& ws, int16_t previous) {
    Terminal& t = ws.term;
    if (!t.last_row_scrolls()) {
        redraw_window(ws);
        return;
    }
    t.goto_xy(1, ws.window_span() + 2);
    if (previous >= 0) {
        put_line(ws, previous, 0);
        t.erase_to_end();
    }
    t.put_char('\n');
    if (previous >= 0) t.put_char('\r');
    put_line(ws, ws.editor.window_bottom, 0);
    t.erase_to_end();
    show_status_line(ws);
}

void wrap_line(Workspace& ws, BlockFollow& follow) {
    EditorState& e = ws.editor;
    const int16_t k = e.current_line;
    MessageLine& line = ws.current();
    const int16_t length = line.length;
    const int16_t col = e.current_column;

    const auto [cut, dropped] = wrap_cut(line.text, length, col);
    if (dropped != 0 && cut + 1 == length) return;  // a blank at the end: nothing to move
    // The text from this column on moves to the new line.
    const auto moved = static_cast<int16_t>(cut + dropped);
    char tail[LINE_BYTES];
    const int16_t tail_length = static_cast<int16_t>(length - moved);
    std::memcpy(tail, line.text + moved, static_cast<size_t>(tail_length));
    tail[tail_length] = '\0';
    if (!insert_line(ws, tail, k)) return;  // the text stays where it is
    follow.line_split(k, moved);

    // The moved text ends as the line did, so a paragraph keeps its one hard
    // end wherever in it the caller types.
    ws.line(static_cast<int16_t>(k + 1)).soft_break = line.soft_break;
    line.soft_break = 1;
    line.text[cut] = '\0';
    line.length = cut;
    // The cursor goes with the text it stood in or behind, so the character
    // typed goes into that word. On the break blank or before it, it stays.
    // Where a line without a blank was cut at the cursor, a character
    // inserted there ends the first half; one typed over it replaces the
    // second half's first letter.
    if (col > moved || (col == moved && (dropped != 0 || e.insert_mode == 0 || col == length))) {
        e.current_column = static_cast<int16_t>(col - moved);
        e.current_line = static_cast<int16_t>(k + 1);
    }
    const int16_t old_top = e.window_top;
    follow_cursor(ws);
    if (e.window_top == old_top) {
        redraw_from(ws, static_cast<int16_t>(k - e.window_top));
    } else {
        scroll_in_last_line(ws, static_cast<int16_t>(e.window_bottom - 1));
    }
}

}  // namespace

void trim_line(MessageLine& line) {
    int16_t n = line.length;
    while (n > 1 && line.text[n - 1] == ' ') --n;
    line.text[n] = '\0';
    line.length = n;
}

WrapCut wrap_cut(const char* text, int16_t length, int16_t col) {
    for (int16_t i = static_cast<int16_t>(length - 1); i >= 5; --i) {
        if (text[i] == ' ') return {i, 1};
    }
    // No blank to break at: cut at the cursor (or at column 5 left of it,
    // or at the line's end) without dropping anything.
    return {col < 5 ? int16_t{5} : (col < length ? col : length), 0};
}

void type_char(Workspace& ws, uint8_t c) {
    EditorState& e = ws.editor;
    BlockFollow follow(ws);
    if (ws.current().length >= WRAP_COLUMN) wrap_line(ws, follow);
    MessageLine& line = ws.current();
    int16_t n = line.length;
    if (c == ' ' && e.current_column > n) {
        char_right(ws);
        follow.done();
        return;
    }
    // A character typed at column 79 goes to column 78: the record has no
    // room for an 80th character.
    const int16_t col =
        e.current_column > LAST_CHARACTER_COLUMN ? LAST_CHARACTER_COLUMN : e.current_column;
    const int16_t result = e.insert_mode ? static_cast<int16_t>((col > n ? col : n) + 1)
                                         : static_cast<int16_t>(col >= n ? col + 1 : n);
    if (result > LINE_CAPACITY) {
        ws.term.put_char(7);  // the line is full and could not be wrapped
        follow.done();
        return;
    }
    // The marks behind the cursor move with the text there.
    const int16_t at = e.current_column;
    const int16_t length_before = n;
    e.current_column = col;
    char* t = line.text;
    if (e.insert_mode) {
        if (col > n) {
            std::memset(t + n, ' ', static_cast<size_t>(col - n));
            t[col] = '\0';
            n = col;
        }
        std::memmove(t + col + 1, t + col, static_cast<size_t>(n - col + 1));
        t[col] = static_cast<char>(c);
        line.length = static_cast<int16_t>(n + 1);
    } else {
        if (col >= n) {
            std::memset(t + n, ' ', static_cast<size_t>(col - n + 1));
            t[col + 1] = '\0';
            n = static_cast<int16_t>(col + 1);
        }
        t[col] = static_cast<char>(c);
        line.length = n;
    }
    trim_line(line);
    follow.text_changed(e.current_line, at, static_cast<int16_t>(line.length - length_before));
    redraw_line_tail(ws, col);
    char_right(ws);
    follow.done();
}

void new_line(Workspace& ws) {
    EditorState& e = ws.editor;
    MessageLine& line = ws.current();
    const int16_t col = e.current_column;
    const int16_t n = line.length;
    const int16_t old_top = e.window_top;
    BlockFollow follow(ws);
    if (col >= n && e.current_line == ws.line_count() - 1) {
        if (append_line(ws, ""))
            follow.lines_inserted(static_cast<int16_t>(ws.line_count() - 1), 1);
        ++e.current_line;
        e.current_column = 0;
    } else if (!e.insert_mode) {
        e.current_column = 0;
        ++e.current_line;
    } else {
        char tail[LINE_BYTES] = {};
        if (col < n) std::memcpy(tail, line.text + col, static_cast<size_t>(n - col + 1));
        // The line is cut only once the line below exists, so that a refusal
        // of the line store leaves the text where it is.
        if (!insert_line(ws, tail, e.current_line)) {
            put_cursor_back(ws);
            return;
        }
        if (col < n) {
            ws.term.erase_to_end();
            line.text[col] = '\0';
        }
        const uint16_t soft = line.soft_break;
        line.soft_break = 0;
        line.length = static_cast<int16_t>(std::strlen(line.text));
        trim_line(line);
        // A line Enter changed (cut, trimmed, its soft end made hard) takes
        // the marks at and behind the cursor to the new line; a line left as
        // it was keeps them, and the new line is merely added below it.
        if (line.length != n || soft != 0) {
            follow.line_split(e.current_line, col);
        } else {
            follow.lines_inserted(static_cast<int16_t>(e.current_line + 1), 1);
        }
        e.current_column = 0;
        ++e.current_line;
    }
    follow_cursor(ws);
    if (e.window_top == old_top) {
        if (e.insert_mode) {
            redraw_from(ws, static_cast<int16_t>(e.current_line - e.window_top));
        } else {
            put_cursor_back(ws);
        }
    } else {
        scroll_in_last_line(ws, -1);
    }
    follow.done();
}

void delete_char(Workspace& ws) {
    MessageLine& line = ws.current();
    const int16_t col = ws.editor.current_column;
    const int16_t n = line.length;
    if (col >= n) return;
    BlockFollow follow(ws);
    std::memmove(line.text + col, line.text + col + 1, static_cast<size_t>(n - col));
    line.length = static_cast<int16_t>(n - 1);
    trim_line(line);
    redraw_line_tail(ws, col);
    follow.text_changed(ws.editor.current_line, col, static_cast<int16_t>(line.length - n));
    follow.done();
}

void backspace(Workspace& ws) {
    EditorState& e = ws.editor;
    if (e.current_column > 0) {
        char_left(ws);
        delete_char(ws);
        return;
    }
    const int16_t k = e.current_line;
    if (k == e.window_top) return;
    MessageLine& above = ws.line(static_cast<int16_t>(k - 1));
    const MessageLine& here = ws.line(k);
    if (above.length + here.length >= WRAP_COLUMN) return;
    BlockFollow follow(ws);
    const int16_t joined = here.length;
    std::memcpy(above.text + above.length, here.text, static_cast<size_t>(here.length + 1));
    e.current_column = above.length;
    above.length = static_cast<int16_t>(above.length + here.length);
    remove_line(ws, k);
    e.current_line = static_cast<int16_t>(k - 1);
    apply_window_rule(ws);
    redraw_from(ws, static_cast<int16_t>(e.current_line - e.window_top));
    follow.line_joined(e.current_line, e.current_column, joined);
    follow.done();
}

void delete_line(Workspace& ws) {
    EditorState& e = ws.editor;
    if (ws.line_count() == 1) return;
    BlockFollow follow(ws);
    remove_line(ws, e.current_line);
    follow.lines_removed(e.current_line, 1);
    if (e.window_top == e.window_bottom) {
        --e.window_top;
        --e.current_line;
    }
    apply_window_rule(ws);
    if (e.current_line > e.window_bottom) e.current_line = e.window_bottom;
    redraw_from(ws, static_cast<int16_t>(e.current_line - e.window_top));
    follow.done();
}

void tab_forward(Workspace& ws) {
    EditorState& e = ws.editor;
    e.current_column =
        static_cast<int16_t>(e.current_column + TAB_WIDTH - e.current_column % TAB_WIDTH);
    if (e.current_column > WRAP_COLUMN) {
        e.current_column = 0;
        ++e.current_line;
        if (e.current_line > e.window_bottom) e.current_line = e.window_bottom;
    }
    put_cursor_back(ws);
}

}  // namespace vorlan

// Cursor movement, scrolling and the repaints of the message window
// (screen rows 2 to the last, 16 to 200 rows in all). Single steps use the
// one-cell relative moves, a one-line scroll downward is one line feed at
// the last row (a repaint where the caller's terminal may have rows below
// the last one drawn), a typed character repaints only the rest of its
// line; paging and the message-end moves repaint the whole window. Nothing
// here changes the text of a line.
#include "editor/editor.hpp"
#include "editor/lines.hpp"
#include "terminal/palette.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

int16_t row_of(const Workspace& ws, int16_t line) {
    return static_cast<int16_t>(line - ws.editor.window_top + 2);
}

// ASCII letters only, so digits, apostrophes and accented bytes separate words: "don't" is two
// words to the word moves.
bool is_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void put_cursor_back(Workspace& ws) {
    ws.term.goto_xy(static_cast<int16_t>(ws.editor.current_column + 1),
                    row_of(ws, ws.editor.current_line));
}

// Sends the text from column `from` on at the terminal's present position; callers place the
// cursor first and erase what is left of the row. A `from` past the line's end, where the cursor
// may stand, sends nothing.
void put_line(Workspace& ws, int16_t index, int16_t from) {
    Terminal& t = ws.term;
    const MessageLine& line = ws.line(index);
    int16_t block_from = 0;
    int16_t block_to = 0;
    if (!block_columns(ws, index, block_from, block_to) || block_to <= from) {
        if (from < line.length) t.put_text(line.text + from);
        return;
    }
    // A block that starts left of `from` is cut there, or the length below would go negative and
    // turn into a huge size_t. With from 5 and a block from 3 to 9, the plain part is empty,
    // columns 5 to 8 get the block colour and the rest is plain from 9.
    if (block_from < from) block_from = from;
    t.put_text(line.text + from, static_cast<size_t>(block_from - from));
    t.set_attribute(BLOCK_BACKGROUND);
    t.put_text(line.text + block_from, static_cast<size_t>(block_to - block_from));
    t.set_attribute(PLAIN_BACKGROUND);
    if (block_to < line.length) t.put_text(line.text + block_to);
}

// Derives window_bottom, so it has to run after any change of window_top or of the line count. The
// span is the offset of the last row: with top 0 and span 22, 100 lines give bottom 22, and 10
// lines give 9.
void apply_window_rule(Workspace& ws) {
    EditorState& e = ws.editor;
    const int16_t last = static_cast<int16_t>(ws.line_count() - 1);
    const int16_t bottom = static_cast<int16_t>(e.window_top + ws.window_span());
    e.window_bottom = bottom < last ? bottom : last;
}

// `r` is an offset from window_top, not a screen row; the rows above it are left as they are.
void redraw_from(Workspace& ws, int16_t r) {
    Terminal& t = ws.term;
    const int16_t top = ws.editor.window_top;
    for (; r <= ws.window_span() && top + r < ws.line_count(); ++r) {
        t.goto_xy(1, static_cast<int16_t>(r + 2));
        put_line(ws, static_cast<int16_t>(top + r), 0);
        t.erase_to_end();
    }
    // `r` carries on from the loop above, so rows past the message's last line lose their old
    // text.
    for (; r <= ws.window_span(); ++r) {
        t.goto_xy(1, static_cast<int16_t>(r + 2));
        t.erase_to_end();
    }
    put_cursor_back(ws);
}

void redraw_window(Workspace& ws) {
    ws.term.goto_xy(1, 2);
    redraw_from(ws, 0);
}

void redraw_line_tail(Workspace& ws, int16_t c) {
    Terminal& t = ws.term;
    t.goto_xy(static_cast<int16_t>(c + 1), row_of(ws, ws.editor.current_line));
    put_line(ws, ws.editor.current_line, c);
    t.erase_to_end();
    put_cursor_back(ws);
}

void EditorScreen::follow_height() {
    EditorState& e = ws_.editor;
    const int16_t span = ws_.window_span();
    const int16_t fullest = static_cast<int16_t>(ws_.line_count() - 1 - span);
    // Only a screen that grew pulls the window up, to fill the added rows with text. With 50 lines
    // and a span gone from 22 to 42, a top of 27 becomes 7. At an unchanged height, a window
    // scrolled close to the message's end stays there.
    if (ws_.term.rows() > shown_rows_ && e.window_top > fullest)
        e.window_top = fullest > 0 ? fullest : int16_t{0};
    shown_rows_ = ws_.term.rows();
    settle_window(ws_);
}

// The height comes first, because the redraw takes its window from it.
void EditorScreen::repaint() {
    follow_height();
    ws_.term.clear_for_repaint();
    ws_.term.set_attribute(TEXT_COLOUR);
    redraw_window(ws_);
    show_status_line(ws_);
}

void center_on_line(Workspace& ws, int16_t n) {
    EditorState& e = ws.editor;
    e.current_line = n;
    e.window_top = static_cast<int16_t>(n - ws.window_span() / 2);
    if (e.window_top < 0) e.window_top = 0;
    apply_window_rule(ws);
    redraw_window(ws);
}

void scroll_down(Workspace& ws, int16_t count) {
    EditorState& e = ws.editor;
    // The cursor's distance from the top is kept, so it stays on its screen row unless the message
    // ends above it.
    const int16_t d = static_cast<int16_t>(e.current_line - e.window_top);
    e.window_top = static_cast<int16_t>(e.window_top + count);
    if (e.window_top >= ws.line_count()) e.window_top = static_cast<int16_t>(ws.line_count() - 1);
    apply_window_rule(ws);
    e.current_line = static_cast<int16_t>(e.window_top + d);
    if (e.current_line > e.window_bottom) e.current_line = e.window_bottom;
    if (count == 1 && ws.term.last_row_scrolls()) {
        Terminal& t = ws.term;
        t.goto_xy(1, ws.window_span() + 2);
        t.put_char('\n');
        put_line(ws, e.window_bottom, 0);
        put_cursor_back(ws);
        // The line feed moves the whole screen up, the status line's row included, so that line is
        // drawn again.
        show_status_line(ws);
    } else {
        redraw_window(ws);
    }
}

void scroll_up(Workspace& ws, int16_t count) {
    EditorState& e = ws.editor;
    if (e.window_top == 0) return;
    const int16_t d = static_cast<int16_t>(e.current_line - e.window_top);
    e.window_top = static_cast<int16_t>(e.window_top - count);
    if (e.window_top < 0) e.window_top = 0;
    apply_window_rule(ws);
    e.current_line = static_cast<int16_t>(e.window_top + d);
    if (e.current_line > e.window_bottom) e.current_line = e.window_bottom;
    redraw_window(ws);
}

void line_up(Workspace& ws) {
    EditorState& e = ws.editor;
    if (e.current_line == 0) return;
    // At the top line the distance kept by scroll_up() is 0, so the cursor lands on the new top,
    // one line up.
    if (e.current_line == e.window_top) {
        scroll_up(ws, 1);
    } else {
        --e.current_line;
        ws.term.cursor_up(1);
    }
}

void line_down(Workspace& ws) {
    EditorState& e = ws.editor;
    if (e.current_line >= ws.line_count() - 1) return;
    // More lines below window_bottom mean a full window, so scrolling by one brings in exactly one
    // new line, with the cursor on it.
    if (e.current_line == e.window_bottom) {
        scroll_down(ws, 1);
    } else {
        ++e.current_line;
        ws.term.cursor_down(1);
    }
}

void char_left(Workspace& ws) {
    if (ws.editor.current_column > 0) {
        --ws.editor.current_column;
        ws.term.cursor_back(1);
    }
}

// The limit is the last character column, not the text's length: the cursor may stand past the
// line's end.
void char_right(Workspace& ws) {
    if (ws.editor.current_column < LAST_CHARACTER_COLUMN) {
        ++ws.editor.current_column;
        ws.term.cursor_forward(1);
    }
}

void line_start(Workspace& ws) {
    ws.editor.current_column = 0;
    put_cursor_back(ws);
}

void line_end(Workspace& ws) {
    ws.editor.current_column = ws.current().length;
    put_cursor_back(ws);
}

void top_of_window(Workspace& ws) {
    ws.editor.current_line = ws.editor.window_top;
    put_cursor_back(ws);
}

void bottom_of_window(Workspace& ws) {
    ws.editor.current_line = ws.editor.window_bottom;
    put_cursor_back(ws);
}

// With the window already at the top, the cursor does not move; to_message_start() moves it in
// that case too.
void top_of_message(Workspace& ws) {
    EditorState& e = ws.editor;
    if (e.window_top == 0) return;
    e.window_top = 0;
    apply_window_rule(ws);
    e.current_line = 0;
    redraw_window(ws);
}

void end_of_message(Workspace& ws) {
    EditorState& e = ws.editor;
    if (e.window_bottom == ws.line_count() - 1) return;
    e.window_bottom = static_cast<int16_t>(ws.line_count() - 1);
    e.window_top = static_cast<int16_t>(e.window_bottom - ws.window_span());
    if (e.window_top < 0) e.window_top = 0;
    e.current_line = static_cast<int16_t>(e.window_bottom - 1);
    redraw_window(ws);
}

void to_message_start(Workspace& ws) {
    EditorState& e = ws.editor;
    e.current_line = 0;
    e.current_column = 0;
    if (e.window_top == 0) {
        put_cursor_back(ws);
        return;
    }
    e.window_top = 0;
    apply_window_rule(ws);
    redraw_window(ws);
}

void to_message_end(Workspace& ws) {
    EditorState& e = ws.editor;
    const auto last = static_cast<int16_t>(ws.line_count() - 1);
    e.current_line = last;
    e.current_column = ws.line(last).length;
    // The last line is already on screen, so moving the cursor is enough and the repaint is saved.
    if (e.window_bottom == last) {
        put_cursor_back(ws);
        return;
    }
    e.window_top = static_cast<int16_t>(last - ws.window_span());
    if (e.window_top < 0) e.window_top = 0;
    apply_window_rule(ws);
    redraw_window(ws);
}

// Skips the rest of the word, then what separates it from the next: in "ab, cd" column 0 leads to
// 4. Without a further word after the separators the cursor stops at the line's end, and the next
// call goes on to the line below.
void word_right(Workspace& ws) {
    EditorState& e = ws.editor;
    const MessageLine& line = ws.current();
    const auto* t = reinterpret_cast<const unsigned char*>(line.text);
    const int16_t n = line.length;
    int16_t i = e.current_column;
    while (i < n && is_letter(t[i])) ++i;
    if (i < n) {
        while (i < n && !is_letter(t[i])) ++i;
        e.current_column = i;
    } else if (e.current_line < ws.line_count() - 1) {
        e.current_column = 0;
        if (e.current_line == e.window_bottom) {
            scroll_down(ws, 1);
        } else {
            ++e.current_line;
        }
    }
    put_cursor_back(ws);
}

void word_left(Workspace& ws) {
    EditorState& e = ws.editor;
    const MessageLine& line = ws.current();
    const auto* t = reinterpret_cast<const unsigned char*>(line.text);
    // The cursor may be past the text's end, where the scan would read characters that are not
    // part of the line.
    if (e.current_column > line.length) e.current_column = line.length;
    int16_t i = static_cast<int16_t>(e.current_column - 1);
    while (i >= 0 && is_letter(t[i])) --i;
    while (i >= 0 && !is_letter(t[i])) --i;
    if (i >= 0) {
        e.current_column = i;
    } else if (e.current_line > 0) {
        if (e.current_line == e.window_top) {
            scroll_up(ws, 1);
        } else {
            --e.current_line;
        }
        // Set after the line has changed, since current() must be the line above by now.
        // scroll_up() placed the cursor with the old column, which the call below corrects.
        e.current_column = ws.current().length;
    }
    put_cursor_back(ws);
}

}  // namespace vorlan

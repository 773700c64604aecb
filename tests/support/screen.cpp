#include "screen.hpp"

#include <vterm.h>

namespace vorlan::test {

Screen::Screen() : vt_(vterm_new(25, 80)), screen_(nullptr) {
    // Latin-1 in: each byte 80h to FFh is one cell with that code point,
    // which keeps the PC bytes readable by value.
    vterm_set_utf8(vt_, 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
}

Screen::~Screen() { vterm_free(vt_); }

void Screen::feed(const std::string& bytes) {
    // libvterm treats a form feed as a line feed; the ESC [ 2 J behind it clears.
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

Cell Screen::cell(int column, int row) const {
    VTermScreenCell c;
    VTermPos pos{row - 1, column - 1};
    vterm_screen_get_cell(screen_, pos, &c);
    Cell out;
    out.ch = c.chars[0];
    if (VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg)) out.foreground = c.fg.indexed.idx;
    out.bold = c.attrs.bold != 0;
    return out;
}

std::string Screen::row(int r) const {
    std::string text;
    for (int col = 1; col <= 80; ++col) {
        const unsigned ch = cell(col, r).ch;
        text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int Screen::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int Screen::cursor_column() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

std::string Screen::dump() const {
    std::string out;
    for (int r = 1; r <= 25; ++r) out += row(r) + "\n";
    return out;
}

}  // namespace vorlan::test

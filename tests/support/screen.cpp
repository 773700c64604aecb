#include "screen.hpp"

#include <vterm.h>

#include "bytes/cp437.hpp"

namespace vorlan::test {

Screen::Screen(Clears clears, int rows, Speaks speaks)
    : clears_(clears), rows_(rows), speaks_(speaks), vt_(vterm_new(rows, 80)), screen_(nullptr) {
    // libvterm's 8-bit mode keeps only 7 bits of a byte from A0h and takes
    // 80h to 9Fh as C1 controls, so feed() hands it UTF-8 instead: A0h to
    // FFh as the code point of the same value, 80h to 9Fh as private-use
    // code points (E080h to E09Fh) that cell() maps back. On a PC screen
    // every byte from 80h is one glyph, and here it is one cell.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
}

// What a UTF-8 terminal makes of the bytes: each that begins no valid
// sequence is one U+FFFD (libvterm would carry a broken sequence on through
// an escape sequence and spoil the next character); a sequence not yet
// complete at the end waits for the next feed.
std::string Screen::valid_utf8(const std::string& bytes) {
    std::string out;
    utf8_pending_.clear();
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 1;
        char32_t cp = lead, smallest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, cp = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, cp = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, cp = lead & 0x07, smallest = 0x10000;
        } else if (lead >= 0x80) {
            length = 0;
        }
        size_t k = 1;
        while (length > 1 && k < length && i + k < bytes.size() &&
               (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            ++k;
        }
        if (length > 1 && k < length && i + k == bytes.size()) {
            utf8_pending_ = bytes.substr(i);
            break;
        }
        const bool valid = length == 1 || (length > 1 && k == length && cp >= smallest &&
                                           cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
        if (valid) {
            out.append(bytes, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += length == 0 ? 1 : k;
        }
    }
    return out;
}

Screen::~Screen() {
    vterm_free(vt_);
}

void Screen::feed(const std::string& raw) {
    // The caller's ANSI terminal clears the screen and homes the cursor on a
    // form feed and on ESC [ 2 J; libvterm takes a form feed as a line feed
    // and leaves the cursor where it is on ESC [ 2 J, so both are given to it
    // as ESC [ 2 J ESC [ H. sequence_ carries a sequence split between feeds.
    std::string bytes;
    bytes.reserve(raw.size() + 8);
    for (const char c : raw) {
        if (clears_ == Clears::vt) {
            bytes.push_back(c);
        } else if (!sequence_.empty()) {
            sequence_.push_back(c);
            const bool done = sequence_.size() > 2 && c >= 0x40 && c <= 0x7E;
            if (sequence_.size() == 2 && c != '[') {
                bytes += sequence_;
                sequence_.clear();
            } else if (done) {
                bytes += sequence_;
                if (sequence_ == "\x1b[2J") bytes += "\x1b[H";
                sequence_.clear();
            }
        } else if (c == '\x1b') {
            sequence_.push_back(c);
        } else if (c == '\f') {
            bytes += "\x1b[2J\x1b[H";
        } else {
            bytes.push_back(c);
        }
    }
    if (speaks_ == Speaks::utf8) {
        const std::string shown = valid_utf8(utf8_pending_ + bytes);
        vterm_input_write(vt_, shown.data(), shown.size());
        return;
    }
    std::string utf8;
    utf8.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            utf8.push_back(static_cast<char>(b));
        } else if (b >= 0xA0) {
            utf8.push_back(static_cast<char>(0xC0 | (b >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        } else {
            const unsigned cp = 0xE000u + b;
            utf8.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    vterm_input_write(vt_, utf8.data(), utf8.size());
}

Cell Screen::cell(int column, int row) const {
    VTermScreenCell c;
    VTermPos pos{row - 1, column - 1};
    vterm_screen_get_cell(screen_, pos, &c);
    Cell out;
    if (speaks_ == Speaks::utf8) {
        const int byte = c.chars[0] == 0 ? 0 : bytes::cp437::from_unicode(c.chars[0]);
        out.ch = byte < 0 ? '?' : static_cast<unsigned>(byte);
    } else {
        out.ch = c.chars[0] >= 0xE080 && c.chars[0] <= 0xE09F ? c.chars[0] - 0xE000 : c.chars[0];
    }
    if (VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg))
        out.foreground = c.fg.indexed.idx;
    out.bold = c.attrs.bold != 0;
    if (VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
        out.background = c.bg.indexed.idx;
    out.underline = c.attrs.underline != 0;
    out.blink = c.attrs.blink != 0;
    out.reverse = c.attrs.reverse != 0;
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
    for (int r = 1; r <= rows_; ++r) out += row(r) + "\n";
    return out;
}

}  // namespace vorlan::test

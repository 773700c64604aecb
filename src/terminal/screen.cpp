// Screen output: every byte the program shows, to the caller's line and/or
// the local screen, and the ANSI sequences built on top of single bytes.
//
// Every sequence of the editor's screen output is sent from here (ESC is
// 1Bh); the other subsystems send plain text and "\n\r" with put_string:
//   ESC [ row ; col H    goto_xy, guarded by the tracked position
//   ESC [ n A/B/C/D      one-cell relative moves
//   ESC [ code m         colours and attributes of the accepted codes
//   FF ESC [ 2 J         clear_screen (after ESC [ 0 m: clear_for_repaint)
//   ESC [ K              erase_to_end, and after each row's goto_xy in
//                        erase_all_rows
//
// Each byte goes out as put_char sends it. To the caller's line alone (no
// option S) a run of bytes is handed over in one call: the line takes or
// drops each byte as it would one by one, and the driver's registers end as
// the last byte's call leaves them.
#include <cstring>

#include "terminal/terminal.hpp"

namespace vorlan {

namespace {

// One or two decimal digits: the tens digit only when it is not 0. A row of
// a screen taller than 99 rows has its hundreds digit as well.
char* format_number(char* out, int n) {
    const int tens = (n / 10) % 10;
    const int units = n % 10;
    if (n >= 100) *out++ = static_cast<char>('0' + (n / 100) % 10);
    if (tens != 0 || n >= 100) *out++ = static_cast<char>('0' + (tens < 0 ? -tens : tens));
    *out++ = static_cast<char>('0' + (units < 0 ? -units : units));
    return out;
}

}  // namespace

void Terminal::put_char(int ch) {
    const auto byte = static_cast<uint8_t>(ch & 0xFF);
    if (settings.remote) {
        port_send(settings.port, byte);
        if (settings.show_local) local_write(byte);
    } else {
        local_write(byte);
    }
}

void Terminal::put_run(const char* s, size_t n) {
    if (n == 0) return;
    if (settings.remote && !settings.show_local) {
        port_send_run(settings.port, s, n);
        return;
    }
    // The local screen, or both: each byte to the line first, then there.
    for (size_t i = 0; i < n; ++i) put_char(static_cast<unsigned char>(s[i]));
}

void Terminal::put_string(const char* s) {
    put_run(s, std::strlen(s));
}

void Terminal::put_text(const char* s) {
    put_text(s, SIZE_MAX);
}

void Terminal::put_text(const char* s, size_t n) {
    size_t i = 0;
    while (i < n && s[i] != '\0') {
        // The printable bytes up to the next control byte go as one run.
        size_t end = i;
        while (end < n && static_cast<unsigned char>(s[end]) >= 0x20) ++end;
        put_run(s + i, end - i);
        if (end == n || s[end] == '\0') return;
        put_char(CONTROL_STAND_IN);
        i = end + 1;
    }
}

// Builds "ESC [ a ; b <final>" (b < 0: "ESC [ a <final>") in ansi_buffer.
void Terminal::send_sequence(const char* final_byte, int a, int b) {
    char* out = ansi_buffer_;
    *out++ = '\x1b';
    *out++ = '[';
    out = format_number(out, a);
    if (b >= 0) {
        *out++ = ';';
        out = format_number(out, b);
    }
    *out++ = *final_byte;
    *out = '\0';
    put_run(ansi_buffer_, static_cast<size_t>(out - ansi_buffer_));
}

void Terminal::goto_xy(int16_t column, int16_t row) {
    if (state.column < 1 || state.column > SCREEN_COLUMNS || state.row < 1 || state.row > rows_)
        return;
    state.column = column;
    state.row = row;
    send_sequence("H", row, column);
}

void Terminal::cursor_up(int16_t n) {
    send_sequence("A", n);
    if (state.row > 1) --state.row;
}

void Terminal::cursor_down(int16_t n) {
    send_sequence("B", n);
    if (state.row < rows_) ++state.row;
}

void Terminal::cursor_forward(int16_t n) {
    send_sequence("C", n);
    if (state.column < SCREEN_COLUMNS) ++state.column;
}

void Terminal::cursor_back(int16_t n) {
    send_sequence("D", n);
    if (state.column > 1) --state.column;
}

void Terminal::set_attribute(int16_t code) {
    switch (code) {
        case 0:
            state.bold = state.underline = state.blink = state.reverse = state.concealed = 0;
            break;
        case 1:
            state.bold = 1;
            break;
        case 4:
            state.underline = 1;
            break;
        case 5:
            state.blink = 1;
            break;
        case 7:
            state.reverse = 1;
            break;
        case 8:
            state.concealed = 1;
            break;
        default:
            if (code >= 30 && code <= 37) {
                state.foreground = static_cast<uint16_t>(code - 30);
            } else if (code >= 40 && code <= 47) {
                state.background = static_cast<uint16_t>(code - 40);
            } else {
                return;
            }
    }
    send_sequence("m", code);
}

void Terminal::erase_to_end() {
    put_run("\x1b[K", 3);
}

void Terminal::clear_screen() {
    state.column = 1;
    state.row = 1;
    put_string("\f\x1b[2J");
}

void Terminal::clear_for_repaint() {
    set_attribute(0);
    clear_screen();
}

void Terminal::decide_scrolling() {
    // The local console keeps a scrolling region of its own on a terminal
    // taller than the rows drawn.
    bool scrolls = true;
    if (settings.remote) {
        seam::Line& line = backends_.line;
        const int told = line.caller_rows();
        if (line.keeps_scroll_region()) {
            scrolls = true;
        } else if (told > 0 && line.rows_from_caller()) {
            scrolls = told == rows_;  // not when a setting overrode it, nor cut to the range
        } else {
            // A tty's size is the host's choice (a 24-row pty for a 50-row
            // caller) and a setting is somebody's word for it. The 25 rows of
            // a screen that no setting names, the tty's or nobody's, are the
            // editor's own screen and keep its one-line scroll; the wrappers
            // turn on vt or bbs, whose scrolling region covers a taller one.
            scrolls = backends_.settings.rows <= 0 && backends_.settings.host_rows <= 0 &&
                      rows_ == SCREEN_ROWS;
        }
    }
    if (scrolls == last_row_scrolls_ && scrolling_told_) return;
    last_row_scrolls_ = scrolls;
    scrolling_told_ = true;
    if (settings.remote) backends_.line.last_row_scrolls(scrolls);
}

void Terminal::erase_all_rows() {
    for (int16_t row = 1; row <= rows_; ++row) {
        goto_xy(1, row);
        erase_to_end();
    }
}

}  // namespace vorlan

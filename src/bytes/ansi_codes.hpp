// The sequences that the line options vt and bbs and the local console add
// to the editor's own screen output (which terminal/screen.cpp sends): a
// scrolling region of the rows drawn, and the home after a clear for the
// terminals that do not home by themselves.
#pragma once

#include <string>
#include <string_view>

namespace vorlan::bytes::ansi {

// ED 2 as the editor sends it after its form feed, and the home after it.
constexpr std::string_view CLEAR_SCREEN = "\x1b[2J";
constexpr std::string_view HOME = "\x1b[H";

// Setting the margins homes the cursor, so it is saved first (DECSC) and
// restored after (DECRC).
constexpr std::string_view SAVE_CURSOR =
    "\x1b"
    "7";
constexpr std::string_view RESTORE_CURSOR =
    "\x1b"
    "8";

// The whole screen scrolls again, the cursor kept: an array, for the
// write() of a signal handler.
constexpr char RESET_REGION[] =
    "\x1b"
    "7\x1b[r\x1b"
    "8";

// ESC [ 1 ; rows r: rows 1 to rows scroll, and no others (the cursor goes
// home).
inline std::string scroll_region(int rows) {
    return "\x1b[1;" + std::to_string(rows) + "r";
}

// The same, the cursor kept where it was.
inline std::string scroll_region_keeping_cursor(int rows) {
    std::string out(SAVE_CURSOR);
    out += scroll_region(rows);
    out += RESTORE_CURSOR;
    return out;
}

}  // namespace vorlan::bytes::ansi

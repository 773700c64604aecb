// The painter: the bytes that turn the picture of what the terminal shows
// into the desired picture, as few as it finds, the cursor included.
//
// It paints only cells the desired picture changed, sends no cell that
// already looks right, takes the cheapest cursor paths, sets colours only
// where a cell needs them, chooses for each row between writing its cells
// and erasing its end, and weighs scrolling as the editor did against
// repainting, clearing, and moving the rows it still shows where the
// desired picture has them (row_match.hpp). It knows how terminals differ
// on the sequences it sends (sequences.hpp), not the editor's bytes: the
// desired picture and its scrolls are all it is told.
#pragma once

#include <string>
#include <vector>

#include "lean/picture.hpp"

namespace vorlan::lean {

// The sequences the caller's terminal is known to have beyond the plain
// ones (a line option named the terminal's kind). Without bottom_scrolls
// the terminal may have rows below the picture's last one, which a line
// feed there or a deleted line would bring into sight, so the painter
// scrolls only where the desired picture did.
struct Vocabulary {
    bool line_sequences = false;  // insert line, delete line and reverse index
    bool bottom_scrolls = true;   // a line feed at the last row scrolls the picture's rows
};

// The line feeds at the bottom margin that scrolled the desired picture
// since the terminal was last brought up to date.
struct Scrolls {
    int count = 0;
    std::vector<Pen> fills;  // the pen each of the latest brought its row in with, oldest first

    void add(const Pen& fill, int rows) {
        ++count;
        fills.push_back(fill);
        if (fills.size() > static_cast<size_t>(rows)) fills.erase(fills.begin());
    }
};

// The pictures and bytes of the ways a paint tries, kept from one paint to
// the next so that their room is made once.
struct Trials {
    Picture trial_picture{0, 0};
    Picture best_picture{0, 0};
    std::string trial_bytes;
    std::string best_bytes;
};

// The ways of bringing the terminal to the desired picture, as a paint
// weighs them.
enum class Way {
    nothing,  // no cell to paint: at most the cursor moves
    scroll,   // the line feeds that scrolled the desired picture, then the rows changed
    repaint,  // the cells changed, in place
    clear,    // ESC [ 2 J, then every row
    shift,    // the whole screen scrolled up where the editor repainted rows moved up
    lines     // lines deleted or inserted where rows moved, then every row
};

// Appends to out the bytes that make the terminal show desired, and records
// them in known (both pictures of one size and with the same margins).
// Only cells desired marks as changed are painted, unless a clear, a scroll
// the editor did not make or lines inserted or deleted is the way chosen:
// then every row is. With place_cursor the cursor goes where desired has
// it; without, it stays where painting left it. A cell whose colours hold
// a value nobody knows that the terminal's pen has left can no longer be
// made, and stays as it is. Returns the way it took.
Way paint(Picture& known, const Picture& desired, const Scrolls& scrolls,
          const Vocabulary& vocabulary, bool place_cursor, std::string& out, Trials& trials);

// Appends the SGR sequence that sets the terminal's pen to pen and records
// it in known; nothing when it cannot be done (pen holds a value nobody
// knows that known's pen does not).
void paint_pen(Picture& known, const Pen& pen, std::string& out);

}  // namespace vorlan::lean

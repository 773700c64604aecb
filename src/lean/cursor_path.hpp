// The cheapest way to move the terminal's cursor from one place to
// another, with what it costs, and the bytes that send it: an absolute
// position, or a carriage return, then a vertical and a horizontal move
// relative to where the cursor is. Moving right may write cells again as
// they are (the characters between two columns are often shorter than a
// move over them).
//
// What terminals do differently, and the paths allow for: a line feed
// moves straight down only from column 1 (some terminals return the
// carriage too); inside scrolling margins some terminals stop ESC [ n A and
// ESC [ n B at the margin and others do not, so with margins set rows are
// changed by absolute positions only; a reverse index is sent only to a
// terminal known to have it, and only from a row below the first, where
// it moves and never scrolls.
#pragma once

#include <cstdint>
#include <string>

#include "lean/picture.hpp"

namespace vorlan::lean {

enum class Vertical : uint8_t {
    none,
    line_feeds,      // LF
    down,            // ESC [ n B
    up,              // ESC [ n A
    reverse_indexes  // ESC M
};

enum class Horizontal : uint8_t {
    none,
    right,       // ESC [ n C
    left,        // ESC [ n D
    backspaces,  // BS
    rewrite      // the cells in between written again as they are
};

// A cursor move, as its cost and its parts in the order they are sent.
struct Path {
    int cost = 0;
    bool absolute = false;  // ESC [ row ; column H alone
    bool carriage = false;  // a carriage return first
    Vertical vertical = Vertical::none;
    int rows = 0;  // of the vertical move
    Horizontal horizontal = Horizontal::none;
    int columns = 0;      // of the horizontal move
    int from_column = 0;  // rewrite: the first cell written again
};

// The paths on the terminal whose picture is known: its cells (what may
// be written again, in the pen in force) and its margins.
class CursorPaths {
  public:
    CursorPaths(const Picture& known, bool reverse_index)
        : known_(known), reverse_index_(reverse_index) {}

    // From column from_c of row from_r (0 either: not known) to column to_c
    // of row to_r; a path of cost 0 when the cursor is there.
    Path best(int from_c, int from_r, int to_c, int to_r) const;

  private:
    void horizontal(int from, int to, int r, Path& p) const;
    void vertical(int from, int to, bool at_column_one, Path& p) const;
    bool can_rewrite(int r, int from, int to) const;

    const Picture& known_;
    bool reverse_index_;  // the terminal is known to have ESC M
};

// Appends path p, the best from the cursor of known to column c of row r,
// and puts known's cursor there; a blank written again is recorded as
// written.
void put_path(const Path& p, int c, int r, Picture& known, std::string& out);

}  // namespace vorlan::lean

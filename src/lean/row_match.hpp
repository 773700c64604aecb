// Which rows the terminal shows could move to where the desired picture
// has them: by lines deleted or inserted at a row (on a terminal known to
// have them), or by scrolling the whole screen up. Each row is reduced to
// a key of its look, and the matching is a pure function of the keys: the
// move whose rows, once moved, show the most of what the desired rows
// show, less what the rows stood to keep where they are.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lean/picture.hpp"

namespace vorlan::lean {

// What a row shows: a hash of the look of its cells, and the cells it has
// that are not blank (what painting it would cost, about). A row of blanks
// or with a cell not known has weight 0 and matches none.
struct RowKey {
    uint64_t hash = 0;
    int weight = 0;
};

RowKey row_key(const Picture& p, int r);
// The keys of every row of p, row 1 first.
std::vector<RowKey> row_keys(const Picture& p);

// Delete (shift > 0) or insert (shift < 0) that many lines at row first;
// gain, about the bytes the move saves, is 0 when no move saves any.
struct RowMove {
    int first = 0;
    int shift = 0;
    int gain = 0;
};

// have: the keys of the rows the terminal shows; want: those of the
// desired rows; row 1 first, as many of each. Of equal gains the first
// found is kept: the fewest lines; of as many, deleted before inserted,
// deleted lowest down, inserted highest up.
//
// The best lines deleted or inserted at some row, by up to rows - 1.
RowMove best_lines(std::span<const RowKey> have, std::span<const RowKey> want);
// The best scroll of the whole screen up by line feeds at the bottom (a
// move from row 1).
RowMove best_scroll(std::span<const RowKey> have, std::span<const RowKey> want);

}  // namespace vorlan::lean

// The picture's cells and its pen: what writing, erasing and scrolling
// record, and what SGR codes do to a pen. Nothing here decides what is sent.
//
// Rows are stored apart from the order they show in, so that a scroll or a
// line inserted or deleted moves row numbers, not cells.
#include "lean/picture.hpp"

#include <algorithm>
#include <cstring>

namespace vorlan::lean {

namespace {

// Colours (-1 to 7) and flags (0 or 1) all lie below START, which is 8, so one comparison covers
// START and the values handed out from 9 on.
bool is_unknown(Value v) {
    return v >= START;
}

// The flags are compared too: a written space and an erased blank in the same pen are different
// cells.
bool same_cell(const Cell& a, const Cell& b) {
    return std::memcmp(&a, &b, sizeof(Cell)) == 0;
}

}  // namespace

bool models_code(int code) {
    if (code == 0 || (code >= 30 && code <= 37) || (code >= 40 && code <= 47)) return true;
    return std::any_of(std::begin(FLAGS), std::end(FLAGS),
                       [code](const Flag& f) { return f.code == code; });
}

// Codes accumulate on the pen passed in: 1 then 34 gives bold with fg 4, and only 0 takes bold
// away again. A code outside the model leaves the pen as it was.
Pen with_code(Pen pen, int code) {
    if (code == 0) return Pen{};
    for (const Flag& f : FLAGS) {
        if (f.code == code) pen.*f.field = 1;
    }
    if (code >= 30 && code <= 37) pen.fg = static_cast<Value>(code - 30);
    if (code >= 40 && code <= 47) pen.bg = static_cast<Value>(code - 40);
    return pen;
}

// The test runs one way: fg going from START to 3 gives up a value, from 3 to START does not.
bool leaves_unknown(const Pen& from, const Pen& to) {
    const auto leaves = [](Value a, Value b) { return is_unknown(a) && a != b; };
    return leaves(from.fg, to.fg) || leaves(from.bg, to.bg) || leaves(from.bold, to.bold) ||
           leaves(from.underline, to.underline) || leaves(from.blink, to.blink) ||
           leaves(from.reverse, to.reverse) || leaves(from.conceal, to.conceal);
}

// Check exhausted() first: the counter is an int so that it can pass 127 and be seen to, but a
// Value cannot hold 128.
Pen Unknowns::fresh_pen() {
    // One value for every attribute: they are only compared field by field.
    const auto v = static_cast<Value>(next_value_++);
    return Pen{v, v, v, v, v, v, v};
}

// Every cell starts unknown, with the counts to match and no row marked changed. Columns are kept
// in one byte and columns + 1 means no erased tail, so columns may be 254 at most.
Picture::Picture(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      row_cells_(static_cast<size_t>(columns)),
      top_margin_(1),
      bottom_margin_(rows),
      cells_(static_cast<size_t>(columns * rows)),
      stored_row_(static_cast<size_t>(rows)),
      changed_columns_(static_cast<size_t>(rows)),
      first_changed_(rows + 1),
      last_changed_(0),
      unknown_in_row_(static_cast<size_t>(rows), static_cast<uint16_t>(columns)),
      erased_from_(static_cast<size_t>(rows), static_cast<uint8_t>(columns + 1)),
      erased_pen_(static_cast<size_t>(rows)),
      unknown_cells_(columns * rows) {
    for (int r = 0; r < rows; ++r) stored_row_[static_cast<size_t>(r)] = static_cast<uint16_t>(r);
}

void Picture::set_margins(int top, int bottom) {
    top_margin_ = top;
    bottom_margin_ = bottom;
}

// One span covers all changes in a row: after 5 to 7, a change at column 10 makes it 5 to 10, with
// the untouched 8 and 9 inside.
void Picture::changed(int r, int from, int to) {
    Span& s = changed_columns_[index(r)];
    if (s.from == 0 || from < s.from) s.from = static_cast<uint8_t>(from);
    if (to > s.to) s.to = static_cast<uint8_t>(to);
    first_changed_ = std::min(first_changed_, r);
    last_changed_ = std::max(last_changed_, r);
}

void Picture::mark_rows_changed(int first, int last) {
    for (int r = first; r <= last; ++r)
        changed_columns_[index(r)] = Span{1, static_cast<uint8_t>(columns_)};
    first_changed_ = std::min(first_changed_, first);
    last_changed_ = std::max(last_changed_, last);
}

// The value must be a known cell, since the unknown counts only go down here.
void Picture::set_cell(int c, int r, const Cell& value) {
    Cell& old = cell(c, r);
    if (same_cell(old, value)) return;
    const size_t stored = stored_row_[index(r)];
    if (!old.known) {
        --unknown_in_row_[stored];
        --unknown_cells_;
    }
    // A character written inside the erased tail pushes its start past that character: with a tail
    // from 3, writing at 10 leaves it from 11. Erased cells do not move it; erase() sets the tail
    // itself once its loop is done.
    if (c >= erased_from_[stored] && !value.erased)
        erased_from_[stored] = static_cast<uint8_t>(c + 1);
    old = value;
    changed(r, c, c);
}

void Picture::forget_content() {
    if (unknown_cells_ == rows_ * columns_) return;
    for (Cell& c : cells_) c.known = false;
    std::fill(unknown_in_row_.begin(), unknown_in_row_.end(), static_cast<uint16_t>(columns_));
    std::fill(erased_from_.begin(), erased_from_.end(), static_cast<uint8_t>(columns_ + 1));
    unknown_cells_ = rows_ * columns_;
    mark_rows_changed(1, rows_);
}

void Picture::forget_row(int r) {
    const size_t first = start_of(r);
    for (size_t i = 0; i < row_cells_; ++i) cells_[first + i].known = false;
    const size_t stored = stored_row_[index(r)];
    // Only cells that were known are added: with 30 of 80 already unknown, 50. This needs the
    // row's old count, so it comes before the reset.
    unknown_cells_ += columns_ - unknown_in_row_[stored];
    unknown_in_row_[stored] = static_cast<uint16_t>(columns_);
    erased_from_[stored] = static_cast<uint8_t>(columns_ + 1);
    changed(r, 1, columns_);
}

void Picture::write(int c, int r, uint8_t ch, const Pen& p) {
    set_cell(c, r, Cell{p, ch, true, false});
}

void Picture::erase(int from, int r, const Pen& p) {
    const size_t stored = stored_row_[index(r)];
    // Cells of the erased tail in the same pen stay as they are.
    int last = columns_;
    // With a tail from 20 in the same pen, erasing from 5 stops at 19, and erasing from 30 returns
    // below with the tail still from 20.
    if (p == erased_pen_[stored]) last = std::min(last, erased_from_[stored] - 1);
    if (from > last) return;
    const Cell blank{p, ' ', true, true};
    for (int c = from; c <= last; ++c) set_cell(c, r, blank);
    erased_from_[stored] = static_cast<uint8_t>(from);
    erased_pen_[stored] = p;
}

void Picture::erase_all(const Pen& p) {
    for (int r = 1; r <= rows_; ++r) {
        const size_t stored = stored_row_[index(r)];
        // A row already blank in this pen is skipped, so it is not marked changed.
        if (erased_from_[stored] == 1 && erased_pen_[stored] == p) continue;
        erase_stored_row(r, p);
        changed(r, 1, columns_);
    }
}

// Row r's cells, which came in from elsewhere: all erased in p.
void Picture::erase_stored_row(int r, const Pen& p) {
    // Marks no change: the callers do that.
    const size_t first = start_of(r);
    const Cell blank{p, ' ', true, true};
    for (size_t i = 0; i < row_cells_; ++i) cells_[first + i] = blank;
    const size_t stored = stored_row_[index(r)];
    unknown_cells_ -= unknown_in_row_[stored];
    unknown_in_row_[stored] = 0;
    erased_from_[stored] = 1;
    erased_pen_[stored] = p;
}

void Picture::scroll_up(int first, int last, int n, const Pen& fill) {
    n = std::min(n, last - first + 1);
    const auto begin = stored_row_.begin() + first - 1;
    // For rows 2 to 5 and n = 1, stored rows 1 2 3 4 become 2 3 4 1: the row scrolled out lends
    // its storage to the one coming in, which is then blanked. Counts and tails are kept by stored
    // row, so they move along.
    std::rotate(begin, begin + n, stored_row_.begin() + last);
    for (int r = last - n + 1; r <= last; ++r) erase_stored_row(r, fill);
    // Change spans belong to screen rows and were not rotated, so every row in the range is
    // marked.
    mark_rows_changed(first, last);
}

void Picture::scroll_down(int first, int last, int n, const Pen& fill) {
    n = std::min(n, last - first + 1);
    const auto begin = stored_row_.begin() + first - 1;
    // The mirror of scroll_up: for rows 2 to 5 and n = 1, stored rows 1 2 3 4 become 4 1 2 3.
    std::rotate(begin, stored_row_.begin() + last - n, stored_row_.begin() + last);
    for (int r = first; r < first + n; ++r) erase_stored_row(r, fill);
    mark_rows_changed(first, last);
}

void Picture::clear_changes() {
    // With nothing changed the first row is rows + 1, past the end of the spans. Otherwise
    // clearing this range is enough, as every marking widens it.
    if (first_changed_ <= last_changed_) {
        std::memset(&changed_columns_[index(first_changed_)], 0,
                    static_cast<size_t>(last_changed_ - first_changed_ + 1) * sizeof(Span));
    }
    first_changed_ = rows_ + 1;
    last_changed_ = 0;
}

}  // namespace vorlan::lean

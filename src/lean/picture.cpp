// The picture's cells and its pen: what writing, erasing and scrolling
// record, and what SGR codes do to a pen. Nothing here decides what is sent.
//
// Rows are stored apart from the order they show in, so that a scroll or a
// line inserted or deleted moves row numbers, not cells.
#include "lean/picture.hpp"

#include <algorithm>

namespace vorlan::lean {

namespace {

constexpr Value Pen::*FIELDS[] = {&Pen::fg,    &Pen::bg,      &Pen::bold,   &Pen::underline,
                                  &Pen::blink, &Pen::reverse, &Pen::conceal};

bool is_unknown(Value v) {
    return v >= START;
}

bool same_cell(const Cell& a, const Cell& b) {
    return a.known == b.known && a.erased == b.erased && a.ch == b.ch && a.pen == b.pen;
}

}  // namespace

bool models_code(int code) {
    if (code == 0 || (code >= 30 && code <= 37) || (code >= 40 && code <= 47)) return true;
    return std::any_of(std::begin(FLAGS), std::end(FLAGS),
                       [code](const Flag& f) { return f.code == code; });
}

Pen with_code(Pen pen, int code) {
    if (code == 0) return Pen{};
    for (const Flag& f : FLAGS) {
        if (f.code == code) pen.*f.field = 1;
    }
    if (code >= 30 && code <= 37) pen.fg = static_cast<Value>(code - 30);
    if (code >= 40 && code <= 47) pen.bg = static_cast<Value>(code - 40);
    return pen;
}

bool leaves_unknown(const Pen& from, const Pen& to) {
    return std::any_of(std::begin(FIELDS), std::end(FIELDS), [&](const auto field) {
        return is_unknown(from.*field) && to.*field != from.*field;
    });
}

Pen Unknowns::fresh_pen() {
    Pen p;
    for (const auto field : FIELDS) p.*field = static_cast<Value>(next_++);
    return p;
}

Picture::Picture(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      columns_u_(static_cast<size_t>(columns)),
      top_(1),
      bottom_(rows),
      cells_(static_cast<size_t>(columns * rows)),
      order_(static_cast<size_t>(rows)),
      changed_(static_cast<size_t>(rows)),
      unknown_in_(static_cast<size_t>(rows), static_cast<uint16_t>(columns)),
      unknown_cells_(columns * rows) {
    for (int r = 0; r < rows; ++r) order_[static_cast<size_t>(r)] = static_cast<uint16_t>(r);
}

void Picture::set_margins(int top, int bottom) {
    top_ = top;
    bottom_ = bottom;
}

void Picture::changed(int r, int from, int to) {
    Span& s = changed_[index(r)];
    if (s.from == 0 || from < s.from) s.from = static_cast<uint8_t>(from);
    if (to > s.to) s.to = static_cast<uint8_t>(to);
}

void Picture::mark_rows_changed(int first, int last) {
    for (int r = first; r <= last; ++r) changed_[index(r)] = Span{1, static_cast<uint8_t>(columns_)};
}

void Picture::set_cell(int c, int r, const Cell& value) {
    Cell& old = cell(c, r);
    if (same_cell(old, value)) return;
    if (!old.known) {
        --unknown_in_[order_[index(r)]];
        --unknown_cells_;
    }
    old = value;
    changed(r, c, c);
}

void Picture::forget_content() {
    if (unknown_cells_ == rows_ * columns_) return;
    for (Cell& c : cells_) c.known = false;
    std::fill(unknown_in_.begin(), unknown_in_.end(), static_cast<uint16_t>(columns_));
    unknown_cells_ = rows_ * columns_;
    mark_rows_changed(1, rows_);
}

void Picture::forget_row(int r) {
    const size_t first = start_of(r);
    for (size_t i = 0; i < columns_u_; ++i) cells_[first + i].known = false;
    uint16_t& unknown = unknown_in_[order_[index(r)]];
    unknown_cells_ += columns_ - unknown;
    unknown = static_cast<uint16_t>(columns_);
    changed(r, 1, columns_);
}

void Picture::write(int c, int r, uint8_t ch, const Pen& p) {
    set_cell(c, r, Cell{p, ch, true, false});
}

void Picture::erase(int from, int r, const Pen& p) {
    const Cell blank{p, ' ', true, true};
    for (int c = from; c <= columns_; ++c) set_cell(c, r, blank);
}

void Picture::erase_all(const Pen& p) {
    for (int r = 1; r <= rows_; ++r) erase(1, r, p);
}

// Row r's cells, which came in from elsewhere: all erased in p.
void Picture::erase_stored_row(int r, const Pen& p) {
    const size_t first = start_of(r);
    const Cell blank{p, ' ', true, true};
    for (size_t i = 0; i < columns_u_; ++i) cells_[first + i] = blank;
    uint16_t& unknown = unknown_in_[order_[index(r)]];
    unknown_cells_ -= unknown;
    unknown = 0;
}

void Picture::scroll_up(int first, int last, int n, const Pen& fill) {
    n = std::min(n, last - first + 1);
    const auto begin = order_.begin() + first - 1;
    std::rotate(begin, begin + n, order_.begin() + last);
    for (int r = last - n + 1; r <= last; ++r) erase_stored_row(r, fill);
    mark_rows_changed(first, last);
}

void Picture::scroll_down(int first, int last, int n, const Pen& fill) {
    n = std::min(n, last - first + 1);
    const auto begin = order_.begin() + first - 1;
    std::rotate(begin, order_.begin() + last - n, order_.begin() + last);
    for (int r = first; r < first + n; ++r) erase_stored_row(r, fill);
    mark_rows_changed(first, last);
}

void Picture::clear_changes() {
    std::fill(changed_.begin(), changed_.end(), Span{});
}

}  // namespace vorlan::lean

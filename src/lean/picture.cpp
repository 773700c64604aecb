// The picture's cells and its pen: what writing, erasing and scrolling
// record, and what SGR codes do to a pen. Nothing here decides what is sent.
#include "lean/picture.hpp"

#include <limits>

#include <algorithm>

namespace vorlan::lean {

namespace {

constexpr Value Pen::*FIELDS[] = {&Pen::fg,    &Pen::bg,      &Pen::bold,   &Pen::underline,
                                  &Pen::blink, &Pen::reverse, &Pen::conceal};

bool is_unknown(Value v) {
    return v >= FIRST_UNKNOWN;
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
    if (code >= 30 && code <= 37) pen.fg = code - 30;
    if (code >= 40 && code <= 47) pen.bg = code - 40;
    return pen;
}

bool leaves_unknown(const Pen& from, const Pen& to) {
    return std::any_of(std::begin(FIELDS), std::end(FIELDS), [&](const auto field) {
        return is_unknown(from.*field) && to.*field != from.*field;
    });
}

Pen Unknowns::fresh_pen() {
    Pen p;
    for (const auto field : FIELDS) {
        // After 2^31 of them the numbers start again, without overflowing.
        if (next_ == std::numeric_limits<Value>::max()) next_ = FIRST_UNKNOWN;
        p.*field = next_++;
    }
    return p;
}

Picture::Picture(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<size_t>(columns * rows)),
      changed_(static_cast<size_t>(rows)) {}

bool Picture::fully_known() const {
    return std::all_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.known; });
}

void Picture::forget_content() {
    if (!any_known_) return;
    for (Cell& c : cells_) c.known = false;
    any_known_ = false;
    mark_all_changed();
}

void Picture::forget_row(int r) {
    for (int c = 1; c <= columns_; ++c) cells_[index(c, r)].known = false;
    changed_[static_cast<size_t>(r - 1)] = true;
}

void Picture::write(int c, int r, uint8_t ch, const Pen& p) {
    cells_[index(c, r)] = Cell{p, ch, true, false};
    any_known_ = true;
    changed_[static_cast<size_t>(r - 1)] = true;
}

void Picture::erase(int from, int r, const Pen& p) {
    for (int c = from; c <= columns_; ++c) cells_[index(c, r)] = Cell{p, ' ', true, true};
    any_known_ = true;
    changed_[static_cast<size_t>(r - 1)] = true;
}

void Picture::erase_all(const Pen& p) {
    for (int r = 1; r <= rows_; ++r) erase(1, r, p);
}

void Picture::scroll(const Pen& fill) {
    std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
    erase(1, rows_, fill);
    mark_all_changed();
}

void Picture::clear_changes() {
    std::fill(changed_.begin(), changed_.end(), false);
}

void Picture::mark_all_changed() {
    std::fill(changed_.begin(), changed_.end(), true);
}

}  // namespace vorlan::lean

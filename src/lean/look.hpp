// How cells of the pictures compare on the caller's screen: what any
// terminal shows for them, whichever way it erases. Terminals erase in the
// background alone or in the whole attribute, so an erased cell looks like
// a written blank only when none of underline, blink and reverse can be
// on; a blank of that kind shows its background and nothing else.
//
// These run for every cell of every row the painter weighs, the rows it
// matches and the cells it may write again to move: kept inline.
#pragma once

#include <cstring>

#include "lean/picture.hpp"

namespace vorlan::lean {

[[gnu::always_inline]] inline bool blank(const Cell& c) {
    return c.erased || c.ch == ' ';
}

// A blank in this cell's pen shows its background and nothing else on
// every terminal.
[[gnu::always_inline]] inline bool plain_blank(const Cell& c) {
    return !may_show(c.pen.reverse) && !may_show(c.pen.blink) && !may_show(c.pen.underline);
}

[[gnu::always_inline]] inline bool same_pen(const Pen& a, const Pen& b) {
    return std::memcmp(&a, &b, sizeof(Pen)) == 0;
}

// Two known cells look the same on any terminal.
[[gnu::always_inline]] inline bool same_look(const Cell& a, const Cell& b) {
    const bool blank_a = blank(a);
    if (blank_a != blank(b)) return false;
    if (!blank_a) return a.ch == b.ch && same_pen(a.pen, b.pen);
    const bool plain = plain_blank(a);
    if (plain != plain_blank(b)) return false;
    if (plain) return a.pen.bg == b.pen.bg;
    return a.erased == b.erased && same_pen(a.pen, b.pen);
}

}  // namespace vorlan::lean

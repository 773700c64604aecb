// The painter's ways of getting from one picture to the other, its cost
// estimates, and every sequence it sends:
//   ESC [ n A, ESC [ n B, ESC [ n C, ESC [ n D   moves (n left out when 1)
//   ESC [ row ; column H                          an absolute position
//   ESC [ K, ESC [ 2 J                            erase the rest of the row, clear
//   ESC [ codes m                                 SGR 0, 1, 4, 5, 7, 8, 30-37, 40-47
//   CR, LF, BS                                    moves, and LF at the bottom row to scroll
//   the characters of cells                       written, or written again to move
//
// What terminals of the usual kinds (a VT-like one, an ANSI.SYS-like one, a
// BBS terminal) do differently, and the painter avoids or allows for:
// - An erase (ESC [ K, ESC [ 2 J, the row a scroll brings in) leaves cells
//   in the pen in force. Some terminals erase in the background alone, some
//   in the whole attribute, so an erased cell looks like a written blank only
//   when none of underline, blink and reverse can be on.
// - Writing into the last column leaves the cursor where terminals differ (a
//   pending wrap, or the next row; at the bottom row the screen may scroll),
//   so the bottom right cell is never written. ESC [ 2 J homes the cursor on
//   some terminals only, so it is sent from the home position.
// - SGR 0 resets colours to the terminal's defaults as well as the
//   attributes, and the only way to turn an attribute off is SGR 0.
//
// A value nobody knows cannot be set again once the pen has left it, so
// the painter never leaves one that the desired picture's pen still holds.
#include "lean/painter.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>

namespace vorlan::lean {

namespace {

bool blank(const Cell& c) {
    return c.erased || c.ch == ' ';
}

// A blank that shows its background and nothing else on every terminal.
// Terminals erase in the background alone or in the whole attribute, so an
// erase with underline, blink or reverse on may show them.
bool plain_blank(const Cell& c) {
    return c.pen.reverse == 0 && c.pen.blink == 0 && c.pen.underline == 0;
}

// Two known cells look the same on any terminal.
bool same_look(const Cell& a, const Cell& b) {
    if (blank(a) != blank(b)) return false;
    if (!blank(a)) return a.ch == b.ch && a.pen == b.pen;
    const bool plain = plain_blank(a);
    if (plain != plain_blank(b)) return false;
    if (plain) return a.pen.bg == b.pen.bg;
    return a.erased == b.erased && a.pen == b.pen;
}

std::string relative(int n, char final_byte) {
    std::string s = "\x1b[";
    if (n != 1) s += std::to_string(n);
    s += final_byte;
    return s;
}

std::string position(int c, int r) {
    return "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H";
}

// The SGR sequence that turns pen from into pen to; none when it cannot be
// done (to holds an unknown value from does not).
std::optional<std::string> attribute_bytes(const Pen& from, const Pen& to) {
    if (from == to) return std::string();
    bool reset = (to.fg == DEFAULT_COLOUR && from.fg != DEFAULT_COLOUR) ||
                 (to.bg == DEFAULT_COLOUR && from.bg != DEFAULT_COLOUR);
    for (const Flag& f : FLAGS) reset = reset || (to.*f.field == 0 && from.*f.field != 0);
    const Pen base = reset ? Pen{} : from;
    std::string codes;
    const auto add = [&codes](int code) {
        if (!codes.empty()) codes += ';';
        codes += std::to_string(code);
    };
    if (reset) add(0);
    for (const Flag& f : FLAGS) {
        if (to.*f.field == base.*f.field) continue;
        if (to.*f.field != 1) return std::nullopt;
        add(f.code);
    }
    if (to.fg != base.fg) {
        if (to.fg < 0 || to.fg > 7) return std::nullopt;
        add(30 + to.fg);
    }
    if (to.bg != base.bg) {
        if (to.bg < 0 || to.bg > 7) return std::nullopt;
        add(40 + to.bg);
    }
    return "\x1b[" + codes + "m";
}

// A cursor move: its bytes, and the cells it writes again as they are (the
// characters between two columns are often shorter than a move over them).
struct Path {
    std::string bytes;
    int rewrite_row = 0;
    int rewrite_from = 0;
    int rewrite_to = 0;  // columns rewrite_from to rewrite_to - 1
};

// Brings a picture of the terminal to the desired picture, appending the
// bytes that do it.
class Painter {
  public:
    Painter(Picture& known, const Picture& desired, bool place_cursor)
        : k_(known),
          d_(desired),
          place_cursor_(place_cursor),
          columns_(desired.columns()),
          rows_(desired.rows()) {}

    std::string bytes;
    // A cell could not be painted: its colours can no longer be made (an
    // unknown value the terminal has left). Only a repaint of cells that
    // have not changed since the terminal was last up to date can meet it.
    bool failed = false;

    bool row_differs(int r) const { return next_difference(r, 1) <= columns_; }

    // The line feeds that scrolled the desired picture, sent from the bottom
    // row, each with a pen whose erase matches the row it brought in.
    // (fills nullptr: the rows come in in the pen in force.)
    void scroll_in(const Pen* fills, int count) {
        move_to(1, rows_);
        for (int i = 0; i < count; ++i) {
            if (fills != nullptr) {
                if (const auto pen = blank_pen(Cell{fills[i], ' ', true, true}, true)) {
                    set_pen(*pen);
                }
            }
            bytes += '\n';
            k_.scroll(k_.pen);
        }
    }

    // How many rows the terminal's picture would scroll up to bring the
    // most rows of text where the desired picture has them (a line deleted
    // near the top, a page down); 0 when none would.
    int best_shift() const {
        int best = 0;
        int best_rows = 0;
        for (int shift = 1; shift < rows_; ++shift) {
            int rows = 0;
            for (int r = 1; r + shift <= rows_; ++r) {
                if (same_row(r + shift, r)) ++rows;
            }
            if (rows > best_rows) {
                best = shift;
                best_rows = rows;
            }
        }
        return best;
    }

    // ESC [ 2 J from the home position, where every terminal leaves the
    // cursor.
    void clear() {
        const Cell& corner = d_.at(columns_, rows_);
        move_to(1, 1);
        if (corner.known && blank(corner)) {
            if (const auto pen = blank_pen(corner, true)) set_pen(*pen);
        }
        bytes += "\x1b[2J";
        k_.erase_all(k_.pen);
    }

    // Rows the editor changed; after a clear, every row.
    void paint_rows(bool every_row) {
        for (int r = 1; r <= rows_; ++r) {
            if (every_row || d_.row_changed(r)) paint_row(r);
        }
    }

    void place_cursor() {
        if (d_.cursor_known()) move_to(d_.column, d_.row);
    }

  private:
    // Row from of the terminal's picture holds what row to of the desired
    // one holds, and that is not just blanks.
    bool same_row(int from, int to) const {
        bool text = false;
        for (int c = 1; c <= columns_; ++c) {
            const Cell& have = k_.at(c, from);
            const Cell& want = d_.at(c, to);
            if (!have.known || !want.known || !same_look(have, want)) return false;
            text = text || !blank(want);
        }
        return text;
    }

    bool differs(int c, int r) const {
        const Cell& want = d_.at(c, r);
        if (!want.known) return false;  // not known here either: it was never touched
        const Cell& have = k_.at(c, r);
        return !have.known || !same_look(have, want);
    }

    int next_difference(int r, int c) const {
        while (c <= columns_ && !differs(c, r)) ++c;
        return c;
    }

    // The leftmost column from which one erase to the end of the row gives
    // the desired row; one past the last column when none does.
    int tail_start(int r) const {
        const Cell& last = d_.at(columns_, r);
        if (!last.known || !blank(last)) return columns_ + 1;
        const bool plain = plain_blank(last);
        if (!plain && !last.erased) return columns_ + 1;
        int c = columns_;
        while (c > 1) {
            const Cell& x = d_.at(c - 1, r);
            const bool same = plain
                                  ? x.known && blank(x) && plain_blank(x) && x.pen.bg == last.pen.bg
                                  : x.known && x.erased && x.pen == last.pen;
            if (!same) break;
            --c;
        }
        return c;
    }

    // A pen may leave an unknown value only where the editor's pen has left
    // it too: the editor's later bytes may still need it.
    bool allowed(const Pen& p) const { return !leaves_unknown(d_.pen, p); }

    std::optional<std::string> pen_bytes(const Pen& to) const {
        if (!allowed(to)) return std::nullopt;
        return attribute_bytes(k_.pen, to);
    }

    void set_pen(const Pen& p) {
        if (const auto s = pen_bytes(p)) {
            bytes += *s;
            k_.pen = p;
        }
    }

    // The cheapest pen in which an erase (erase) or a written blank looks
    // like target.
    std::optional<Pen> blank_pen(const Cell& target, bool erase) const {
        Pen with_background = k_.pen;
        with_background.bg = target.pen.bg;
        Pen plain = target.pen;
        plain.underline = plain.blink = plain.reverse = 0;
        Pen fresh;
        fresh.bg = target.pen.bg;
        const Pen candidates[] = {k_.pen, with_background, target.pen, plain, fresh};
        std::optional<Pen> best;
        size_t best_cost = SIZE_MAX;
        for (const Pen& p : candidates) {
            if (!same_look(Cell{p, ' ', true, erase}, target)) continue;
            const auto s = pen_bytes(p);
            if (s && s->size() < best_cost) {
                best = p;
                best_cost = s->size();
            }
        }
        return best;
    }

    bool can_rewrite(int r, int from, int to) const {
        for (int c = from; c < to; ++c) {
            if (c >= columns_) return false;
            const Cell& x = k_.at(c, r);
            if (!x.known) return false;
            if (blank(x) ? !same_look(Cell{k_.pen, ' ', true, false}, x) : !(x.pen == k_.pen)) {
                return false;
            }
        }
        return true;
    }

    Path horizontal(int from, int to, int r) const {
        Path p;
        if (to == from) return p;
        if (to > from) {
            const int n = to - from;
            p.bytes = relative(n, 'C');
            if (static_cast<size_t>(n) < p.bytes.size() && can_rewrite(r, from, to)) {
                p.bytes.clear();
                for (int c = from; c < to; ++c) {
                    const Cell& x = k_.at(c, r);
                    p.bytes += static_cast<char>(blank(x) ? ' ' : x.ch);
                }
                p.rewrite_row = r;
                p.rewrite_from = from;
                p.rewrite_to = to;
            }
            return p;
        }
        const int n = from - to;
        p.bytes = relative(n, 'D');
        if (static_cast<size_t>(n) <= p.bytes.size()) p.bytes.assign(static_cast<size_t>(n), '\b');
        Path via_return = horizontal(1, to, r);
        via_return.bytes = "\r" + via_return.bytes;
        return via_return.bytes.size() < p.bytes.size() ? via_return : p;
    }

    Path best_path(int from_c, int from_r, int to_c, int to_r) const {
        if (from_c == to_c && from_r == to_r && from_c != 0 && from_r != 0) return Path{};
        Path best;
        best.bytes = position(to_c, to_r);
        const auto consider = [&best](std::string vertical, Path h) {
            if (vertical.size() + h.bytes.size() >= best.bytes.size()) return;
            h.bytes = vertical + h.bytes;
            best = std::move(h);
        };
        if (from_r == 0) return best;
        std::string up_down;
        if (to_r < from_r) up_down = relative(from_r - to_r, 'A');
        if (to_r > from_r) up_down = relative(to_r - from_r, 'B');
        if (from_c != 0) consider(up_down, horizontal(from_c, to_c, to_r));
        // By way of column 1, where a line feed moves straight down.
        std::string via_column_one = from_c == 1 ? "" : "\r";
        if (to_r > from_r) {
            const auto n = static_cast<size_t>(to_r - from_r);
            via_column_one += n <= up_down.size() ? std::string(n, '\n') : up_down;
        } else {
            via_column_one += up_down;
        }
        consider(via_column_one, horizontal(1, to_c, to_r));
        return best;
    }

    size_t move_cost(int c, int r) const { return best_path(k_.column, k_.row, c, r).bytes.size(); }

    void move_to(int c, int r) {
        const Path p = best_path(k_.column, k_.row, c, r);
        bytes += p.bytes;
        for (int x = p.rewrite_from; x < p.rewrite_to; ++x) {
            if (blank(k_.at(x, p.rewrite_row))) k_.write(x, p.rewrite_row, ' ', k_.pen);
        }
        k_.column = c;
        k_.row = r;
    }

    size_t final_move_from(int c, int r) const {
        if (!place_cursor_ || !d_.cursor_known()) return 0;
        return best_path(c, r, d_.column, d_.row).bytes.size();
    }

    bool write_cell(int c, int r) {
        if (c == columns_ && r == rows_) return false;
        const Cell& t = d_.at(c, r);
        Pen pen = t.pen;
        if (blank(t)) {
            const auto p = blank_pen(t, false);
            if (!p) return false;
            pen = *p;
        } else if (!pen_bytes(pen)) {
            return false;
        }
        move_to(c, r);
        set_pen(pen);
        const uint8_t ch = blank(t) ? ' ' : t.ch;
        bytes += static_cast<char>(ch);
        k_.write(c, r, ch, k_.pen);
        if (c == columns_) {
            k_.forget_cursor();  // a pending wrap, or the next row: terminals differ
        } else {
            k_.column = c + 1;
        }
        return true;
    }

    bool erase_at(int c, int r, const Cell& target) {
        const auto pen = blank_pen(target, true);
        if (!pen) return false;
        move_to(c, r);
        set_pen(*pen);
        bytes += "\x1b[K";
        k_.erase(c, r, k_.pen);
        return true;
    }

    struct ErasePlan {
        size_t cost = SIZE_MAX;
        int at = 0;
    };

    // The cheapest column in [from, to] to erase the rest of row r from.
    ErasePlan plan_erase(int r, int from, int to) const {
        ErasePlan plan;
        const Cell& last = d_.at(columns_, r);
        const auto pen = blank_pen(last, true);
        if (!pen) return plan;
        const size_t pen_cost = pen_bytes(*pen)->size();
        int candidates[] = {from, to, k_.row == r ? k_.column : 0};
        for (const int at : candidates) {
            if (at < from || at > to) continue;
            const size_t cost = move_cost(at, r) + pen_cost + 3 + final_move_from(at, r);
            if (cost < plan.cost) plan = ErasePlan{cost, at};
        }
        return plan;
    }

    // About what writing every differing cell of row r from column c costs,
    // with the moves over the gaps, the colours and the final move; SIZE_MAX
    // when one of them cannot be written.
    size_t write_rest_cost(int r, int c) const {
        size_t cost = 0;
        int column = k_.row == r ? k_.column : 0;  // where the cursor is on row r
        Pen pen = k_.pen;
        for (int x = next_difference(r, c); x <= columns_; x = next_difference(r, x + 1)) {
            if (x == columns_ && r == rows_) return SIZE_MAX;
            const Cell& t = d_.at(x, r);
            std::optional<Pen> wanted = blank(t) ? blank_pen(t, false) : std::optional<Pen>(t.pen);
            const auto colours = wanted ? pen_bytes(*wanted) : std::nullopt;
            if (!colours) return SIZE_MAX;
            if (column == 0) {
                cost += move_cost(x, r);
            } else if (x > column) {
                cost += std::min(static_cast<size_t>(x - column), relative(x - column, 'C').size());
            } else if (x < column) {
                cost += best_path(column, r, x, r).bytes.size();
            }
            if (!(*wanted == pen)) cost += colours->size();
            pen = *wanted;
            cost += 1;
            column = x + 1;
        }
        return cost + (column <= columns_ ? final_move_from(column, r) : position(1, 1).size());
    }

    size_t differences_from(int r, int c) const {
        size_t n = 0;
        for (; c <= columns_; ++c) n += differs(c, r) ? 1 : 0;
        return n;
    }

    void paint_row(int r) {
        const int tail = tail_start(r);
        for (int c = next_difference(r, 1); c <= columns_; c = next_difference(r, c + 1)) {
            if (c >= tail) {
                const ErasePlan plan = plan_erase(r, tail, c);
                if (plan.cost != SIZE_MAX &&
                    (plan.cost <= differences_from(r, c) || plan.cost <= write_rest_cost(r, c))) {
                    if (!erase_at(plan.at, r, d_.at(columns_, r))) failed = true;
                    return;
                }
            }
            if (!write_cell(c, r) && !erase_at(c, r, d_.at(c, r))) failed = true;
        }
    }

    Picture& k_;
    const Picture& d_;
    bool place_cursor_;
    int columns_;
    int rows_;
};

}  // namespace

void paint(Picture& known, const Picture& desired, const Scrolls& scrolls, bool place_cursor,
           std::string& out) {
    assert(known.columns() == desired.columns() && known.rows() == desired.rows());
    const int rows = desired.rows();
    int differing = 0;
    {
        Painter probe(known, desired, false);
        for (int r = 1; r <= rows; ++r) {
            if (desired.row_changed(r)) differing += probe.row_differs(r) ? 1 : 0;
        }
    }
    if (scrolls.count == 0 && differing == 0) {
        if (place_cursor) {
            Painter p(known, desired, true);
            p.place_cursor();
            out += p.bytes;
        }
        return;
    }
    const bool complete = (scrolls.count > 0 || differing >= 4) && desired.fully_known();
    // The ways to get there: scroll as the editor did, or (with nothing
    // unknown left on the desired screen) repaint without scrolling,
    // clear and repaint, or scroll where the editor repainted rows that
    // moved up.
    enum Way { SCROLL, REPAINT, CLEAR, SHIFT };
    Way ways[4];
    int count = 0;
    if (scrolls.count > 0) ways[count++] = SCROLL;
    if (scrolls.count == 0 || complete) ways[count++] = REPAINT;
    if (complete && (differing >= 8 || scrolls.count >= 8)) ways[count++] = CLEAR;
    int shift = 0;
    if (complete && differing >= 4) {
        shift = Painter(known, desired, false).best_shift();
        if (shift > 0 && shift != scrolls.count) ways[count++] = SHIFT;
    }
    const auto paint_way = [&](Picture& target, Way way) {
        Painter p(target, desired, place_cursor);
        if (way == SCROLL) {
            p.scroll_in(scrolls.fills.data(), static_cast<int>(scrolls.fills.size()));
        }
        if (way == SHIFT) p.scroll_in(nullptr, shift);
        if (way == CLEAR) p.clear();
        p.paint_rows(way == CLEAR || way == SHIFT);
        if (place_cursor) p.place_cursor();
        return std::make_pair(std::move(p.bytes), !p.failed);
    };
    if (count == 1) {
        // Cells to paint changed since the last update: their colours
        // can always be made.
        out += paint_way(known, ways[0]).first;
        return;
    }
    std::optional<Picture> best;
    std::string best_bytes;
    for (int i = 0; i < count; ++i) {
        Picture trial = known;
        auto [bytes, painted] = paint_way(trial, ways[i]);
        // The first way always serves; another only when it painted every cell.
        if (i == 0 || (painted && bytes.size() < best_bytes.size())) {
            best = std::move(trial);
            best_bytes = std::move(bytes);
        }
    }
    known = std::move(*best);
    out += best_bytes;
}

void paint_pen(Picture& known, const Pen& pen, std::string& out) {
    if (const auto s = attribute_bytes(known.pen, pen)) {
        out += *s;
        known.pen = pen;
    }
}

}  // namespace vorlan::lean

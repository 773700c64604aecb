// The painter's ways of getting from one picture to the other, its cost
// estimates (counted, never built), and every sequence it sends:
//   ESC [ n A, ESC [ n B, ESC [ n C, ESC [ n D   moves (n left out when 1)
//   ESC [ row ; column H, ESC [ row H, ESC [ H    an absolute position
//   ESC [ K, ESC [ 2 J                            erase the rest of the row, clear
//   ESC [ codes m                                 SGR 0, 1, 4, 5, 7, 8, 30-37, 40-47
//   CR, LF, BS                                    moves, and LF at the bottom margin to scroll
//   the characters of cells                       written, or written again to move
// and only where the terminal is known to have them (Vocabulary::lines):
//   ESC [ n L, ESC [ n M                          insert, delete lines at the cursor
//   ESC M                                         reverse index: one row up
//
// What terminals of the usual kinds (a VT-like one, an ANSI.SYS-like one, a
// BBS terminal) do differently, and the painter avoids or allows for:
// - An erase (ESC [ K, ESC [ 2 J, the row a scroll or an insert or delete
//   line brings in) leaves cells in the pen in force. Some terminals erase
//   in the background alone, some in the whole attribute, so an erased cell
//   looks like a written blank only when none of underline, blink and
//   reverse can be on.
// - Writing into the last column leaves the cursor where terminals differ (a
//   pending wrap, or the next row; at the bottom row the screen may scroll),
//   so the bottom right cell is never written. ESC [ 2 J homes the cursor on
//   some terminals only, so it is sent from the home position. Insert and
//   delete line leave the cursor's column on some terminals and return it
//   to the margin on others, so they are sent from column 1.
// - Inside scrolling margins some terminals stop ESC [ n A and ESC [ n B at
//   the margin and others do not, and a line feed at the bottom margin
//   scrolls: with margins set, rows are changed by absolute positions only.
// - SGR 0 resets colours to the terminal's defaults as well as the
//   attributes, and the only way to turn an attribute off is SGR 0.
//
// A value nobody knows cannot be set again once the pen has left it, so
// the painter never leaves one that the desired picture's pen still holds.
#include "lean/painter.hpp"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace vorlan::lean {

namespace {

// The cell comparisons run for every cell of every row painted: kept
// inline.
[[gnu::always_inline]] inline bool blank(const Cell& c) {
    return c.erased || c.ch == ' ';
}

// A blank that shows its background and nothing else on every terminal.
// Terminals erase in the background alone or in the whole attribute, so an
// erase with underline, blink or reverse on may show them.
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

int digits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
}

void put_number(std::string& out, int n) {
    char reversed[8];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) out += reversed[--count];
}

int relative_length(int n) {
    return n == 1 ? 3 : 3 + digits(n);
}

void put_relative(std::string& out, int n, char final_byte) {
    out += "\x1b[";
    if (n != 1) put_number(out, n);
    out += final_byte;
}

int position_length(int c, int r) {
    if (c == 1) return r == 1 ? 3 : 3 + digits(r);
    return 4 + digits(r) + digits(c);
}

void put_position(std::string& out, int c, int r) {
    out += "\x1b[";
    if (r != 1 || c != 1) put_number(out, r);
    if (c != 1) {
        out += ';';
        put_number(out, c);
    }
    out += 'H';
}

// The SGR sequence that turns pen from into pen to, appended to out when
// there is one: its length (0 when both are the same), or -1 when it
// cannot be done (to holds an unknown value from does not).
int pen_change(const Pen& from, const Pen& to, std::string* out) {
    if (from == to) return 0;
    bool reset = (to.fg == DEFAULT_COLOUR && from.fg != DEFAULT_COLOUR) ||
                 (to.bg == DEFAULT_COLOUR && from.bg != DEFAULT_COLOUR);
    for (const Flag& f : FLAGS) reset = reset || (to.*f.field == 0 && from.*f.field != 0);
    const Pen base = reset ? Pen{} : from;
    int codes[8];
    int count = 0;
    if (reset) codes[count++] = 0;
    for (const Flag& f : FLAGS) {
        if (to.*f.field == base.*f.field) continue;
        if (to.*f.field != 1) return -1;
        codes[count++] = f.code;
    }
    if (to.fg != base.fg) {
        if (to.fg < 0 || to.fg > 7) return -1;
        codes[count++] = 30 + to.fg;
    }
    if (to.bg != base.bg) {
        if (to.bg < 0 || to.bg > 7) return -1;
        codes[count++] = 40 + to.bg;
    }
    int length = 3 + (count - 1);
    for (int i = 0; i < count; ++i) length += digits(codes[i]);
    if (out != nullptr) {
        *out += "\x1b[";
        for (int i = 0; i < count; ++i) {
            if (i > 0) *out += ';';
            put_number(*out, codes[i]);
        }
        *out += 'm';
    }
    return length;
}

// A cursor move, as its cost and its parts in the order they are sent: an
// absolute position, or a carriage return, a vertical and a horizontal
// move. The horizontal one may write cells again as they are (the
// characters between two columns are often shorter than a move over them).
struct Path {
    int cost = 0;
    bool absolute = false;
    bool carriage = false;
    char vertical = 0;    // '\n' line feeds, 'A' or 'B' ESC [ n A/B, 'M' reverse indexes
    int rows = 0;         // of the vertical move
    char horizontal = 0;  // 'C' or 'D' ESC [ n C/D, '\b' backspaces, 'w' cells written again
    int columns = 0;      // of the horizontal move
    int from_column = 0;  // 'w': the first cell written again
};

// What a row shows, for finding rows that moved: a hash of the look of
// its cells, and the cells it has that are not blank (what painting it
// would cost, about). Rows of blanks or with a cell not known match none.
struct RowKey {
    uint64_t hash = 0;
    int weight = 0;
};

RowKey row_key(const Picture& p, int r) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    const auto mix_pen = [&mix](const Pen& pen) {
        const auto u = [](Value v) { return static_cast<uint64_t>(static_cast<uint8_t>(v)); };
        mix(u(pen.fg) | u(pen.bg) << 8 | u(pen.bold) << 16 | u(pen.underline) << 24 |
            u(pen.blink) << 32 | u(pen.reverse) << 40 | u(pen.conceal) << 48 | 1ull << 56);
    };
    int weight = 0;
    const Pen* last = nullptr;  // the pen mixed last: a run of cells in it mixes it once
    for (int c = 1; c <= p.columns(); ++c) {
        const Cell& x = p.at(c, r);
        if (!x.known) return RowKey{};
        if (!blank(x)) {
            ++weight;
            if (last == nullptr || !(*last == x.pen)) {
                mix_pen(x.pen);
                last = &x.pen;
            }
            mix(x.ch);
        } else if (plain_blank(x)) {
            mix(static_cast<uint64_t>(static_cast<uint8_t>(x.pen.bg)) << 8 | 0x100000000ull);
            last = nullptr;
        } else {
            mix(x.erased ? 0x200000000ull : 0x300000000ull);
            mix_pen(x.pen);
            last = nullptr;
        }
    }
    if (weight == 0) return RowKey{};
    return RowKey{h, weight};
}

bool matches(const RowKey& want, const RowKey& have) {
    return want.weight > 0 && want.hash == have.hash;
}

// Where the rows the terminal shows would best move to show the desired
// ones: delete (shift > 0) or insert (shift < 0) that many lines at row
// first; its gain, about the bytes it saves, is 0 when no move saves any.
struct RowMove {
    int first = 0;
    int shift = 0;
    int gain = 0;
};

class RowMatch {
  public:
    RowMatch(const Picture& known, const Picture& desired) : rows_(desired.rows()) {
        have_.reserve(static_cast<size_t>(rows_) + 1);
        want_.reserve(static_cast<size_t>(rows_) + 1);
        have_.push_back(RowKey{});
        want_.push_back(RowKey{});
        for (int r = 1; r <= rows_; ++r) {
            have_.push_back(row_key(known, r));
            want_.push_back(row_key(desired, r));
        }
        // kept_[t]: what the rows from t on keep where they are now.
        kept_.assign(static_cast<size_t>(rows_) + 2, 0);
        for (int r = rows_; r >= 1; --r) kept_[at(r)] = kept_[at(r + 1)] + in_place(r);
    }

    // The best move of the rows from some row on, by up to rows - 1.
    RowMove best_lines() const {
        RowMove best;
        std::vector<int> sums(static_cast<size_t>(rows_) + 2);
        for (int n = 1; n < rows_; ++n) {
            // Deleting n lines at t: row r shows what row r + n showed.
            int sum = 0;
            for (int t = rows_ - n; t >= 1; --t) {
                sum += moved(t, t + n);
                consider(best, t, n, sum - kept_[at(t)]);
            }
            // Inserting n lines at t: row r shows what row r - n showed.
            sums[at(rows_ + 1)] = 0;
            for (int r = rows_; r >= 1; --r)
                sums[at(r)] = sums[at(r + 1)] + (r > n ? moved(r, r - n) : 0);
            for (int t = 1; t + n <= rows_; ++t)
                consider(best, t, -n, sums[at(t + n)] - kept_[at(t)]);
        }
        return best;
    }

    // The best scroll of the whole screen up by line feeds at the bottom.
    RowMove best_scroll() const {
        RowMove best;
        for (int n = 1; n < rows_; ++n) {
            int sum = 0;
            for (int r = 1; r + n <= rows_; ++r) sum += moved(r, r + n);
            consider(best, 1, n, sum - kept_[at(1)]);
        }
        return best;
    }

  private:
    static size_t at(int r) { return static_cast<size_t>(r); }
    int in_place(int r) const {
        return matches(want_[at(r)], have_[at(r)]) ? want_[at(r)].weight : 0;
    }
    int moved(int to, int from) const {
        return matches(want_[at(to)], have_[at(from)]) ? want_[at(to)].weight : 0;
    }
    static void consider(RowMove& best, int first, int shift, int gain) {
        if (gain > best.gain) best = RowMove{first, shift, gain};
    }

    int rows_;
    std::vector<RowKey> have_;  // the terminal's rows, from index 1
    std::vector<RowKey> want_;  // the desired rows, from index 1
    std::vector<int> kept_;
};

// Brings a picture of the terminal to the desired picture, appending the
// bytes that do it.
class Painter {
  public:
    Painter(Picture& known, const Picture& desired, const Vocabulary& vocabulary, bool place_cursor,
            std::string& out)
        : k_(known),
          d_(desired),
          lines_(vocabulary.lines),
          place_cursor_(place_cursor),
          columns_(desired.columns()),
          rows_(desired.rows()),
          out_(out),
          keeps_unknown_(leaves_unknown(desired.pen, Pen{})) {}

    // Paints no further once out holds more than limit bytes.
    void stop_past(size_t limit) { limit_ = limit; }
    bool stopped() const { return out_.size() > limit_; }

    // A cell could not be painted: its colours can no longer be made (an
    // unknown value the terminal has left). Only a repaint of cells that
    // have not changed since the terminal was last up to date can meet it.
    bool failed = false;

    // The line feeds that scrolled the desired picture, sent from the bottom
    // margin, each with a pen whose erase matches the row it brought in.
    // (fills nullptr: the rows come in in the pen in force.)
    void scroll_in(const Pen* fills, int count) {
        move_to(1, k_.bottom());
        for (int i = 0; i < count; ++i) {
            if (fills != nullptr) {
                if (const auto pen = blank_pen(Cell{fills[i], ' ', true, true}, true)) {
                    set_pen(*pen);
                }
            }
            out_ += '\n';
            k_.scroll_up(k_.top(), k_.bottom(), 1, k_.pen);
        }
    }

    // Lines deleted (shift > 0) or inserted at row first, from column 1,
    // with a pen whose erase matches the rows they bring in.
    void move_lines(int first, int shift) {
        move_to(1, first);
        const Cell& fill = d_.at(columns_, shift > 0 ? rows_ : first);
        if (fill.known && blank(fill)) {
            if (const auto pen = blank_pen(fill, true)) set_pen(*pen);
        }
        put_relative(out_, std::abs(shift), shift > 0 ? 'M' : 'L');
        if (shift > 0) {
            k_.scroll_up(first, rows_, shift, k_.pen);
        } else {
            k_.scroll_down(first, rows_, -shift, k_.pen);
        }
    }

    // ESC [ 2 J from the home position, where every terminal leaves the
    // cursor.
    void clear() {
        const Cell& corner = d_.at(columns_, rows_);
        move_to(1, 1);
        if (corner.known && blank(corner)) {
            if (const auto pen = blank_pen(corner, true)) set_pen(*pen);
        }
        out_ += "\x1b[2J";
        k_.erase_all(k_.pen);
    }

    // The cells the editor changed; after a clear or rows moved, every row.
    void paint_rows(bool every_row) {
        for (int r = 1; r <= rows_ && !stopped(); ++r) {
            if (every_row) {
                paint_row(r, 1, columns_);
            } else if (d_.row_changed(r)) {
                paint_row(r, d_.changed_from(r), d_.changed_to(r));
            }
        }
    }

    void place_cursor() {
        if (d_.cursor_known()) move_to(d_.column, d_.row);
    }

  private:
    bool differs(int c, int r) const {
        const Cell& want = d_.at(c, r);
        if (!want.known) return false;  // not known here either: it was never touched
        const Cell& have = k_.at(c, r);
        return !have.known || !same_look(have, want);
    }

    // The first differing cell of row r from column c up to column last;
    // last + 1 when there is none.
    int next_difference(int r, int c, int last) const {
        while (c <= last && !differs(c, r)) ++c;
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
    bool allowed(const Pen& p) const { return !keeps_unknown_ || !leaves_unknown(d_.pen, p); }

    // What setting the pen to p costs; -1 when it cannot be done.
    int pen_cost(const Pen& p) const { return allowed(p) ? pen_change(k_.pen, p, nullptr) : -1; }

    void set_pen(const Pen& p) {
        if (allowed(p) && pen_change(k_.pen, p, &out_) >= 0) k_.pen = p;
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
        int best_cost = INT_MAX;
        for (const Pen& p : candidates) {
            if (!same_look(Cell{p, ' ', true, erase}, target)) continue;
            const int cost = pen_cost(p);
            if (cost >= 0 && cost < best_cost) {
                best = p;
                best_cost = cost;
                if (cost == 0) break;
            }
        }
        return best;
    }

    bool can_rewrite(int r, int from, int to) const {
        if (to > columns_) return false;
        const Cell written_blank{k_.pen, ' ', true, false};
        for (int c = from; c < to; ++c) {
            const Cell& x = k_.at(c, r);
            if (!x.known) return false;
            if (blank(x) ? !same_look(written_blank, x) : !(x.pen == k_.pen)) return false;
        }
        return true;
    }

    // Along row r from column from to column to, onto path p.
    void horizontal(int from, int to, int r, Path& p) const {
        if (to == from) return;
        if (to > from) {
            const int n = to - from;
            const int move = relative_length(n);
            p.columns = n;
            if (n < move && can_rewrite(r, from, to)) {
                p.horizontal = 'w';
                p.from_column = from;
                p.cost += n;
            } else {
                p.horizontal = 'C';
                p.cost += move;
            }
            return;
        }
        const int n = from - to;
        int cost = relative_length(n);
        char how = 'D';
        if (n <= cost) {
            cost = n;
            how = '\b';
        }
        if (!p.carriage && to > 1) {
            Path via;
            via.cost = 1;
            horizontal(1, to, r, via);
            if (via.cost < cost) {
                p.carriage = true;
                p.horizontal = via.horizontal;
                p.columns = via.columns;
                p.from_column = via.from_column;
                p.cost += via.cost;
                return;
            }
        } else if (!p.carriage && to == 1 && cost > 1) {
            p.carriage = true;
            p.cost += 1;
            return;
        }
        p.horizontal = how;
        p.columns = n;
        p.cost += cost;
    }

    // From row from to row to, onto path p; line feeds only at column 1,
    // where they move straight down.
    void vertical(int from, int to, bool at_column_one, Path& p) const {
        if (to == from) return;
        if (to > from) {
            const int n = to - from;
            p.rows = n;
            p.vertical = 'B';
            int cost = relative_length(n);
            if (at_column_one && n <= cost) {
                p.vertical = '\n';
                cost = n;
            }
            p.cost += cost;
            return;
        }
        const int n = from - to;
        p.rows = n;
        p.vertical = 'A';
        int cost = relative_length(n);
        if (lines_ && 2 * n < cost) {
            p.vertical = 'M';  // from a row below the first: it moves, never scrolls
            cost = 2 * n;
        }
        p.cost += cost;
    }

    Path best_path(int from_c, int from_r, int to_c, int to_r) const {
        Path best;
        if (from_c == to_c && from_r == to_r && from_c != 0 && from_r != 0) return best;
        best.absolute = true;
        best.cost = position_length(to_c, to_r);
        if (from_r == 0 || (from_r != to_r && !k_.full_margins())) return best;
        if (from_c != 0) {
            Path p;
            vertical(from_r, to_r, from_c == 1, p);
            horizontal(from_c, to_c, to_r, p);
            if (p.cost < best.cost) best = p;
        }
        // By way of column 1, where a line feed moves straight down.
        Path p;
        if (from_c != 1) {
            p.carriage = true;
            p.cost = 1;
        }
        vertical(from_r, to_r, true, p);
        horizontal(1, to_c, to_r, p);
        if (p.cost < best.cost) best = p;
        return best;
    }

    int move_cost(int c, int r) const { return best_path(k_.column, k_.row, c, r).cost; }

    void move_to(int c, int r) {
        if (k_.column == c && k_.row == r) return;
        const Path p = best_path(k_.column, k_.row, c, r);
        if (p.absolute) {
            put_position(out_, c, r);
        } else {
            if (p.carriage) out_ += '\r';
            switch (p.vertical) {
                case '\n':
                    out_.append(static_cast<size_t>(p.rows), '\n');
                    break;
                case 'M':
                    for (int i = 0; i < p.rows; ++i) out_ += "\x1bM";
                    break;
                case 'A':
                case 'B':
                    put_relative(out_, p.rows, p.vertical);
                    break;
                default:
                    break;
            }
            switch (p.horizontal) {
                case '\b':
                    out_.append(static_cast<size_t>(p.columns), '\b');
                    break;
                case 'C':
                case 'D':
                    put_relative(out_, p.columns, p.horizontal);
                    break;
                case 'w':
                    for (int x = p.from_column; x < p.from_column + p.columns; ++x) {
                        const Cell& cell = k_.at(x, r);
                        if (blank(cell)) {
                            out_ += ' ';
                            k_.write(x, r, ' ', k_.pen);
                        } else {
                            out_ += static_cast<char>(cell.ch);
                        }
                    }
                    break;
                default:
                    break;
            }
        }
        k_.column = c;
        k_.row = r;
    }

    int final_move_from(int c, int r) const {
        if (!place_cursor_ || !d_.cursor_known()) return 0;
        return best_path(c, r, d_.column, d_.row).cost;
    }

    bool write_cell(int c, int r) {
        if (c == columns_ && r == rows_) return false;
        const Cell& t = d_.at(c, r);
        Pen pen = t.pen;
        if (blank(t)) {
            const auto p = blank_pen(t, false);
            if (!p) return false;
            pen = *p;
        } else if (!(pen == k_.pen) && pen_cost(pen) < 0) {
            return false;
        }
        move_to(c, r);
        if (!(pen == k_.pen)) set_pen(pen);
        const uint8_t ch = blank(t) ? ' ' : t.ch;
        out_ += static_cast<char>(ch);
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
        out_ += "\x1b[K";
        k_.erase(c, r, k_.pen);
        return true;
    }

    struct ErasePlan {
        int cost = INT_MAX;
        int at = 0;
    };

    // The cheapest column in [from, to] to erase the rest of row r from.
    ErasePlan plan_erase(int r, int from, int to) const {
        ErasePlan plan;
        const Cell& last = d_.at(columns_, r);
        const auto pen = blank_pen(last, true);
        if (!pen) return plan;
        const int pen_bytes = pen_cost(*pen);
        const int candidates[] = {from, to, k_.row == r ? k_.column : 0};
        for (const int at : candidates) {
            if (at < from || at > to) continue;
            const int cost = move_cost(at, r) + pen_bytes + 3 + final_move_from(at, r);
            if (cost < plan.cost) plan = ErasePlan{cost, at};
        }
        return plan;
    }

    // About what writing every differing cell of row r from column c to
    // column last costs, with the moves over the gaps, the colours and the
    // final move; INT_MAX when one of them cannot be written.
    int write_rest_cost(int r, int c, int last) const {
        int cost = 0;
        int column = k_.row == r ? k_.column : 0;  // where the cursor is on row r
        Pen pen = k_.pen;
        for (int x = next_difference(r, c, last); x <= last; x = next_difference(r, x + 1, last)) {
            if (x == columns_ && r == rows_) return INT_MAX;
            const Cell& t = d_.at(x, r);
            const std::optional<Pen> wanted =
                blank(t) ? blank_pen(t, false) : std::optional<Pen>(t.pen);
            if (!wanted) return INT_MAX;
            const int colours = allowed(*wanted) ? pen_change(pen, *wanted, nullptr) : -1;
            if (colours < 0) return INT_MAX;
            if (column == 0) {
                cost += move_cost(x, r);
            } else if (x > column) {
                cost += std::min(x - column, relative_length(x - column));
            } else if (x < column) {
                cost += best_path(column, r, x, r).cost;
            }
            cost += colours + 1;
            pen = *wanted;
            column = x + 1;
        }
        if (column <= columns_) return cost + final_move_from(column, r);
        // After the last column the cursor is not known: an absolute move.
        return cost + (place_cursor_ && d_.cursor_known() ? position_length(d_.column, d_.row) : 0);
    }

    int differences_from(int r, int c, int last) const {
        int n = 0;
        for (; c <= last; ++c) n += differs(c, r) ? 1 : 0;
        return n;
    }

    // Paints the differing cells of row r from column first to column last;
    // none differs outside them.
    void paint_row(int r, int first, int last) {
        int tail = 0;  // found when first needed
        for (int c = next_difference(r, first, last); c <= last;
             c = next_difference(r, c + 1, last)) {
            if (blank(d_.at(c, r))) {
                if (tail == 0) tail = tail_start(r);
                if (c >= tail) {
                    const ErasePlan plan = plan_erase(r, tail, c);
                    if (plan.cost != INT_MAX && (plan.cost <= differences_from(r, c, last) ||
                                                 plan.cost <= write_rest_cost(r, c, last))) {
                        if (!erase_at(plan.at, r, d_.at(columns_, r))) failed = true;
                        return;
                    }
                }
            }
            if (!write_cell(c, r) && !erase_at(c, r, d_.at(c, r))) failed = true;
        }
    }

    Picture& k_;
    const Picture& d_;
    bool lines_;
    bool place_cursor_;
    int columns_;
    int rows_;
    std::string& out_;
    bool keeps_unknown_;  // the desired pen holds a value nobody knows
    size_t limit_ = SIZE_MAX;
};

// The fewest bytes a repaint of the changed cells (or, after_clear, of
// every cell after ESC [ 2 J) can take: one for each text cell to write.
size_t fewest_bytes(const Picture& known, const Picture& desired, bool after_clear) {
    size_t bytes = after_clear ? 4 : 0;
    for (int r = 1; r <= desired.rows(); ++r) {
        const int first = after_clear ? 1 : desired.changed_from(r);
        const int last = after_clear ? desired.columns() : desired.changed_to(r);
        if (first == 0) continue;
        for (int c = first; c <= last; ++c) {
            const Cell& want = desired.at(c, r);
            if (!want.known || blank(want)) continue;
            const Cell& have = known.at(c, r);
            if (after_clear || !have.known || !same_look(have, want)) ++bytes;
        }
    }
    return bytes;
}

bool row_differs(const Picture& known, const Picture& desired, int r) {
    for (int c = desired.changed_from(r); c <= desired.changed_to(r); ++c) {
        const Cell& want = desired.at(c, r);
        if (!want.known) continue;
        const Cell& have = known.at(c, r);
        if (!have.known || !same_look(have, want)) return true;
    }
    return false;
}

}  // namespace

void paint(Picture& known, const Picture& desired, const Scrolls& scrolls,
           const Vocabulary& vocabulary, bool place_cursor, std::string& out, Trials& trials) {
    assert(known.columns() == desired.columns() && known.rows() == desired.rows());
    const int rows = desired.rows();
    int differing = 0;
    for (int r = 1; r <= rows; ++r) {
        if (desired.row_changed(r) && row_differs(known, desired, r)) ++differing;
    }
    if (scrolls.count == 0 && differing == 0) {
        if (place_cursor) Painter(known, desired, vocabulary, true, out).place_cursor();
        return;
    }
    const bool complete = (scrolls.count > 0 || differing >= 3) && desired.fully_known();
    // The ways to get there: scroll as the editor did, or (with nothing
    // unknown left on the desired screen) repaint without scrolling,
    // clear and repaint, scroll the whole screen where the editor repainted
    // rows that moved up, or insert or delete lines where rows moved.
    enum Way { SCROLL, REPAINT, CLEAR, SHIFT, LINES };
    Way ways[5] = {};
    int count = 0;
    if (scrolls.count > 0) ways[count++] = SCROLL;
    if (scrolls.count == 0 || complete) ways[count++] = REPAINT;
    if (complete && (differing >= 8 || scrolls.count >= 8)) ways[count++] = CLEAR;
    RowMove shift;
    RowMove lines;
    if (complete && known.full_margins() && vocabulary.bottom_scrolls) {
        const RowMatch match(known, desired);
        // With lines to delete, deleting them at the top row is the same move.
        if (differing >= 4 && !vocabulary.lines) {
            shift = match.best_scroll();
            if (shift.gain > 0 && shift.shift != scrolls.count) ways[count++] = SHIFT;
        }
        if (vocabulary.lines) {
            lines = match.best_lines();
            if (lines.gain > 0) ways[count++] = LINES;
        }
    }
    // True when the way painted every cell (false too when it stopped).
    const auto paint_way = [&](Picture& target, Way way, std::string& bytes, size_t limit) {
        Painter p(target, desired, vocabulary, place_cursor, bytes);
        p.stop_past(limit);
        if (way == SCROLL) {
            p.scroll_in(scrolls.fills.data(), static_cast<int>(scrolls.fills.size()));
        }
        if (way == SHIFT) p.scroll_in(nullptr, shift.shift);
        if (way == LINES) p.move_lines(lines.first, lines.shift);
        if (way == CLEAR) p.clear();
        p.paint_rows(way == CLEAR || way == SHIFT || way == LINES);
        if (p.stopped()) return false;
        if (place_cursor) p.place_cursor();
        return !p.failed;
    };
    if (count == 1) {
        // Cells to paint changed since the last update: their colours
        // can always be made.
        paint_way(known, ways[0], out, SIZE_MAX);
        return;
    }
    // The first way always serves; another only when it painted every
    // cell. The rows that moved are tried first, as they are likely the
    // cheapest, and a way stops once it costs more than the best so far.
    Way order[5] = {};
    int tries = 0;
    for (const Way first : {LINES, SHIFT}) {
        if (std::find(ways, ways + count, first) != ways + count) order[tries++] = first;
    }
    for (int i = 0; i < count; ++i) {
        if (ways[i] != LINES && ways[i] != SHIFT) order[tries++] = ways[i];
    }
    bool found = false;
    for (int i = 0; i < tries; ++i) {
        // A repaint or a clear that cannot cost less than the best way is
        // not tried: each text cell it must write is a byte at least.
        if (found && (order[i] == REPAINT || order[i] == CLEAR) &&
            fewest_bytes(known, desired, order[i] == CLEAR) >= trials.best_bytes.size()) {
            continue;
        }
        trials.trial = known;
        trials.bytes.clear();
        const size_t limit = found ? trials.best_bytes.size() : SIZE_MAX;
        const bool painted = paint_way(trials.trial, order[i], trials.bytes, limit);
        if (trials.bytes.size() > limit || !(painted || order[i] == ways[0])) continue;
        if (!found || trials.bytes.size() < trials.best_bytes.size()) {
            found = true;
            std::swap(trials.best, trials.trial);
            trials.best_bytes.swap(trials.bytes);
        }
    }
    std::swap(known, trials.best);
    out += trials.best_bytes;
}

void paint_pen(Picture& known, const Pen& pen, std::string& out) {
    if (pen_change(known.pen, pen, &out) >= 0) known.pen = pen;
}

}  // namespace vorlan::lean

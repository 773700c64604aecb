// The painter's two choices: for each row, which cells to write and where
// one erase to its end does better; for the whole picture, which way of
// getting there (row moves, scrolls, a clear, a repaint) costs least. The
// ways are tried on copies of the terminal's picture and the cheapest
// kept; costs of cells and moves are counted, never built.
//
// What terminals of the usual kinds (a VT-like one, an ANSI.SYS-like one, a
// BBS terminal) do differently, and the painter avoids or allows for (the
// cursor paths allow for the rest, cursor_path.hpp):
// - An erase (ESC [ K, ESC [ 2 J, the row a scroll or an insert or delete
//   line brings in) leaves cells in the pen in force; how an erased cell
//   compares with a written blank is look.hpp's.
// - Writing into the last column leaves the cursor where terminals differ (a
//   pending wrap, or the next row; at the bottom row the screen may scroll),
//   so the bottom right cell is never written. ESC [ 2 J homes the cursor on
//   some terminals only, so it is sent from the home position. Insert and
//   delete line leave the cursor's column on some terminals and return it
//   to the margin on others, so they are sent from column 1, and only to a
//   terminal known to have them (Vocabulary::line_sequences).
// - A line feed at the bottom margin scrolls the rows between the margins;
//   with margins set, no way that moves rows is tried.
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
#include <optional>
#include <utility>

#include "lean/cursor_path.hpp"
#include "lean/look.hpp"
#include "lean/row_match.hpp"
#include "lean/sequences.hpp"

namespace vorlan::lean {

namespace {

// The terminal's cell have is to be painted as the desired cell want.
bool cell_differs(const Cell& have, const Cell& want) {
    if (!want.known) return false;  // not known here either: it was never touched
    return !have.known || !same_look(have, want);
}

// Brings a picture of the terminal to the desired picture, appending the
// bytes that do it.
class Painter {
  public:
    Painter(Picture& known, const Picture& desired, const Vocabulary& vocabulary, bool place_cursor,
            std::string& out)
        : known_(known),
          desired_(desired),
          paths_(known, vocabulary.line_sequences),
          place_cursor_(place_cursor),
          columns_(desired.columns()),
          rows_(desired.rows()),
          out_(out),
          desired_pen_unknown_(leaves_unknown(desired.pen, Pen{})) {}

    // Paints no further once out holds more than limit bytes.
    void stop_past(size_t limit) { stop_past_ = limit; }
    bool stopped() const { return out_.size() > stop_past_; }

    // A cell could not be painted: its colours can no longer be made (an
    // unknown value the terminal has left). Only a repaint of cells that
    // have not changed since the terminal was last up to date can meet it.
    bool left_unpainted = false;

    // The line feeds that scrolled the desired picture, sent from the bottom
    // margin, each with a pen whose erase matches the row it brought in.
    // (fills nullptr: the rows come in in the pen in force.)
    void scroll_in(const Pen* fills, int count) {
        move_to(1, known_.bottom());
        for (int i = 0; i < count; ++i) {
            if (fills != nullptr) {
                if (const auto pen = blank_pen(Cell{fills[i], ' ', true, true}, true)) {
                    set_pen(*pen);
                }
            }
            out_ += LINE_FEED;
            known_.scroll_up(known_.top(), known_.bottom(), 1, known_.pen);
        }
    }

    // Lines deleted (shift > 0) or inserted at row first, from column 1,
    // with a pen whose erase matches the rows they bring in.
    void move_lines(int first, int shift) {
        move_to(1, first);
        const Cell& fill = desired_.at(columns_, shift > 0 ? rows_ : first);
        if (fill.known && blank(fill)) {
            if (const auto pen = blank_pen(fill, true)) set_pen(*pen);
        }
        put_counted(out_, std::abs(shift), shift > 0 ? 'M' : 'L');
        if (shift > 0) {
            known_.scroll_up(first, rows_, shift, known_.pen);
        } else {
            known_.scroll_down(first, rows_, -shift, known_.pen);
        }
    }

    // ESC [ 2 J from the home position, where every terminal leaves the
    // cursor.
    void clear() {
        const Cell& corner = desired_.at(columns_, rows_);
        move_to(1, 1);
        if (corner.known && blank(corner)) {
            if (const auto pen = blank_pen(corner, true)) set_pen(*pen);
        }
        out_ += CLEAR;
        known_.erase_all(known_.pen);
    }

    // The cells the editor changed; after a clear or rows moved, every row.
    void paint_rows(bool every_row) {
        if (every_row) {
            for (int r = 1; r <= rows_ && !stopped(); ++r) paint_row(r, 1, columns_);
            return;
        }
        const int last = desired_.last_changed_row();
        for (int r = desired_.first_changed_row(); r <= last && !stopped(); ++r) {
            if (desired_.row_changed(r))
                paint_row(r, desired_.changed_from(r), desired_.changed_to(r));
        }
    }

    void place_cursor() {
        if (desired_.cursor_known()) move_to(desired_.column, desired_.row);
    }

  private:
    bool differs(int c, int r) const { return cell_differs(known_.at(c, r), desired_.at(c, r)); }

    // The first differing cell of row r from column c up to column last;
    // last + 1 when there is none.
    int next_difference(int r, int c, int last) const {
        const Cell* have = known_.row_cells(r);
        const Cell* want = desired_.row_cells(r);
        while (c <= last && !cell_differs(have[c - 1], want[c - 1])) ++c;
        return c;
    }

    // The leftmost column from which one erase to the end of the row gives
    // the desired row; one past the last column when none does.
    int tail_start(int r) const {
        const Cell& last = desired_.at(columns_, r);
        if (!last.known || !blank(last)) return columns_ + 1;
        const bool plain = plain_blank(last);
        if (!plain && !last.erased) return columns_ + 1;
        int c = columns_;
        while (c > 1) {
            const Cell& x = desired_.at(c - 1, r);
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
    bool allowed(const Pen& p) const {
        return !desired_pen_unknown_ || !leaves_unknown(desired_.pen, p);
    }

    // What setting the pen to p costs; -1 when it cannot be done.
    int pen_cost(const Pen& p) const { return allowed(p) ? pen_change_cost(known_.pen, p) : -1; }

    void set_pen(const Pen& p) {
        if (allowed(p) && put_pen_change(out_, known_.pen, p)) known_.pen = p;
    }

    // The cheapest pen in which an erase (erase) or a written blank looks
    // like target.
    std::optional<Pen> blank_pen(const Cell& target, bool erase) const {
        Pen with_background = known_.pen;
        with_background.bg = target.pen.bg;
        Pen plain = target.pen;
        plain.underline = plain.blink = plain.reverse = 0;
        Pen fresh;
        fresh.bg = target.pen.bg;
        const Pen candidates[] = {known_.pen, with_background, target.pen, plain, fresh};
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

    int move_cost(int c, int r) const { return paths_.best(known_.column, known_.row, c, r).cost; }

    void move_to(int c, int r) {
        if (known_.column == c && known_.row == r) return;
        put_path(paths_.best(known_.column, known_.row, c, r), c, r, known_, out_);
    }

    int final_move_from(int c, int r) const {
        if (!place_cursor_ || !desired_.cursor_known()) return 0;
        return paths_.best(c, r, desired_.column, desired_.row).cost;
    }

    bool write_cell(int c, int r) {
        if (c == columns_ && r == rows_) return false;
        const Cell& t = desired_.at(c, r);
        Pen pen = t.pen;
        if (blank(t)) {
            const auto p = blank_pen(t, false);
            if (!p) return false;
            pen = *p;
        } else if (!(pen == known_.pen) && pen_cost(pen) < 0) {
            return false;
        }
        move_to(c, r);
        if (!(pen == known_.pen)) set_pen(pen);
        const uint8_t ch = blank(t) ? ' ' : t.ch;
        out_ += static_cast<char>(ch);
        known_.write(c, r, ch, known_.pen);
        if (c == columns_) {
            known_.forget_cursor();  // a pending wrap, or the next row: terminals differ
        } else {
            known_.column = c + 1;
        }
        return true;
    }

    bool erase_at(int c, int r, const Cell& target) {
        const auto pen = blank_pen(target, true);
        if (!pen) return false;
        move_to(c, r);
        set_pen(*pen);
        out_ += ERASE_REST;
        known_.erase(c, r, known_.pen);
        return true;
    }

    struct ErasePlan {
        int cost = INT_MAX;
        int at = 0;
    };

    // The cheapest column in [from, to] to erase the rest of row r from.
    ErasePlan plan_erase(int r, int from, int to) const {
        ErasePlan plan;
        const Cell& last = desired_.at(columns_, r);
        const auto pen = blank_pen(last, true);
        if (!pen) return plan;
        const int pen_bytes = pen_cost(*pen);
        const int candidates[] = {from, to, known_.row == r ? known_.column : 0};
        for (const int at : candidates) {
            if (at < from || at > to) continue;
            const int cost =
                move_cost(at, r) + pen_bytes + length_of(ERASE_REST) + final_move_from(at, r);
            if (cost < plan.cost) plan = ErasePlan{cost, at};
        }
        return plan;
    }

    // About what writing every differing cell of row r from column c to
    // column last costs, with the moves over the gaps, the colours and the
    // final move; INT_MAX when one of them cannot be written.
    int write_rest_cost(int r, int c, int last) const {
        int cost = 0;
        int column = known_.row == r ? known_.column : 0;  // where the cursor is on row r
        Pen pen = known_.pen;
        for (int x = next_difference(r, c, last); x <= last; x = next_difference(r, x + 1, last)) {
            if (x == columns_ && r == rows_) return INT_MAX;
            const Cell& t = desired_.at(x, r);
            const std::optional<Pen> wanted =
                blank(t) ? blank_pen(t, false) : std::optional<Pen>(t.pen);
            if (!wanted) return INT_MAX;
            const int colours = allowed(*wanted) ? pen_change_cost(pen, *wanted) : -1;
            if (colours < 0) return INT_MAX;
            if (column == 0) {
                cost += move_cost(x, r);
            } else if (x > column) {
                cost += std::min(x - column, counted_cost(x - column));
            } else if (x < column) {
                cost += paths_.best(column, r, x, r).cost;
            }
            cost += colours + 1;
            pen = *wanted;
            column = x + 1;
        }
        if (column <= columns_) return cost + final_move_from(column, r);
        // After the last column the cursor is not known: an absolute move.
        return cost + (place_cursor_ && desired_.cursor_known()
                           ? position_cost(desired_.column, desired_.row)
                           : 0);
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
            if (blank(desired_.at(c, r))) {
                if (tail == 0) tail = tail_start(r);
                if (c >= tail) {
                    const ErasePlan plan = plan_erase(r, tail, c);
                    if (plan.cost != INT_MAX && (plan.cost <= differences_from(r, c, last) ||
                                                 plan.cost <= write_rest_cost(r, c, last))) {
                        if (!erase_at(plan.at, r, desired_.at(columns_, r))) left_unpainted = true;
                        return;
                    }
                }
            }
            if (!write_cell(c, r) && !erase_at(c, r, desired_.at(c, r))) left_unpainted = true;
        }
    }

    Picture& known_;
    const Picture& desired_;
    CursorPaths paths_;  // on known_
    bool place_cursor_;
    int columns_;
    int rows_;
    std::string& out_;
    bool desired_pen_unknown_;     // the desired pen holds a value nobody knows
    size_t stop_past_ = SIZE_MAX;  // out's size past which nothing more is painted
};

// The fewest bytes a repaint of the changed cells (or, after_clear, of
// every cell after ESC [ 2 J) can take: one for each text cell to write.
size_t fewest_bytes(const Picture& known, const Picture& desired, bool after_clear) {
    size_t bytes = after_clear ? CLEAR.size() : 0;
    for (int r = 1; r <= desired.rows(); ++r) {
        const int first = after_clear ? 1 : desired.changed_from(r);
        const int last = after_clear ? desired.columns() : desired.changed_to(r);
        if (first == 0) continue;
        const Cell* have = known.row_cells(r);
        const Cell* want = desired.row_cells(r);
        for (int c = first; c <= last; ++c) {
            const Cell& x = want[c - 1];
            if (!x.known || blank(x)) continue;
            if (after_clear || cell_differs(have[c - 1], x)) ++bytes;
        }
    }
    return bytes;
}

bool row_differs(const Picture& known, const Picture& desired, int r) {
    const Cell* have = known.row_cells(r);
    const Cell* want = desired.row_cells(r);
    for (int c = desired.changed_from(r); c <= desired.changed_to(r); ++c) {
        if (cell_differs(have[c - 1], want[c - 1])) return true;
    }
    return false;
}

}  // namespace

Way paint(Picture& known, const Picture& desired, const Scrolls& scrolls,
          const Vocabulary& vocabulary, bool place_cursor, std::string& out, Trials& trials) {
    assert(known.columns() == desired.columns() && known.rows() == desired.rows());
    int differing = 0;
    for (int r = desired.first_changed_row(); r <= desired.last_changed_row(); ++r) {
        if (desired.row_changed(r) && row_differs(known, desired, r)) ++differing;
    }
    if (scrolls.count == 0 && differing == 0) {
        if (place_cursor) Painter(known, desired, vocabulary, true, out).place_cursor();
        return Way::nothing;
    }
    const bool complete = (scrolls.count > 0 || differing >= 3) && desired.fully_known();
    // The ways to get there: scroll as the editor did, or (with nothing
    // unknown left on the desired screen) repaint without scrolling,
    // clear and repaint, scroll the whole screen where the editor repainted
    // rows that moved up, or insert or delete lines where rows moved.
    Way ways[5] = {};
    int count = 0;
    if (scrolls.count > 0) ways[count++] = Way::scroll;
    if (scrolls.count == 0 || complete) ways[count++] = Way::repaint;
    if (complete && (differing >= 8 || scrolls.count >= 8)) ways[count++] = Way::clear;
    RowMove shift;
    RowMove lines;
    if (complete && known.full_margins() && vocabulary.bottom_scrolls) {
        const std::vector<RowKey> have = row_keys(known);
        const std::vector<RowKey> want = row_keys(desired);
        // With lines to delete, deleting them at the top row is the same move.
        if (differing >= 4 && !vocabulary.line_sequences) {
            shift = best_scroll(have, want);
            if (shift.gain > 0 && shift.shift != scrolls.count) ways[count++] = Way::shift;
        }
        if (vocabulary.line_sequences) {
            lines = best_lines(have, want);
            if (lines.gain > 0) ways[count++] = Way::lines;
        }
    }
    // True when the way painted every cell (false too when it stopped).
    const auto paint_way = [&](Picture& target, Way way, std::string& bytes, size_t limit) {
        Painter p(target, desired, vocabulary, place_cursor, bytes);
        p.stop_past(limit);
        if (way == Way::scroll) {
            p.scroll_in(scrolls.fills.data(), static_cast<int>(scrolls.fills.size()));
        }
        if (way == Way::shift) p.scroll_in(nullptr, shift.shift);
        if (way == Way::lines) p.move_lines(lines.first, lines.shift);
        if (way == Way::clear) p.clear();
        p.paint_rows(way == Way::clear || way == Way::shift || way == Way::lines);
        if (p.stopped()) return false;
        if (place_cursor) p.place_cursor();
        return !p.left_unpainted;
    };
    if (count == 1) {
        // Cells to paint changed since the last update: their colours
        // can always be made.
        paint_way(known, ways[0], out, SIZE_MAX);
        return ways[0];
    }
    // The first way always serves; another only when it painted every
    // cell. The rows that moved are tried first, as they are likely the
    // cheapest, and a way stops once it costs more than the best so far.
    Way order[5] = {};
    int tries = 0;
    for (const Way first : {Way::lines, Way::shift}) {
        if (std::find(ways, ways + count, first) != ways + count) order[tries++] = first;
    }
    for (int i = 0; i < count; ++i) {
        if (ways[i] != Way::lines && ways[i] != Way::shift) order[tries++] = ways[i];
    }
    Way best = Way::nothing;  // none found yet
    for (int i = 0; i < tries; ++i) {
        const bool found = best != Way::nothing;
        // A repaint or a clear that cannot cost less than the best way is
        // not tried: each text cell it must write is a byte at least.
        if (found && (order[i] == Way::repaint || order[i] == Way::clear) &&
            fewest_bytes(known, desired, order[i] == Way::clear) >= trials.best_bytes.size()) {
            continue;
        }
        trials.trial_picture = known;
        trials.trial_bytes.clear();
        const size_t limit = found ? trials.best_bytes.size() : SIZE_MAX;
        const bool painted = paint_way(trials.trial_picture, order[i], trials.trial_bytes, limit);
        if (trials.trial_bytes.size() > limit || !(painted || order[i] == ways[0])) continue;
        if (!found || trials.trial_bytes.size() < trials.best_bytes.size()) {
            best = order[i];
            std::swap(trials.best_picture, trials.trial_picture);
            trials.best_bytes.swap(trials.trial_bytes);
        }
    }
    std::swap(known, trials.best_picture);
    out += trials.best_bytes;
    return best;
}

void paint_pen(Picture& known, const Pen& pen, std::string& out) {
    if (put_pen_change(out, known.pen, pen)) known.pen = pen;
}

}  // namespace vorlan::lean

// The search over the ways a cursor can move (absolute, straight, by way
// of column 1), each costed by the sequences' own costs, and the bytes of
// the one chosen.
#include "lean/cursor_path.hpp"

#include "lean/look.hpp"
#include "lean/sequences.hpp"

namespace vorlan::lean {

// The cells of row r from column from up to column to (not included) can
// be written again as they are, in the pen in force.
bool CursorPaths::can_rewrite(int r, int from, int to) const {
    if (to > known_.columns()) return false;
    const Cell written_blank{known_.pen, ' ', true, false};
    for (int c = from; c < to; ++c) {
        const Cell& x = known_.at(c, r);
        if (!x.known) return false;
        if (blank(x) ? !same_look(written_blank, x) : !(x.pen == known_.pen)) return false;
    }
    return true;
}

// Along row r from column from to column to, onto path p.
void CursorPaths::horizontal(int from, int to, int r, Path& p) const {
    if (to == from) return;
    if (to > from) {
        const int n = to - from;
        const int move = counted_cost(n);
        p.columns = n;
        if (n < move && can_rewrite(r, from, to)) {
            p.horizontal = Horizontal::rewrite;
            p.from_column = from;
            p.cost += n;
        } else {
            p.horizontal = Horizontal::right;
            p.cost += move;
        }
        return;
    }
    const int n = from - to;
    int cost = counted_cost(n);
    Horizontal how = Horizontal::left;
    if (n <= cost) {
        cost = n;
        how = Horizontal::backspaces;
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
void CursorPaths::vertical(int from, int to, bool at_column_one, Path& p) const {
    if (to == from) return;
    if (to > from) {
        const int n = to - from;
        p.rows = n;
        p.vertical = Vertical::down;
        int cost = counted_cost(n);
        if (at_column_one && n <= cost) {
            p.vertical = Vertical::line_feeds;
            cost = n;
        }
        p.cost += cost;
        return;
    }
    const int n = from - to;
    p.rows = n;
    p.vertical = Vertical::up;
    int cost = counted_cost(n);
    const int reverse_indexes = length_of(REVERSE_INDEX) * n;
    if (reverse_index_ && reverse_indexes < cost) {
        p.vertical =
            Vertical::reverse_indexes;  // from a row below the first: it moves, never scrolls
        cost = reverse_indexes;
    }
    p.cost += cost;
}

Path CursorPaths::best(int from_c, int from_r, int to_c, int to_r) const {
    Path best;
    if (from_c == to_c && from_r == to_r && from_c != 0 && from_r != 0) return best;
    best.absolute = true;
    best.cost = position_cost(to_c, to_r);
    if (from_r == 0 || (from_r != to_r && !known_.full_margins())) return best;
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

void put_path(const Path& p, int c, int r, Picture& known, std::string& out) {
    if (p.absolute) {
        put_position(out, c, r);
    } else {
        if (p.carriage) out += CARRIAGE_RETURN;
        switch (p.vertical) {
            case Vertical::line_feeds:
                out.append(static_cast<size_t>(p.rows), LINE_FEED);
                break;
            case Vertical::reverse_indexes:
                for (int i = 0; i < p.rows; ++i) out += REVERSE_INDEX;
                break;
            case Vertical::up:
                put_counted(out, p.rows, 'A');
                break;
            case Vertical::down:
                put_counted(out, p.rows, 'B');
                break;
            case Vertical::none:
                break;
        }
        switch (p.horizontal) {
            case Horizontal::backspaces:
                out.append(static_cast<size_t>(p.columns), BACKSPACE);
                break;
            case Horizontal::right:
                put_counted(out, p.columns, 'C');
                break;
            case Horizontal::left:
                put_counted(out, p.columns, 'D');
                break;
            case Horizontal::rewrite:
                for (int x = p.from_column; x < p.from_column + p.columns; ++x) {
                    const Cell& cell = known.at(x, r);
                    if (blank(cell)) {
                        out += ' ';
                        known.write(x, r, ' ', known.pen);
                    } else {
                        out += static_cast<char>(cell.ch);
                    }
                }
                break;
            case Horizontal::none:
                break;
        }
    }
    known.column = c;
    known.row = r;
}

}  // namespace vorlan::lean

// The lean line: two pictures of the caller's screen, the parser that
// applies the editor's bytes to the desired one, and the painter that turns
// the terminal's picture into it with as few bytes as it finds.
//
// What the pictures rest on, so that a terminal of any of the usual kinds
// (a VT-like one, an ANSI.SYS-like one, a BBS terminal) ends up showing the
// same as it would have with the editor's own bytes:
// - An erase (ESC [ K, ESC [ 2 J, the row a scroll brings in) leaves cells
//   in the pen in force. Some terminals erase in the background alone, some
//   in the whole attribute, so an erased cell looks like a written blank only
//   when none of underline, blink and reverse can be on.
// - Writing into column 80 leaves the cursor where terminals differ (a
//   pending wrap, or the next row; at row 25 the screen may scroll), and so
//   does a form feed. ESC [ 2 J homes the cursor on some terminals only.
// - A line feed away from column 1 may also return the carriage (newline
//   mode); one that a carriage return follows does not matter.
// - SGR 0 resets colours to the terminal's defaults as well as the
//   attributes, and the only way to turn an attribute off is SGR 0.
//
// An attribute value nobody knows (what the terminal had before the program
// started, or what an unmodelled SGR code did) is a number from
// FIRST_UNKNOWN, equal only to itself; such a value cannot be set again once
// the pen has left it, so the painter never leaves one that the editor's
// pen still holds, and the desired picture is painted before the editor's
// pen leaves one.
#include "lean/lean_stage.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>

namespace vorlan::lean {

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
constexpr char ESC = '\x1b';
constexpr size_t LONGEST_SEQUENCE = 64;
constexpr size_t MOST_CODES = 16;

// One attribute of a pen: a colour (-1 the terminal's default, 0 to 7), a
// flag (0 or 1), or from FIRST_UNKNOWN a value nobody knows.
using Value = int32_t;
constexpr Value DEFAULT_COLOUR = -1;
constexpr Value FIRST_UNKNOWN = 256;

bool is_unknown(Value v) {
    return v >= FIRST_UNKNOWN;
}

struct Pen {
    Value fg = DEFAULT_COLOUR;
    Value bg = DEFAULT_COLOUR;
    Value bold = 0;
    Value underline = 0;
    Value blink = 0;
    Value reverse = 0;
    Value conceal = 0;
    bool operator==(const Pen&) const = default;
};

constexpr Value Pen::*FIELDS[] = {&Pen::fg,    &Pen::bg,      &Pen::bold,   &Pen::underline,
                                  &Pen::blink, &Pen::reverse, &Pen::conceal};
constexpr Value Pen::*FLAGS[] = {&Pen::bold, &Pen::underline, &Pen::blink, &Pen::reverse,
                                 &Pen::conceal};
constexpr int FLAG_CODES[] = {1, 4, 5, 7, 8};

struct Cell {
    Pen pen;
    uint8_t ch = ' ';
    bool known = false;   // false: what the terminal shows here is not known
    bool erased = false;  // blanked by an erase or a scroll, not written
};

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

struct Picture {
    std::array<Cell, COLUMNS * ROWS> cells{};
    int column = 0;  // 1 to 80, 0 unknown
    int row = 0;     // 1 to 25, 0 unknown
    Pen pen;
    bool any_known = false;
    // Rows changed since the terminal was last brought up to date: the
    // only ones that can differ from it.
    std::array<bool, ROWS + 1> changed{};

    void mark_all_changed() { changed.fill(true); }

    Cell& at(int c, int r) { return cells[static_cast<size_t>((r - 1) * COLUMNS + (c - 1))]; }
    const Cell& at(int c, int r) const {
        return cells[static_cast<size_t>((r - 1) * COLUMNS + (c - 1))];
    }
    bool cursor_known() const { return column != 0 && row != 0; }
    void forget_cursor() { column = row = 0; }
    void forget_content() {
        if (!any_known) return;
        for (Cell& c : cells) c.known = false;
        any_known = false;
        mark_all_changed();
    }
    void forget_row(int r) {
        for (int c = 1; c <= COLUMNS; ++c) at(c, r).known = false;
        changed[static_cast<size_t>(r)] = true;
    }
    void write(int c, int r, uint8_t ch, const Pen& p) {
        at(c, r) = Cell{p, ch, true, false};
        any_known = true;
        changed[static_cast<size_t>(r)] = true;
    }
    void erase(int from, int r, const Pen& p) {
        for (int c = from; c <= COLUMNS; ++c) at(c, r) = Cell{p, ' ', true, true};
        any_known = true;
        changed[static_cast<size_t>(r)] = true;
    }
    void erase_all(const Pen& p) {
        for (int r = 1; r <= ROWS; ++r) erase(1, r, p);
    }
    void scroll(const Pen& fill) {
        std::copy(cells.begin() + COLUMNS, cells.end(), cells.begin());
        erase(1, ROWS, fill);
        mark_all_changed();
    }
    bool fully_known() const {
        return std::all_of(cells.begin(), cells.end(), [](const Cell& c) { return c.known; });
    }
};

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
    for (const auto flag : FLAGS) reset = reset || (to.*flag == 0 && from.*flag != 0);
    const Pen base = reset ? Pen{} : from;
    std::string codes;
    const auto add = [&codes](int code) {
        if (!codes.empty()) codes += ';';
        codes += std::to_string(code);
    };
    if (reset) add(0);
    for (size_t i = 0; i < std::size(FLAGS); ++i) {
        const auto flag = FLAGS[i];
        if (to.*flag == base.*flag) continue;
        if (to.*flag != 1) return std::nullopt;
        add(FLAG_CODES[i]);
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
        : k_(known), d_(desired), place_cursor_(place_cursor) {}

    std::string bytes;
    // A cell could not be painted: its colours can no longer be made (an
    // unknown value the terminal has left). Only a repaint of cells that
    // have not changed since the terminal was last up to date can meet it.
    bool failed = false;

    bool row_differs(int r) const { return next_difference(r, 1) <= COLUMNS; }

    // The line feeds that scrolled the desired picture, sent from row 25,
    // each with a pen whose erase matches the row it brought in.
    // (fills nullptr: the rows come in in the pen in force.)
    void scroll_in(const Pen* fills, int count) {
        move_to(1, ROWS);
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
        for (int shift = 1; shift < ROWS; ++shift) {
            int rows = 0;
            for (int r = 1; r + shift <= ROWS; ++r) {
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
        const Cell& corner = d_.at(COLUMNS, ROWS);
        move_to(1, 1);
        if (corner.known && blank(corner)) {
            if (const auto pen = blank_pen(corner, true)) set_pen(*pen);
        }
        bytes += "\x1b[2J";
        k_.erase_all(k_.pen);
    }

    // Rows the editor changed; after a clear, every row.
    void paint_rows(bool every_row) {
        for (int r = 1; r <= ROWS; ++r) {
            if (every_row || d_.changed[static_cast<size_t>(r)]) paint_row(r);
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
        for (int c = 1; c <= COLUMNS; ++c) {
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
        while (c <= COLUMNS && !differs(c, r)) ++c;
        return c;
    }

    // The leftmost column from which one erase to the end of the row gives
    // the desired row; COLUMNS + 1 when none does.
    int tail_start(int r) const {
        const Cell& last = d_.at(COLUMNS, r);
        if (!last.known || !blank(last)) return COLUMNS + 1;
        const bool plain = plain_blank(last);
        if (!plain && !last.erased) return COLUMNS + 1;
        int c = COLUMNS;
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
    bool allowed(const Pen& p) const {
        for (const auto field : FIELDS) {
            if (is_unknown(d_.pen.*field) && p.*field != d_.pen.*field) return false;
        }
        return true;
    }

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
            if (c >= COLUMNS) return false;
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
            Cell& cell = k_.at(x, p.rewrite_row);
            if (blank(cell)) cell = Cell{k_.pen, ' ', true, false};
        }
        k_.column = c;
        k_.row = r;
    }

    size_t final_move_from(int c, int r) const {
        if (!place_cursor_ || !d_.cursor_known()) return 0;
        return best_path(c, r, d_.column, d_.row).bytes.size();
    }

    bool write_cell(int c, int r) {
        if (c == COLUMNS && r == ROWS) return false;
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
        if (c == COLUMNS) {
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
        const Cell& last = d_.at(COLUMNS, r);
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
        for (int x = next_difference(r, c); x <= COLUMNS; x = next_difference(r, x + 1)) {
            if (x == COLUMNS && r == ROWS) return SIZE_MAX;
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
        return cost + (column <= COLUMNS ? final_move_from(column, r) : position(1, 1).size());
    }

    size_t differences_from(int r, int c) const {
        size_t n = 0;
        for (; c <= COLUMNS; ++c) n += differs(c, r) ? 1 : 0;
        return n;
    }

    void paint_row(int r) {
        const int tail = tail_start(r);
        for (int c = next_difference(r, 1); c <= COLUMNS; c = next_difference(r, c + 1)) {
            if (c >= tail) {
                const ErasePlan plan = plan_erase(r, tail, c);
                if (plan.cost != SIZE_MAX &&
                    (plan.cost <= differences_from(r, c) || plan.cost <= write_rest_cost(r, c))) {
                    if (!erase_at(plan.at, r, d_.at(COLUMNS, r))) failed = true;
                    return;
                }
            }
            if (!write_cell(c, r) && !erase_at(c, r, d_.at(c, r))) failed = true;
        }
    }

    Picture& k_;
    const Picture& d_;
    bool place_cursor_;
};

enum class Kind {
    print,
    carriage_return,
    line_feed,
    backspace,
    bell,
    form_feed,
    position,
    up,
    down,
    right,
    left,
    erase_line,
    erase_screen,
    attributes,
    unknown_attributes,
    other,
    lasting  // may change how the terminal takes later bytes: modes, margins, character sets
};

struct Op {
    Kind kind = Kind::other;
    std::string_view bytes;
    int a = 0;  // print: the byte; position: the row; a move: the count
    int b = 0;  // position: the column
    std::array<int, MOST_CODES> codes{};
    size_t code_count = 0;
};

Pen with_codes(Pen pen, const Op& op) {
    for (size_t i = 0; i < op.code_count; ++i) {
        const int code = op.codes[i];
        switch (code) {
            case 0:
                pen = Pen{};
                break;
            case 1:
                pen.bold = 1;
                break;
            case 4:
                pen.underline = 1;
                break;
            case 5:
                pen.blink = 1;
                break;
            case 7:
                pen.reverse = 1;
                break;
            case 8:
                pen.conceal = 1;
                break;
            default:
                if (code >= 30 && code <= 37) pen.fg = code - 30;
                if (code >= 40 && code <= 47) pen.bg = code - 40;
                break;
        }
    }
    return pen;
}

bool known_code(int code) {
    return code == 0 || code == 1 || code == 4 || code == 5 || code == 7 || code == 8 ||
           (code >= 30 && code <= 37) || (code >= 40 && code <= 47);
}

// What an unmodelled or uncertain byte does to a picture, the same for the
// terminal's and the desired one: the bytes were sent as they came.
void apply_as_sent(Picture& p, const Op& op, const Pen& fresh) {
    switch (op.kind) {
        case Kind::print:
            if (p.cursor_known()) {
                p.write(p.column, p.row, static_cast<uint8_t>(op.a), p.pen);
                if (p.column < COLUMNS) {
                    ++p.column;
                } else {
                    if (p.row == ROWS) p.forget_content();
                    p.forget_cursor();
                }
            } else {
                // Anywhere on a row, and a wrap may take it to the next.
                p.forget_content();
                p.forget_cursor();
            }
            break;
        case Kind::carriage_return:
            p.column = 1;
            break;
        case Kind::line_feed:
            if (p.row == 0) {
                p.forget_content();
            } else if (p.row < ROWS) {
                ++p.row;
            } else {
                p.scroll(p.pen);
            }
            if (p.column != 1) p.column = 0;
            break;
        case Kind::backspace:
            p.column = p.column > 1 ? p.column - 1 : 0;
            break;
        case Kind::position:
            p.forget_cursor();
            break;
        case Kind::up:
            p.row = op.a == 0 || p.row == 0 ? 0 : std::max(1, p.row - op.a);
            break;
        case Kind::down:
            p.row = op.a == 0 || p.row == 0 ? 0 : std::min(ROWS, p.row + op.a);
            break;
        case Kind::right:
            p.column = op.a == 0 || p.column == 0 ? 0 : std::min(COLUMNS, p.column + op.a);
            break;
        case Kind::left:
            p.column = op.a == 0 || p.column == 0 ? 0 : std::max(1, p.column - op.a);
            break;
        case Kind::erase_line:
            if (p.cursor_known()) {
                p.erase(p.column, p.row, p.pen);
            } else if (p.row != 0) {
                p.forget_row(p.row);
            } else {
                p.forget_content();
            }
            break;
        case Kind::erase_screen:
            p.erase_all(p.pen);
            if (p.column != 1 || p.row != 1) p.forget_cursor();
            break;
        case Kind::unknown_attributes:
            p.pen = fresh;
            break;
        case Kind::form_feed:
            p.forget_content();
            p.forget_cursor();
            break;
        case Kind::other:
        case Kind::lasting:
            p.forget_content();
            p.forget_cursor();
            p.pen = fresh;
            break;
        case Kind::bell:
        case Kind::attributes:
            break;
    }
}

}  // namespace

struct LeanStage::Model {
    Picture known;                  // what the caller's terminal shows
    Picture desired;                // what it would show with the editor's bytes as written
    int pending_scrolls = 0;        // line feeds at row 25 in desired, not yet sent
    std::array<Pen, ROWS> fills{};  // the pens of the latest of them, by count mod ROWS
    bool held_line_feed = false;    // a line feed away from column 1, CR may follow
    bool transparent = false;       // after a lasting change: nothing is modelled any more
    Value next_unknown = FIRST_UNKNOWN;

    enum class State { ground, escape, intermediate, csi };
    State state = State::ground;
    std::string sequence;
    std::string* out = nullptr;

    Model() {
        const Pen start = fresh_pen();  // whatever the terminal had before
        known.pen = start;
        desired.pen = start;
    }

    Pen fresh_pen() {
        Pen p;
        for (const auto field : FIELDS) p.*field = next_unknown++;
        if (next_unknown < FIRST_UNKNOWN) next_unknown = FIRST_UNKNOWN;  // after 2^31 of them
        return p;
    }

    // Paints desired onto the terminal; with place_cursor the cursor too.
    void update(bool place_cursor) {
        int differing = 0;
        {
            Painter probe(known, desired, false);
            for (int r = 1; r <= ROWS; ++r) {
                if (desired.changed[static_cast<size_t>(r)])
                    differing += probe.row_differs(r) ? 1 : 0;
            }
        }
        if (pending_scrolls == 0 && differing == 0) {
            if (place_cursor) {
                Painter p(known, desired, true);
                p.place_cursor();
                *out += p.bytes;
            }
            desired.changed.fill(false);
            return;
        }
        const bool complete = (pending_scrolls > 0 || differing >= 4) && desired.fully_known();
        const int scrolls = std::min(pending_scrolls, ROWS);
        std::array<Pen, ROWS> scroll_fills{};
        for (int i = 0; i < scrolls; ++i) {
            scroll_fills[static_cast<size_t>(i)] =
                fills[static_cast<size_t>((pending_scrolls - scrolls + i) % ROWS)];
        }
        // The ways to get there: scroll as the editor did, or (with nothing
        // unknown left on the desired screen) repaint without scrolling,
        // clear and repaint, or scroll where the editor repainted rows that
        // moved up.
        enum Way { SCROLL, REPAINT, CLEAR, SHIFT };
        Way ways[4];
        int count = 0;
        if (pending_scrolls > 0) ways[count++] = SCROLL;
        if (pending_scrolls == 0 || complete) ways[count++] = REPAINT;
        if (complete && (differing >= 8 || pending_scrolls >= 8)) ways[count++] = CLEAR;
        int shift = 0;
        if (complete && differing >= 4) {
            shift = Painter(known, desired, false).best_shift();
            if (shift > 0 && shift != pending_scrolls) ways[count++] = SHIFT;
        }
        const auto paint = [&](Picture& target, Way way) {
            Painter p(target, desired, place_cursor);
            if (way == SCROLL) p.scroll_in(scroll_fills.data(), scrolls);
            if (way == SHIFT) p.scroll_in(nullptr, shift);
            if (way == CLEAR) p.clear();
            p.paint_rows(way == CLEAR || way == SHIFT);
            if (place_cursor) p.place_cursor();
            return std::make_pair(std::move(p.bytes), !p.failed);
        };
        pending_scrolls = 0;
        if (count == 1) {
            // Cells to paint changed since the last update: their colours
            // can always be made.
            *out += paint(known, ways[0]).first;
            desired.changed.fill(false);
            return;
        }
        Picture best;
        std::string best_bytes;
        for (int i = 0; i < count; ++i) {
            Picture trial = known;
            auto [bytes, painted] = paint(trial, ways[i]);
            // The first way always serves; another only when it painted every cell.
            if (i == 0 || (painted && bytes.size() < best_bytes.size())) {
                best = trial;
                best_bytes = std::move(bytes);
            }
        }
        known = best;
        *out += best_bytes;
        desired.changed.fill(false);
    }

    // The terminal is made to show the desired picture, with the cursor and
    // the pen in force, so that bytes can be sent as they came.
    void bring_up_to_date() {
        if (desired.cursor_known()) update(true);
        if (const auto s = attribute_bytes(known.pen, desired.pen)) {
            *out += *s;
            known.pen = desired.pen;
        }
    }

    void send_as_is(const Op& op) {
        bring_up_to_date();
        *out += op.bytes;
        const bool unknown_pen = op.kind == Kind::other || op.kind == Kind::unknown_attributes ||
                                 op.kind == Kind::lasting;
        const Pen fresh = unknown_pen ? fresh_pen() : Pen{};
        apply_as_sent(known, op, fresh);
        apply_as_sent(desired, op, fresh);
    }

    void line_feed_in_desired() {
        if (desired.row < ROWS) {
            ++desired.row;
            return;
        }
        desired.scroll(desired.pen);
        fills[static_cast<size_t>(pending_scrolls % ROWS)] = desired.pen;
        ++pending_scrolls;
    }

    void handle(const Op& op) {
        if (held_line_feed) {
            held_line_feed = false;
            if (op.kind == Kind::carriage_return) {
                line_feed_in_desired();
                desired.column = 1;
                return;
            }
            Op lf;
            lf.kind = Kind::line_feed;
            lf.bytes = "\n";
            send_as_is(lf);
        }
        Picture& d = desired;
        const bool placed = d.cursor_known();
        switch (op.kind) {
            case Kind::bell:
                *out += op.bytes;
                return;
            case Kind::print:
                if (!placed || d.column == COLUMNS) break;
                d.write(d.column, d.row, static_cast<uint8_t>(op.a), d.pen);
                ++d.column;
                return;
            case Kind::carriage_return:
                if (!placed) break;
                d.column = 1;
                return;
            case Kind::line_feed:
                if (!placed) break;
                if (d.column == 1) {
                    line_feed_in_desired();
                } else {
                    held_line_feed = true;
                }
                return;
            case Kind::backspace:
                if (!placed || d.column == 1) break;
                --d.column;
                return;
            case Kind::up:
            case Kind::down:
            case Kind::right:
            case Kind::left:
                if (!placed || op.a == 0) break;
                if (op.kind == Kind::up) d.row = std::max(1, d.row - op.a);
                if (op.kind == Kind::down) d.row = std::min(ROWS, d.row + op.a);
                if (op.kind == Kind::right) d.column = std::min(COLUMNS, d.column + op.a);
                if (op.kind == Kind::left) d.column = std::max(1, d.column - op.a);
                return;
            case Kind::position:
                if (op.a < 1 || op.a > ROWS || op.b < 1 || op.b > COLUMNS) break;
                d.row = op.a;
                d.column = op.b;
                return;
            case Kind::erase_line:
                if (!placed) break;
                d.erase(d.column, d.row, d.pen);
                return;
            case Kind::erase_screen:
                if (!placed || d.column != 1 || d.row != 1) break;
                d.erase_all(d.pen);
                return;
            case Kind::attributes: {
                const Pen next = with_codes(d.pen, op);
                for (const auto field : FIELDS) {
                    if (is_unknown(d.pen.*field) && next.*field != d.pen.*field) {
                        // Cells still to paint may need the unknown value.
                        if (placed) update(false);
                        break;
                    }
                }
                d.pen = next;
                return;
            }
            case Kind::lasting:
                // The picture cannot follow the terminal any more: from here
                // on every byte passes as it comes.
                send_as_is(op);
                transparent = true;
                return;
            case Kind::form_feed:
            case Kind::unknown_attributes:
            case Kind::other:
                break;
        }
        send_as_is(op);
    }

    void flush() {
        // Half a sequence at a key wait: some terminals take what came so
        // far as it stands.
        if (state != State::ground) broken_sequence();
        if (transparent) return;
        if (held_line_feed) {
            held_line_feed = false;
            Op lf;
            lf.kind = Kind::line_feed;
            lf.bytes = "\n";
            send_as_is(lf);
        }
        if (desired.cursor_known()) update(true);
    }

    // The parser.

    void control(uint8_t byte) {
        const char c = static_cast<char>(byte);
        Op op;
        op.bytes = std::string_view(&c, 1);
        switch (byte) {
            case '\r':
                op.kind = Kind::carriage_return;
                break;
            case '\n':
                op.kind = Kind::line_feed;
                break;
            case '\b':
                op.kind = Kind::backspace;
                break;
            case '\a':
                op.kind = Kind::bell;
                break;
            case '\f':
                op.kind = Kind::form_feed;
                break;
            case 0x0E:  // shift out and in: another character set
            case 0x0F:
                op.kind = Kind::lasting;
                break;
            default:  // tabs, NUL, DEL...
                op.kind = Kind::other;
                break;
        }
        handle(op);
    }

    // A sequence broken off by a control byte, another ESC or its length:
    // terminals go different ways from here, and some may keep a mode.
    void broken_sequence() {
        Op op;
        op.kind = Kind::lasting;
        op.bytes = sequence;
        state = State::ground;
        handle(op);
    }

    // A complete escape sequence the picture does not model.
    void unmodelled_sequence(Kind kind) {
        Op op;
        op.kind = kind;
        op.bytes = sequence;
        state = State::ground;
        handle(op);
    }

    // ESC [ parameters final, complete in sequence.
    void control_sequence() {
        Op op;
        op.bytes = sequence;
        state = State::ground;
        const char final_byte = sequence.back();
        const std::string_view body(sequence.data() + 2, sequence.size() - 3);
        int params[MOST_CODES];
        size_t count = 0;
        bool usable = true;
        int value = -1;  // -1: empty, the default
        for (const char ch : body) {
            if (ch >= '0' && ch <= '9') {
                value = std::min(9999, (value < 0 ? 0 : value) * 10 + (ch - '0'));
            } else if (ch == ';' && count + 1 < MOST_CODES) {
                params[count++] = value;
                value = -1;
            } else {
                usable = false;  // a private marker, an intermediate, too many
            }
        }
        params[count++] = value;
        const auto param = [&](size_t i, int fallback) {
            return i < count && params[i] >= 0 ? params[i] : fallback;
        };
        if (usable) {
            switch (final_byte) {
                case 'H':
                    if (count > 2) break;
                    op.kind = Kind::position;
                    op.a = param(0, 1);
                    op.b = param(1, 1);
                    if ((count > 0 && params[0] == 0) || (count > 1 && params[1] == 0)) op.a = 0;
                    break;
                case 'A':
                case 'B':
                case 'C':
                case 'D':
                    if (count > 1) break;
                    op.kind = final_byte == 'A'   ? Kind::up
                              : final_byte == 'B' ? Kind::down
                              : final_byte == 'C' ? Kind::right
                                                  : Kind::left;
                    op.a = param(0, 1);
                    break;
                case 'K':
                    if (count == 1 && param(0, 0) == 0) op.kind = Kind::erase_line;
                    break;
                case 'J':
                    if (count == 1 && params[0] == 2) op.kind = Kind::erase_screen;
                    break;
                case 'm':
                    op.kind = Kind::attributes;
                    for (size_t i = 0; i < count; ++i) {
                        const int code = param(i, 0);
                        if (!known_code(code)) op.kind = Kind::unknown_attributes;
                        op.codes[i] = code;
                    }
                    op.code_count = count;
                    break;
                default:
                    break;
            }
        }
        if (op.kind == Kind::other && lasting_control(body, final_byte)) op.kind = Kind::lasting;
        handle(op);
    }

    // Modes (insert, origin, wrap, newline...), margins, window changes and
    // whatever carries a private marker or an intermediate may change how
    // later bytes act; the rest moves, erases, reports or edits and is over.
    static bool lasting_control(std::string_view body, char final_byte) {
        if (body == "?25" && (final_byte == 'h' || final_byte == 'l'))
            return false;  // the cursor shown
        for (const char ch : body) {
            if (ch < '0' || ch > ';') return true;
        }
        return std::string_view("@ABCDEFGHIJKLMPSTXZ`abcdefgimnqsu").find(final_byte) ==
               std::string_view::npos;
    }

    void feed(uint8_t byte) {
        if (transparent) {
            *out += static_cast<char>(byte);
            return;
        }
        switch (state) {
            case State::ground:
                if (byte == ESC) {
                    sequence.assign(1, ESC);
                    state = State::escape;
                } else if (byte >= 0x20 && byte != 0x7F) {
                    Op op;
                    op.kind = Kind::print;
                    op.a = byte;
                    const char c = static_cast<char>(byte);
                    op.bytes = std::string_view(&c, 1);
                    handle(op);
                } else {
                    control(byte);
                }
                return;
            case State::escape:
            case State::intermediate:
            case State::csi:
                break;
        }
        if (byte == ESC) {  // a new sequence breaks off the one begun
            broken_sequence();
            feed(byte);
            return;
        }
        sequence += static_cast<char>(byte);
        if (byte < 0x20 || byte >= 0x7F || sequence.size() > LONGEST_SEQUENCE) {
            broken_sequence();  // terminals differ on what a control inside does
            return;
        }
        switch (state) {
            case State::escape:
                if (byte == '[') {
                    state = State::csi;
                } else if (byte <= 0x2F) {
                    state = State::intermediate;
                } else {
                    // Saving and restoring the cursor, a reset, index, keypad
                    // modes, the start of a string: forgotten after; anything
                    // else may last.
                    const bool passing =
                        std::string_view("78cDEMHNOZ=>\\P]X^_").find(static_cast<char>(byte)) !=
                        std::string_view::npos;
                    unmodelled_sequence(passing ? Kind::other : Kind::lasting);
                }
                return;
            case State::intermediate:
                // ESC ( 0 and the like: character sets, for good.
                if (byte > 0x2F) unmodelled_sequence(Kind::lasting);
                return;
            case State::csi:
                if (byte >= 0x40) control_sequence();
                return;
            case State::ground:
                return;
        }
    }
};

LeanStage::LeanStage() : model_(std::make_unique<Model>()) {}

LeanStage::~LeanStage() = default;

void LeanStage::send(std::string_view bytes, std::string& out) {
    model_->out = &out;
    for (const char c : bytes) model_->feed(static_cast<uint8_t>(c));
    model_->out = nullptr;
}

void LeanStage::flush(std::string& out) {
    model_->out = &out;
    model_->flush();
    model_->out = nullptr;
}

void LeanStage::receive(std::string_view bytes, std::string& keys, std::string& answer) {
    (void)answer;
    keys.append(bytes.data(), bytes.size());
}

}  // namespace vorlan::lean

// A picture of the caller's screen: what each cell holds, where the cursor
// is, the pen in force, the scrolling margins, and which cells changed
// since the last look.
//
// A cell is known or not (what a terminal shows there may not be known),
// written or erased (an erase leaves the cell in the pen in force), and
// records its character and its pen. The picture does not know bytes or
// terminals: the parser says what the editor's bytes ask, the stage applies
// that to its pictures, look.hpp says how two cells compare, and the
// painter decides what turns one picture into another. Its size is a value
// of the picture; columns and rows count from 1, and 0 stands for a
// position not known.
//
// The pen's attributes are the ones SGR sets: SGR 0 resets them all (the
// colours to the terminal's defaults too), and no other code turns one off.
// The pen in force when the call starts is nobody's to know, but it is the
// same for the editor's bytes and for the stage's: its attributes are the
// value START, equal only to itself. The call is taken to start with no
// underline, blink or reverse on, so a blank in the start pen shows its
// background alone, written or erased. An attribute value nobody knows at
// all (what an unmodelled code did) is a number from FIRST_UNKNOWN, equal
// only to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorlan::lean {

// One attribute of a pen: a colour (-1 the terminal's default, 0 to 7), a
// flag (0 or 1), START, or from FIRST_UNKNOWN a value nobody knows. One
// byte each keeps a cell small: pictures are copied and compared often.
using Value = int8_t;
inline constexpr Value DEFAULT_COLOUR = -1;
inline constexpr Value START = 8;
inline constexpr Value FIRST_UNKNOWN = 9;
inline constexpr Value LAST_UNKNOWN = INT8_MAX;

struct Pen {
    Value fg = DEFAULT_COLOUR;
    Value bg = DEFAULT_COLOUR;
    Value bold = 0;
    Value underline = 0;
    Value blink = 0;
    Value reverse = 0;
    Value conceal = 0;
    // As its bytes, in two loads: pens are compared for nearly every cell.
    bool operator==(const Pen& other) const { return std::memcmp(this, &other, sizeof(Pen)) == 0; }

    // The pen the call starts with.
    static Pen start() { return Pen{START, START, START, START, START, START, START}; }
};
static_assert(sizeof(Pen) == 7, "a pen is compared as its bytes");

// The flags, each with the SGR code that sets it.
struct Flag {
    Value Pen::*field;
    int code;
};
inline constexpr Flag FLAGS[] = {{&Pen::bold, 1},
                                 {&Pen::underline, 4},
                                 {&Pen::blink, 5},
                                 {&Pen::reverse, 7},
                                 {&Pen::conceal, 8}};

// A flag that may show: on, or a value nobody knows (the start's is off).
inline bool may_show(Value flag) {
    return flag != 0 && flag != START;
}

// SGR code is one the pen models: 0, a flag's, 30 to 37 and 40 to 47.
bool models_code(int code);

// The pen after SGR code, one it models.
Pen with_code(Pen pen, int code);

// Going from pen from to pen to gives up a value nobody knows (START
// included): it cannot be set again.
bool leaves_unknown(const Pen& from, const Pen& to);

// Hands out values nobody knows, each a new one, until they run out: the
// stage then forgets every cell that may hold one and starts them again.
class Unknowns {
  public:
    // A pen all of whose attributes are unknown.
    Pen fresh_pen();
    bool exhausted() const { return next_value_ > LAST_UNKNOWN; }
    void restart() { next_value_ = FIRST_UNKNOWN; }

  private:
    int next_value_ = FIRST_UNKNOWN;
};

struct Cell {
    Pen pen;
    uint8_t ch = ' ';
    bool known = false;   // false: what the terminal shows here is not known
    bool erased = false;  // blanked by an erase or a scroll, not written
};
static_assert(sizeof(Cell) == 10, "a cell is compared as its bytes");

// The cursor and the pen are plain fields; the cells and the margins
// change only through the functions below, which keep the changes.
class Picture {
  public:
    Picture(int columns, int rows);

    int column = 0;  // 1 to columns(), 0 unknown
    int row = 0;     // 1 to rows(), 0 unknown
    Pen pen;         // the pen in force

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Cell& at(int c, int r) const { return cells_[start_of(r) + static_cast<size_t>(c - 1)]; }
    // The cells of row r, column c at [c - 1]: for the loops along a row.
    const Cell* row_cells(int r) const { return &cells_[start_of(r)]; }
    bool fully_known() const { return unknown_cells_ == 0; }

    bool cursor_known() const { return column != 0 && row != 0; }
    void forget_cursor() { column = row = 0; }

    // The scrolling margins: a line feed at the bottom one scrolls the rows
    // from the top one to it. The whole screen unless a region was set.
    int top() const { return top_margin_; }
    int bottom() const { return bottom_margin_; }
    bool full_margins() const { return top_margin_ == 1 && bottom_margin_ == rows_; }
    void set_margins(int top, int bottom);

    // Every cell, or those of row r, no longer known.
    void forget_content();
    void forget_row(int r);

    // A known character in cell (c, r).
    void write(int c, int r, uint8_t ch, const Pen& p);
    // Erases row r from column from to its end, or the whole screen, in p.
    void erase(int from, int r, const Pen& p);
    void erase_all(const Pen& p);
    // Rows first to last move up (down) by n; the n rows that come in at
    // the bottom (the top) are erased in fill.
    void scroll_up(int first, int last, int n, const Pen& fill);
    void scroll_down(int first, int last, int n, const Pen& fill);

    // The columns of row r a cell of which may have changed since the last
    // clear_changes(): from changed_from(r) to changed_to(r), none when
    // changed_from(r) is 0.
    bool row_changed(int r) const { return changed_columns_[index(r)].from != 0; }
    int changed_from(int r) const { return changed_columns_[index(r)].from; }
    int changed_to(int r) const { return changed_columns_[index(r)].to; }
    // Every row changed lies from first_changed_row() to last_changed_row()
    // (none when the first is past the last): a key wait looks at those.
    int first_changed_row() const { return first_changed_; }
    int last_changed_row() const { return last_changed_; }
    void clear_changes();

  private:
    struct Span {  // from 0: none
        uint8_t from;
        uint8_t to;
    };
    static size_t index(int r) { return static_cast<size_t>(r - 1); }
    size_t start_of(int r) const { return static_cast<size_t>(stored_row_[index(r)]) * row_cells_; }
    Cell& cell(int c, int r) { return cells_[start_of(r) + static_cast<size_t>(c - 1)]; }
    void changed(int r, int from, int to);
    void mark_rows_changed(int first, int last);
    void set_cell(int c, int r, const Cell& value);
    void erase_stored_row(int r, const Pen& p);

    int columns_;
    int rows_;
    size_t row_cells_;  // the cells of a stored row: columns_
    int top_margin_;
    int bottom_margin_;
    std::vector<Cell> cells_;               // row by row as stored
    std::vector<uint16_t> stored_row_;      // the stored row each screen row shows, from the top
    std::vector<Span> changed_columns_;     // by screen row
    int first_changed_;                     // the first screen row changed (rows + 1: none)
    int last_changed_;                      // the last (0: none)
    std::vector<uint16_t> unknown_in_row_;  // unknown cells, by stored row
    // By stored row: from this column on every cell is erased in the pen
    // of erased_pen_ (columns + 1: none is known to be).
    std::vector<uint8_t> erased_from_;
    std::vector<Pen> erased_pen_;
    int unknown_cells_;
};

}  // namespace vorlan::lean

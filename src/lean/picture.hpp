// A picture of the caller's screen: what each cell holds, where the cursor
// is, the pen in force, and which rows changed since the last look.
//
// A cell is known or not (what a terminal shows there may not be known),
// written or erased (an erase leaves the cell in the pen in force), and
// records its character and its pen. The picture does not know bytes or
// terminals: the parser says what the editor's bytes ask, the stage applies
// that to its pictures, and the painter decides how two cells compare and
// what turns one picture into another. Its size is a value of the picture;
// columns and rows count from 1, and 0 stands for a position not known.
//
// The pen's attributes are the ones SGR sets: SGR 0 resets them all (the
// colours to the terminal's defaults too), and no other code turns one off.
// An attribute value nobody knows (what the terminal had before the program
// started, or what an unmodelled code did) is a number from FIRST_UNKNOWN,
// equal only to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlan::lean {

// One attribute of a pen: a colour (-1 the terminal's default, 0 to 7), a
// flag (0 or 1), or from FIRST_UNKNOWN a value nobody knows.
using Value = int32_t;
inline constexpr Value DEFAULT_COLOUR = -1;
inline constexpr Value FIRST_UNKNOWN = 256;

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

// SGR code is one the pen models: 0, a flag's, 30 to 37 and 40 to 47.
bool models_code(int code);

// The pen after SGR code, one it models.
Pen with_code(Pen pen, int code);

// Going from pen from to pen to gives up a value nobody knows: it cannot be
// set again.
bool leaves_unknown(const Pen& from, const Pen& to);

// Hands out values nobody knows, each a new one.
class Unknowns {
  public:
    // A pen all of whose attributes are unknown.
    Pen fresh_pen();

  private:
    Value next_ = FIRST_UNKNOWN;
};

struct Cell {
    Pen pen;
    uint8_t ch = ' ';
    bool known = false;   // false: what the terminal shows here is not known
    bool erased = false;  // blanked by an erase or a scroll, not written
};

// The cursor and the pen are plain fields; the cells change only through
// the functions below, which keep the changed rows.
class Picture {
  public:
    Picture(int columns, int rows);

    int column = 0;  // 1 to columns(), 0 unknown
    int row = 0;     // 1 to rows(), 0 unknown
    Pen pen;         // the pen in force

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Cell& at(int c, int r) const { return cells_[index(c, r)]; }
    bool fully_known() const;

    bool cursor_known() const { return column != 0 && row != 0; }
    void forget_cursor() { column = row = 0; }

    // Every cell, or those of row r, no longer known.
    void forget_content();
    void forget_row(int r);

    // A known character in cell (c, r).
    void write(int c, int r, uint8_t ch, const Pen& p);
    // Erases row r from column from to its end, or the whole screen, in p.
    void erase(int from, int r, const Pen& p);
    void erase_all(const Pen& p);
    // Every row one up; the bottom one comes in erased in fill.
    void scroll(const Pen& fill);

    // Rows a cell of which may have changed since the last clear_changes().
    bool row_changed(int r) const { return changed_[static_cast<size_t>(r - 1)]; }
    void clear_changes();

  private:
    size_t index(int c, int r) const { return static_cast<size_t>((r - 1) * columns_ + (c - 1)); }
    void mark_all_changed();

    int columns_;
    int rows_;
    std::vector<Cell> cells_;    // row by row from the top left
    std::vector<bool> changed_;  // by row, from the top
    bool any_known_ = false;     // false: no cell is known
};

}  // namespace vorlan::lean

// Every sequence the lean stage sends of its own, each beside what it
// costs. The painter weighs its ways by these costs, counted without
// building the bytes, so a cost that does not match its encoding makes it
// choose wrongly: here they are kept together, and the sequences' test
// holds each cost against its encoding over its range of parameters.
//
//   ESC [ n A, ESC [ n B, ESC [ n C, ESC [ n D   moves (n left out when 1)
//   ESC [ n L, ESC [ n M                          insert, delete lines (n left out when 1)
//   ESC [ row ; column H, ESC [ row H, ESC [ H    an absolute position
//   ESC [ K, ESC [ 2 J                            erase the rest of the row, clear
//   ESC M                                         reverse index: one row up
//   ESC [ codes m                                 SGR 0, 1, 4, 5, 7, 8, 30-37, 40-47
//   CR, LF, BS                                    moves, and LF at the bottom margin to scroll
//
// The characters of cells, written or written again to move, cost a byte
// each. Which of these a terminal has, and where the painter may send
// them, is the painter's business.
#pragma once

#include <string>
#include <string_view>

#include "lean/picture.hpp"

namespace vorlan::lean {

inline constexpr std::string_view ERASE_REST = "\x1b[K";
inline constexpr std::string_view CLEAR = "\x1b[2J";
inline constexpr std::string_view REVERSE_INDEX = "\x1bM";
inline constexpr char CARRIAGE_RETURN = '\r';
inline constexpr char LINE_FEED = '\n';
inline constexpr char BACKSPACE = '\b';

// The length of a fixed sequence, as the costs count.
constexpr int length_of(std::string_view sequence) {
    return static_cast<int>(sequence.size());
}

// The decimal digits of n, 0 to 9999 (the largest count or position the
// stage meets).
constexpr int digits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
}

// ESC [ n final: a move (A up, B down, C right, D left) or lines inserted
// (L) or deleted (M) at the cursor; n from 1, left out when 1.
constexpr int counted_cost(int n) {
    return n == 1 ? 3 : 3 + digits(n);
}
void put_counted(std::string& out, int n, char final_byte);

// ESC [ row ; column H, to column c of row r (both from 1): the column left
// out when 1, and the row too at the home position.
constexpr int position_cost(int c, int r) {
    if (c == 1) return r == 1 ? 3 : 3 + digits(r);
    return 4 + digits(r) + digits(c);
}
void put_position(std::string& out, int c, int r);

// The SGR sequence that turns the terminal's pen from pen from into pen
// to: SGR 0 first when an attribute must go off or a colour back to the
// default, then the codes of what differs. Costs 0 when both are the same,
// and -1 when it cannot be done (to holds a value nobody knows that from
// does not); put_pen_change() then appends nothing and returns false.
int pen_change_cost(const Pen& from, const Pen& to);
bool put_pen_change(std::string& out, const Pen& from, const Pen& to);

}  // namespace vorlan::lean

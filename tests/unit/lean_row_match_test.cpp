// Row matching on its own: which move of the rows the terminal shows
// (lines deleted or inserted at a row, or the whole screen scrolled up)
// brings the most of the desired rows into place, and the row keys that
// tell two rows' looks apart.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lean/row_match.hpp"

namespace vorlan::test {
namespace {

using lean::Pen;
using lean::Picture;
using lean::RowKey;
using lean::RowMove;

// A row as its text: its key a hash of the text, its weight the cells
// that are not blank; a row of blanks has none.
std::vector<RowKey> keys(const std::vector<std::string>& rows) {
    std::vector<RowKey> out;
    for (const std::string& text : rows) {
        int weight = 0;
        for (const char ch : text) weight += ch == ' ' ? 0 : 1;
        out.push_back(weight == 0 ? RowKey{} : RowKey{std::hash<std::string>{}(text), weight});
    }
    return out;
}

std::string describe(const RowMove& m) {
    return "{first " + std::to_string(m.first) + ", shift " + std::to_string(m.shift) + ", gain " +
           std::to_string(m.gain) + "}";
}

TEST(LeanRowMatch, BestMoves) {
    const struct {
        const char* name;
        std::vector<std::string> have;  // the rows the terminal shows
        std::vector<std::string> want;  // the desired rows
        RowMove lines;                  // the best lines deleted (shift > 0) or inserted
        RowMove scroll;                 // the best scroll of the whole screen
    } cases[] = {
        {"nothing moved", {"head", "aa", "bbb", "cccc"}, {"head", "aa", "bbb", "cccc"}, {}, {}},
        {"nothing to move on one row", {"a"}, {"b"}, {}, {}},
        // Deleting at row 2 brings three rows into place; a scroll brings
        // the same rows but moves the head that was in place.
        {"a line deleted",
         {"head", "aa", "bbb", "cccc", "ddddd"},
         {"head", "bbb", "cccc", "ddddd", ""},
         {2, 1, 12},
         {1, 1, 12 - 4}},
        {"a line inserted",
         {"head", "aa", "bbb", "cccc", ""},
         {"head", "new", "aa", "bbb", "cccc"},
         {2, -1, 9},
         {}},
        // The long row moves up into place, but y and z, in place already,
        // would have to be painted again.
        {"rows in place count against a move",
         {"x", "long row", "y", "z"},
         {"long row", "x", "y", "z"},
         {1, 1, 7 - 2},
         {1, 1, 7 - 2}},
        {"the screen scrolled by three",
         {"1a", "2bb", "3ccc", "4dddd", "5eeeee", "6ffffff"},
         {"4dddd", "5eeeee", "6ffffff", "x", "y", "z"},
         {1, 3, 18},
         {1, 3, 18}},
        // Rows of blanks bring nothing: the one row of text decides.
        {"blank rows weigh nothing", {"", "", "aa", ""}, {"", "aa", "", ""}, {2, 1, 2}, {1, 1, 2}},
        // Row 2 is painted again either way: of moves that gain as much,
        // the first found, the line deleted lowest down.
        {"equal gains", {"top", "aa", "bb", "cc", ""}, {"top", "zz", "cc", "", ""}, {3, 1, 2}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<RowKey> have = keys(c.have);
        const std::vector<RowKey> want = keys(c.want);
        const RowMove lines = lean::best_lines(have, want);
        const RowMove scroll = lean::best_scroll(have, want);
        EXPECT_EQ(describe(lines), describe(c.lines)) << c.name << ": lines";
        EXPECT_EQ(describe(scroll), describe(c.scroll)) << c.name << ": scroll";
    }
}

// Row keys on the pictures' cells: two rows get one key when every
// terminal shows them alike, and a row of blanks or with a cell nobody
// knows gets none.
TEST(LeanRowMatch, RowKeys) {
    using Draw = std::function<void(Picture&, int)>;
    const auto text = [](const std::string& s, Pen pen = {}, int column = 1) -> Draw {
        return [=](Picture& p, int r) {
            for (size_t i = 0; i < s.size(); ++i)
                p.write(column + static_cast<int>(i), r, static_cast<uint8_t>(s[i]), pen);
        };
    };
    const auto then_erase = [](Draw draw, int from, Pen pen = {}) -> Draw {
        return [=](Picture& p, int r) {
            draw(p, r);
            p.erase(from, r, pen);
        };
    };
    Pen cyan;
    cyan.fg = 6;
    Pen underline;
    underline.underline = 1;
    Pen blue;
    blue.bg = 4;
    const struct {
        const char* name;
        Draw first;
        Draw second;
        bool same;
        int weight;  // of the first
    } cases[] = {
        {"the same text", text("ab c     x"), text("ab c     x"), true, 4},
        {"another colour", text("ab c     x"), text("ab c     x", cyan), false, 4},
        {"another column", text("ab c      "), text(" ab c     "), false, 3},
        {"erased and written blanks look alike", then_erase(text("ab"), 3), text("ab        "),
         true, 2},
        {"not under underline", then_erase(text("ab"), 3, underline),
         [&](Picture& p, int r) {
             text("ab")(p, r);
             text("        ", underline, 3)(p, r);
         },
         false, 2},
        {"nor in another background", then_erase(text("ab"), 3, blue), then_erase(text("ab"), 3),
         false, 2},
        {"a row of blanks has none", then_erase(text(""), 1), text("ab        "), false, 0},
        {"a cell nobody knows makes none", text("abcdefghi"), text("abcdefghij"), false, 0},
    };
    for (const auto& c : cases) {
        Picture p(10, 2);
        c.first(p, 1);
        c.second(p, 2);
        const RowKey first = lean::row_key(p, 1);
        const RowKey second = lean::row_key(p, 2);
        EXPECT_EQ(first.weight > 0 && first.hash == second.hash && first.weight == second.weight,
                  c.same)
            << c.name;
        EXPECT_EQ(first.weight, c.weight) << c.name;
    }
}

}  // namespace
}  // namespace vorlan::test

// The cursor paths on their own: the cheapest way from one place to
// another on a screen whose cells are known, the bytes that send it, and,
// from every kind of place to every other, that the cost is the bytes
// sent and that libvterm's cursor lands where the path says with the
// screen as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lean/cursor_path.hpp"
#include "lean_compare.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

using lean::Pen;
using lean::Picture;

// A screen both sides know: rows 3 to 5 and 10 with text (row 4 in cyan,
// the rest in the default pen, which is in force), every other cell
// erased in the default pen.
struct Known {
    Picture picture{80, 25};
    std::string bytes = "\x1b[0m\x1b[2J";

    Known() {
        picture.erase_all(Pen{});
        Pen cyan;
        cyan.fg = 6;
        draw(1, 3, "Hello world", Pen{}, "");
        draw(1, 4, "cyan text", cyan, "\x1b[36m");
        draw(1, 5, "abc", Pen{}, "\x1b[0m");
        draw(1, 10, std::string(79, 'x'), Pen{}, "");
    }

    void draw(int c, int r, const std::string& text, const Pen& pen, const char* sgr) {
        for (size_t i = 0; i < text.size(); ++i)
            picture.write(c + static_cast<int>(i), r, static_cast<uint8_t>(text[i]), pen);
        bytes += "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H" + sgr + text;
    }

    // Scrolling margins from top to bottom on both sides (which homes the
    // cursor on some terminals).
    void set_margins(int top, int bottom) {
        picture.set_margins(top, bottom);
        bytes += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
    }
};

struct Place {
    int column;  // 0: not known
    int row;     // 0: not known
};

// The path from one place to another, and the bytes it sends.
std::string path(Known& known, Place from, Place to, bool reverse_index) {
    known.picture.column = from.column;
    known.picture.row = from.row;
    const lean::CursorPaths paths(known.picture, reverse_index);
    std::string out;
    lean::put_path(paths.best(from.column, from.row, to.column, to.row), to.column, to.row,
                   known.picture, out);
    return out;
}

TEST(LeanCursorPath, CheapestPaths) {
    const struct {
        const char* name;
        Place from;
        Place to;
        std::string bytes;
        bool reverse_index = false;  // the terminal is known to have ESC M
        int top = 0, bottom = 0;     // scrolling margins (0: the whole screen)
    } cases[] = {
        {"already there", {5, 3}, {5, 3}, ""},
        {"over a character in the pen in force", {1, 3}, {2, 3}, "H"},
        {"over two characters", {1, 3}, {3, 3}, "He"},
        {"over a character in another colour", {1, 4}, {2, 4}, "\x1b[C"},
        {"over erased blanks", {4, 5}, {6, 5}, "  "},
        {"far right", {1, 3}, {40, 3}, "\x1b[39C"},
        {"two left", {9, 3}, {7, 3}, "\b\b"},
        {"far left, by way of column 1", {40, 3}, {3, 3}, "\rHe"},
        {"to column 1", {40, 3}, {1, 3}, "\r"},
        {"down from column 1", {1, 3}, {1, 5}, "\n\n"},
        {"far down: absolute, no longer", {1, 3}, {1, 9}, "\x1b[9H"},
        {"down from another column", {5, 3}, {5, 5}, "\x1b[2B"},
        {"one up", {1, 5}, {1, 4}, "\x1b[A"},
        {"one up by reverse index", {1, 5}, {1, 4}, "\x1bM", true},
        {"two up: as short by ESC [ 2 A", {5, 5}, {5, 3}, "\x1b[2A", true},
        {"from a column nobody knows", {0, 3}, {1, 4}, "\r\n"},
        {"from a place nobody knows", {0, 0}, {5, 3}, "\x1b[3;5H"},
        {"home", {0, 0}, {1, 1}, "\x1b[H"},
        {"inside margins, another row", {1, 3}, {1, 4}, "\x1b[4H", false, 2, 20},
        {"inside margins, the same row", {9, 3}, {7, 3}, "\b\b", false, 2, 20},
    };
    for (const auto& c : cases) {
        Known known;
        if (c.top != 0) known.set_margins(c.top, c.bottom);
        EXPECT_EQ(path(known, c.from, c.to, c.reverse_index), c.bytes) << c.name;
        EXPECT_EQ(known.picture.column, c.to.column) << c.name;
        EXPECT_EQ(known.picture.row, c.to.row) << c.name;
    }
}

// A blank written again to move over it is a written blank from then on.
TEST(LeanCursorPath, BlanksWrittenAgainAreRecorded) {
    Known known;
    ASSERT_TRUE(known.picture.at(5, 5).erased);
    EXPECT_EQ(path(known, {4, 5}, {6, 5}, false), "  ");
    EXPECT_FALSE(known.picture.at(4, 5).erased);
    EXPECT_FALSE(known.picture.at(5, 5).erased);
    EXPECT_TRUE(known.picture.at(6, 5).erased);
}

// From each kind of place to each other, on terminals with and without
// reverse index and scrolling margins, in newline mode (a line feed
// returns the carriage too) or not: the cost is the bytes sent, and
// libvterm's cursor lands there with the target row as it was.
TEST(LeanCursorPath, CostIsWhatIsSentAndTheCursorLandsThere) {
    const int columns[] = {0, 1, 2, 3, 5, 10, 11, 40, 79, 80};
    const int rows[] = {0, 1, 2, 3, 4, 5, 10, 12, 20, 25};
    std::vector<Place> places;
    for (const int r : rows) {
        for (const int c : columns) {
            if (r != 0 || c == 0) places.push_back({c, r});
        }
    }
    int failures = 0;
    for (const bool reverse_index : {false, true}) {
        for (const bool margins : {false, true}) {
            for (const bool newline_mode : {false, true}) {
                Known drawn;
                if (margins) drawn.set_margins(3, 20);
                Screen reference;
                reference.feed(drawn.bytes);
                Screen screen;
                screen.feed(newline_mode ? "\x1b[20h" + drawn.bytes : drawn.bytes);
                for (const Place& from : places) {
                    for (const Place& to : places) {
                        if (to.column == 0 || to.row == 0) continue;
                        Known known = drawn;
                        // Where the terminal's cursor is when the picture does not know.
                        const int row = from.row == 0 ? 12 : from.row;
                        const int column = from.column == 0 ? 37 : from.column;
                        screen.feed("\x1b[" + std::to_string(row) + ";" + std::to_string(column) +
                                    "H");
                        const lean::CursorPaths paths(known.picture, reverse_index);
                        known.picture.column = from.column;
                        known.picture.row = from.row;
                        const lean::Path p = paths.best(from.column, from.row, to.column, to.row);
                        std::string bytes;
                        lean::put_path(p, to.column, to.row, known.picture, bytes);
                        screen.feed(bytes);
                        std::string why;
                        if (p.cost != static_cast<int>(bytes.size())) {
                            why = "cost " + std::to_string(p.cost);
                        } else if (screen.cursor_column() != to.column ||
                                   screen.cursor_row() != to.row) {
                            why = "cursor at " + std::to_string(screen.cursor_column()) + "," +
                                  std::to_string(screen.cursor_row());
                        }
                        for (int c = 1; c <= 80 && why.empty(); ++c) {
                            if (!same_look(screen.cell(c, to.row), reference.cell(c, to.row)))
                                why = "cell " + std::to_string(c) + " changed";
                        }
                        if (!why.empty() && failures++ < 5) {
                            ADD_FAILURE()
                                << "from " << from.column << "," << from.row << " to " << to.column
                                << "," << to.row << (reverse_index ? ", reverse index" : "")
                                << (margins ? ", margins 3 to 20" : "")
                                << (newline_mode ? ", newline mode" : "") << ": sent "
                                << testing::PrintToString(bytes) << " (" << bytes.size()
                                << " bytes): " << why;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorlan::test

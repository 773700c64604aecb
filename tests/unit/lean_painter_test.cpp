// The painter's choices on their own, on small pictures: for a row, which
// cells it writes and where one erase to the end does better; for the
// whole picture, which way it takes (the editor's scroll, a repaint, a
// clear, a scroll of its own, lines deleted or inserted). Each case also
// renders with libvterm: the bytes turn the terminal's screen into the
// desired one.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lean/painter.hpp"
#include "lean_compare.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

using lean::Pen;
using lean::Picture;
using lean::Way;

constexpr int ROWS = 10;

struct Place {
    int column;
    int row;
};

Pen colour(lean::Value fg, lean::Value bg = lean::DEFAULT_COLOUR) {
    Pen p;
    p.fg = fg;
    p.bg = bg;
    return p;
}

// Row r of p shows text in pen from column 1, and is erased in the
// default pen after it.
void show_row(Picture& p, int r, const std::string& text, const Pen& pen = {}) {
    for (size_t i = 0; i < text.size(); ++i)
        p.write(static_cast<int>(i) + 1, r, static_cast<uint8_t>(text[i]), pen);
    p.erase(static_cast<int>(text.size()) + 1, r, Pen{});
}

// A screen of 80 x ROWS cells both sides know, in the default pen.
Picture screen_of(const std::vector<std::string>& rows, Place cursor) {
    Picture p(80, ROWS);
    p.erase_all(Pen{});
    for (size_t r = 0; r < rows.size(); ++r) show_row(p, static_cast<int>(r) + 1, rows[r]);
    p.column = cursor.column;
    p.row = cursor.row;
    p.clear_changes();
    return p;
}

// SGR 0 and the colours of pen.
std::string sgr(const Pen& pen) {
    std::string out = "\x1b[0";
    if (pen.fg >= 0) out += ";" + std::to_string(30 + pen.fg);
    if (pen.bg >= 0) out += ";" + std::to_string(40 + pen.bg);
    return out + "m";
}

// Bytes that draw every cell of p from a cleared screen, each in its pen
// (none of these cases erases in underline, blink or reverse, where
// terminals differ), and put the cursor where p has it, in p's pen.
std::string drawing(const Picture& p) {
    std::string out = "\x1b[0m\x1b[2J";
    for (int r = 1; r <= p.rows(); ++r) {
        for (int c = 1; c <= p.columns(); ++c) {
            const lean::Cell& cell = p.at(c, r);
            out += "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H" + sgr(cell.pen);
            out += cell.erased ? ' ' : static_cast<char>(cell.ch);
        }
    }
    return out + sgr(p.pen) + "\x1b[" + std::to_string(p.row) + ";" + std::to_string(p.column) +
           "H";
}

const char* name(Way way) {
    switch (way) {
        case Way::nothing:
            return "nothing";
        case Way::scroll:
            return "scroll";
        case Way::repaint:
            return "repaint";
        case Way::clear:
            return "clear";
        case Way::shift:
            return "shift";
        case Way::lines:
            return "lines";
    }
    return "?";
}

using Edit = std::function<void(Picture& desired, lean::Scrolls& scrolls)>;

// The editor draws these rows (its bytes write every cell; only those that
// differ count as changed) and leaves the cursor there.
Edit draws(const std::vector<std::string>& rows, Place cursor) {
    return [=](Picture& d, lean::Scrolls&) {
        for (size_t r = 0; r < rows.size(); ++r) show_row(d, static_cast<int>(r) + 1, rows[r]);
        d.column = cursor.column;
        d.row = cursor.row;
    };
}

// The editor scrolls by a line feed at the bottom row, then draws there.
Edit scrolls_in(const std::string& row, Place cursor) {
    return [=](Picture& d, lean::Scrolls& scrolls) {
        d.scroll_up(1, ROWS, 1, d.pen);
        scrolls.add(d.pen, ROWS);
        show_row(d, ROWS, row);
        d.column = cursor.column;
        d.row = cursor.row;
    };
}

const std::vector<std::string> WORDS = {"status", "alpha",   "bravo", "charlie", "delta",
                                        "echo",   "foxtrot", "golf",  "hotel",   "india"};

std::vector<std::string> numbered(int first) {
    std::vector<std::string> rows;
    for (int r = 0; r < ROWS; ++r) rows.push_back("row " + std::to_string(first + r));
    return rows;
}

TEST(LeanPainter, Choices) {
    std::vector<std::string> long_rows;
    for (int r = 1; r <= ROWS; ++r)
        long_rows.push_back("row " + std::to_string(r) + " " + std::string(54, 'x'));
    std::vector<std::string> deleted(WORDS.begin() + 2, WORDS.end());
    deleted.insert(deleted.begin(), "status");
    deleted.push_back("juliet");
    std::vector<std::string> inserted(WORDS.begin(), WORDS.end() - 1);
    inserted.insert(inserted.begin() + 1, "new");
    lean::Vocabulary named;
    named.line_sequences = true;
    lean::Vocabulary below;  // rows below the picture may come into sight
    below.bottom_scrolls = false;
    const struct {
        const char* name;
        std::vector<std::string> shown;  // what the terminal shows
        Place cursor;                    // and where its cursor is
        Edit edit;                       // what the editor changed
        lean::Vocabulary vocabulary;
        Way way;
        std::optional<std::string> bytes;  // when short enough to read
        Pen pen = {};                      // the terminal's pen in force
    } cases[] = {
        {"nothing changed: the cursor moves",
         {"", "abc"},
         {1, 1},
         draws({"", "abc"}, {4, 2}),
         {},
         Way::nothing,
         "\nabc"},
        {"a character typed",
         {"", "abc"},
         {4, 2},
         draws({"", "abcd"}, {5, 2}),
         {},
         Way::repaint,
         "d"},
        {"the end of a long row: one erase",
         {"", "abcdefghijkl"},
         {4, 2},
         draws({"", "abc"}, {4, 2}),
         {},
         Way::repaint,
         "\x1b[K"},
        {"the end of a short row: a blank written",
         {"", "abcd"},
         {4, 2},
         draws({"", "abc"}, {4, 2}),
         {},
         Way::repaint,
         " \b"},
        {"colours set where a cell needs them",
         {"", "ab"},
         {3, 2},
         [](Picture& d, lean::Scrolls&) {
             d.write(3, 2, 'c', colour(6));
             d.write(4, 2, 'd', Pen{});
             d.column = 5;
         },
         {},
         Way::repaint,
         "\x1b[36mc\x1b[0md"},
        {"a blank in another background: an erase in it",
         {"", "abc"},
         {4, 2},
         [](Picture& d, lean::Scrolls&) {
             d.pen = colour(lean::DEFAULT_COLOUR, 4);
             d.erase(4, 2, d.pen);
         },
         {},
         Way::repaint,
         "\x1b[44m\x1b[K"},
        {"the editor's scroll: one line feed",
         numbered(1),
         {1, ROWS},
         scrolls_in("row 11", {7, ROWS}),
         {},
         Way::scroll,
         "\nrow 11"},
        {"rows repainted one up: a scroll of its own",
         numbered(1),
         {1, 1},
         draws(numbered(2), {7, ROWS}),
         {},
         Way::shift,
         "\x1b[9B\nrow 11"},
        {"a line deleted, with line sequences",
         WORDS,
         {1, 2},
         draws(deleted, {1, 2}),
         named,
         Way::lines,
         "\x1b[M\x1b[8Bjuliet\x1b[2H"},
        {"a line inserted, with line sequences",
         WORDS,
         {1, 2},
         draws(inserted, {1, 2}),
         named,
         Way::lines,
         "\x1b[Lnew\r"},
        // The row that comes in is erased in the pen in force.
        {"a line inserted in another background",
         WORDS,
         {1, 2},
         draws(inserted, {1, 2}),
         named,
         Way::lines,
         "\x1b[0m\x1b[Lnew\r",
         colour(lean::DEFAULT_COLOUR, 4)},
        // Without line sequences the screen scrolls, and the status row is
        // painted again.
        {"a line deleted, without", WORDS, {1, 2}, draws(deleted, {1, 2}), {}, Way::shift, {}},
        {"a line deleted, rows below may show",
         WORDS,
         {1, 2},
         draws(deleted, {1, 2}),
         below,
         Way::repaint,
         {}},
        {"every row new and shorter: a clear",
         long_rows,
         {1, 1},
         draws({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, {1, 1}),
         {},
         Way::clear,
         "\x1b[2Ja\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\x1b[H"},
    };
    for (const auto& c : cases) {
        Picture known = screen_of(c.shown, c.cursor);
        known.pen = c.pen;
        Picture desired = known;
        lean::Scrolls scrolls;
        c.edit(desired, scrolls);
        Screen shown(Screen::Clears::bbs, ROWS);
        shown.feed(drawing(known));
        Screen wanted(Screen::Clears::bbs, ROWS);
        wanted.feed(drawing(desired));
        std::string out;
        lean::Trials trials;
        const Way way = lean::paint(known, desired, scrolls, c.vocabulary, true, out, trials);
        EXPECT_STREQ(name(way), name(c.way)) << c.name;
        if (c.bytes) {
            EXPECT_EQ(out, *c.bytes) << c.name;
        }
        shown.feed(out);
        EXPECT_EQ(difference(wanted, shown), "") << c.name;
    }
}

}  // namespace
}  // namespace vorlan::test

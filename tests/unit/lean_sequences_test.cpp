// The sequences lean sends, each against its cost and against what lean's
// own parser reads back from it: a cost that is not its encoding's length
// makes the painter choose wrongly, and these tests name the sequence and
// its parameters where the two part. Also where the parser's steps end,
// however the editor's bytes are cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lean/parser.hpp"
#include "lean/sequences.hpp"

namespace vorlan::test {
namespace {

using lean::Kind;
using lean::Pen;
using lean::Value;

// What the parser makes of bytes, step by step (each copied: a step is
// valid only until the next is taken).
struct Step {
    Kind kind;
    int row, column, count;
    std::vector<int> codes;
    bool operator==(const Step&) const = default;
};

// The bytes as one piece, or as two cut before bytes[split].
std::vector<Step> parse(const std::string& bytes, size_t split = std::string::npos) {
    lean::Parser parser;
    std::vector<Step> steps;
    const std::string_view whole(bytes);
    for (const std::string_view piece :
         {whole.substr(0, split), whole.substr(std::min(split, whole.size()))}) {
        size_t at = 0;
        while (const lean::Op* op = parser.next(piece, at)) {
            steps.push_back(
                {op->kind, op->row, op->column, op->count,
                 std::vector<int>(op->codes.begin(),
                                  op->codes.begin() + static_cast<long>(op->code_count))});
        }
    }
    if (parser.cut() != nullptr) steps.push_back({Kind::lasting, 0, 0, 0, {}});
    return steps;
}

std::string counted(int n, char final_byte) {
    std::string out;
    lean::put_counted(out, n, final_byte);
    return out;
}

std::string position(int c, int r) {
    std::string out;
    lean::put_position(out, c, r);
    return out;
}

std::string pen_change(const Pen& from, const Pen& to) {
    std::string out = "unchanged";
    if (!lean::put_pen_change(out, from, to)) return "cannot";
    return out.substr(9);
}

Pen pen(Value fg, Value bg, Value bold = 0, Value underline = 0, Value blink = 0,
        Value reverse = 0) {
    return Pen{fg, bg, bold, underline, blink, reverse, 0};
}

std::string describe(const Pen& p) {
    std::string s;
    for (const Value v : {p.fg, p.bg, p.bold, p.underline, p.blink, p.reverse, p.conceal})
        s += (s.empty() ? "{" : ",") + std::to_string(v);
    return s + "}";
}

constexpr Value UNKNOWN = lean::FIRST_UNKNOWN;

// Each case a sequence as lean builds it and the bytes it must be.
TEST(LeanSequences, Encodings) {
    const struct {
        const char* name;
        std::string built;
        std::string bytes;
    } cases[] = {
        {"one row up", counted(1, 'A'), "\x1b[A"},
        {"twelve columns right", counted(12, 'C'), "\x1b[12C"},
        {"a hundred lines deleted", counted(100, 'M'), "\x1b[100M"},
        {"home", position(1, 1), "\x1b[H"},
        {"column 1 of row 20", position(1, 20), "\x1b[20H"},
        {"column 2 of row 1", position(2, 1), "\x1b[1;2H"},
        {"column 80 of row 25", position(80, 25), "\x1b[25;80H"},
        {"the same pen", pen_change(pen(6, -1), pen(6, -1)), ""},
        {"a colour on the default", pen_change(Pen{}, pen(6, -1)), "\x1b[36m"},
        {"flags and colours added", pen_change(Pen{}, pen(3, 4, 1, 0, 0, 1)), "\x1b[1;7;33;44m"},
        {"a flag off resets", pen_change(pen(6, -1, 1), pen(6, -1)), "\x1b[0;36m"},
        {"back to the default colour", pen_change(pen(6, 4), pen(6, -1)), "\x1b[0;36m"},
        {"from the start pen", pen_change(Pen::start(), Pen{}), "\x1b[0m"},
        {"to the start pen", pen_change(Pen{}, Pen::start()), "cannot"},
        {"keeping the start colours",
         pen_change(Pen::start(),
                    [] {
                        Pen p = Pen::start();
                        p.fg = 2;
                        return p;
                    }()),
         "\x1b[32m"},
        {"an unknown value kept through a reset", pen_change(pen(UNKNOWN, -1, 1), pen(UNKNOWN, -1)),
         "cannot"},
        {"an unknown colour replaced", pen_change(pen(UNKNOWN, UNKNOWN), pen(1, UNKNOWN)),
         "\x1b[31m"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.bytes) << c.name;
}

// ESC [ n A, B, C, D, L and M for every count the stage meets: the cost is
// the length, and the parser reads the count back.
TEST(LeanSequences, CountedCostIsItsLength) {
    const struct {
        char final_byte;
        Kind kind;
    } sequences[] = {{'A', Kind::up},   {'B', Kind::down},         {'C', Kind::right},
                     {'D', Kind::left}, {'L', Kind::insert_lines}, {'M', Kind::delete_lines}};
    for (const auto& s : sequences) {
        for (int n = 1; n <= 9999; ++n) {
            const std::string bytes = counted(n, s.final_byte);
            const std::vector<Step> steps = parse(bytes);
            const bool read_back =
                steps.size() == 1 && steps[0].kind == s.kind && steps[0].count == n;
            if (lean::counted_cost(n) != static_cast<int>(bytes.size()) || !read_back) {
                ADD_FAILURE() << "ESC [ " << n << " " << s.final_byte << ": cost "
                              << lean::counted_cost(n) << ", sent " << testing::PrintToString(bytes)
                              << " (" << bytes.size() << " bytes)"
                              << (read_back ? "" : ", not read back as sent");
                break;
            }
        }
    }
}

// ESC [ row ; column H over a screen of 255 columns and rows, and at the
// largest position: the cost is the length, and the parser reads the
// position back.
TEST(LeanSequences, PositionCostIsItsLength) {
    std::vector<std::pair<int, int>> places;
    for (int r = 1; r <= 255; ++r) {
        for (int c = 1; c <= 255; ++c) places.emplace_back(c, r);
    }
    places.insert(places.end(), {{9999, 9999}, {1, 9999}, {9999, 1}});
    for (const auto& [c, r] : places) {
        const std::string bytes = position(c, r);
        const std::vector<Step> steps = parse(bytes);
        const bool read_back = steps.size() == 1 && steps[0].kind == Kind::position &&
                               steps[0].row == r && steps[0].column == c;
        if (lean::position_cost(c, r) != static_cast<int>(bytes.size()) || !read_back) {
            ADD_FAILURE() << "position column " << c << " row " << r << ": cost "
                          << lean::position_cost(c, r) << ", sent " << testing::PrintToString(bytes)
                          << " (" << bytes.size() << " bytes)"
                          << (read_back ? "" : ", not read back as sent");
            break;
        }
    }
}

// Pen changes between pens of every kind of value: the cost is the
// length, the codes read back turn the first pen into the second, and
// what cannot be done (a value nobody knows that the pen does not hold
// already) costs -1 and sends nothing.
TEST(LeanSequences, PenChangeCostIsItsLength) {
    // Pens made from the default pen, the start pen and a pen nobody knows,
    // each attribute kept or set to a known value at random: pens of one
    // family share their unknown values.
    std::mt19937 random(21);
    std::vector<Pen> pens;
    for (const Pen& family : {Pen{}, Pen::start(),
                              Pen{UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN}}) {
        pens.push_back(family);
        for (int i = 0; i < 100; ++i) {
            Pen p = family;
            for (Value* colour : {&p.fg, &p.bg}) {
                if (random() % 2 == 0) *colour = static_cast<Value>(int(random() % 9) - 1);
            }
            for (Value* flag : {&p.bold, &p.underline, &p.blink, &p.reverse, &p.conceal}) {
                if (random() % 2 == 0) *flag = static_cast<Value>(random() % 2);
            }
            pens.push_back(p);
        }
    }
    int failures = 0;
    int changes = 0;
    for (const Pen& from : pens) {
        for (const Pen& to : pens) {
            std::string bytes;
            const bool sent = lean::put_pen_change(bytes, from, to);
            const int cost = lean::pen_change_cost(from, to);
            Pen reached = from;
            bool only_sgr = true;
            for (const Step& step : parse(bytes)) {
                only_sgr = only_sgr && step.kind == Kind::attributes;
                for (const int code : step.codes) reached = lean::with_code(reached, code);
            }
            const bool reaches = only_sgr && reached == to;
            changes += sent && !bytes.empty() ? 1 : 0;
            const bool right = sent ? cost == static_cast<int>(bytes.size()) && reaches
                                    : cost == -1 && bytes.empty();
            if (!right && failures++ < 3) {
                ADD_FAILURE() << "pen change " << describe(from) << " to " << describe(to)
                              << ": cost " << cost << ", sent " << testing::PrintToString(bytes)
                              << " (" << bytes.size() << " bytes)"
                              << (sent && !reaches ? ", which does not reach it" : "");
            }
        }
    }
    EXPECT_GT(changes, 25000) << "too few of the pairs can be changed to weigh the costs";
}

// Where the parser's steps end, whatever two pieces the bytes come in: a
// sequence that an ESC breaks off ends before it (the ESC begins the next
// step), a control byte inside one ends it, and one cut between two pieces
// goes on where it stopped.
TEST(LeanParser, StepsEndWhereTheirBytesDo) {
    const Step print{Kind::print, 0, 0, 0, {}};
    const Step lasting{Kind::lasting, 0, 0, 0, {}};
    const struct {
        std::string bytes;
        std::vector<Step> steps;
    } cases[] = {
        {"a\x1b[12;34Hb", {print, {Kind::position, 12, 34, 0, {}}, print}},
        {"\x1b[1\x1b[3C", {lasting, {Kind::right, 0, 0, 3, {}}}},
        {"\x1b[1;33;44mz\r\n",
         {{Kind::attributes, 0, 0, 0, {1, 33, 44}},
          print,
          {Kind::carriage_return, 0, 0, 0, {}},
          {Kind::line_feed, 0, 0, 0, {}}}},
        {"\x1b[3\am", {lasting, print}},
        {"\x1b(0q\x1bM", {lasting, print, {Kind::reverse_index, 0, 0, 0, {}}}},
        {"\x1b[?1h\x1b[2J", {{Kind::inert, 0, 0, 0, {}}, {Kind::erase_screen, 0, 0, 0, {}}}},
        // Too long to be one: the 65th byte ends it, the rest is text.
        {"\x1b[" + std::string(63, '1') + "23", {lasting, print, print}},
        {"\x1b[5", {lasting}},
    };
    // What a step holds beyond its kind is kept for the kinds it belongs to.
    const auto meant = [](std::vector<Step> steps) {
        for (Step& s : steps) {
            if (s.kind != Kind::position) s.row = s.column = 0;
            if (s.kind != Kind::right) s.count = 0;
            if (s.kind != Kind::attributes) s.codes.clear();
        }
        return steps;
    };
    for (const auto& c : cases) {
        for (size_t split = 0; split <= c.bytes.size(); ++split) {
            if (meant(parse(c.bytes, split)) == c.steps) continue;
            ADD_FAILURE() << testing::PrintToString(c.bytes) << " cut before byte " << split;
            break;
        }
    }
}

// The fixed sequences are what the painter takes them for.
TEST(LeanSequences, FixedSequencesReadBack) {
    const struct {
        std::string_view bytes;
        Kind kind;
    } cases[] = {{lean::ERASE_REST, Kind::erase_line},
                 {lean::CLEAR, Kind::erase_screen},
                 {lean::REVERSE_INDEX, Kind::reverse_index},
                 {std::string_view(&lean::CARRIAGE_RETURN, 1), Kind::carriage_return},
                 {std::string_view(&lean::LINE_FEED, 1), Kind::line_feed},
                 {std::string_view(&lean::BACKSPACE, 1), Kind::backspace}};
    for (const auto& c : cases) {
        const std::vector<Step> steps = parse(std::string(c.bytes));
        EXPECT_TRUE(steps.size() == 1 && steps[0].kind == c.kind)
            << testing::PrintToString(c.bytes);
    }
}

}  // namespace
}  // namespace vorlan::test

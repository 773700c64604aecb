// The utf8 stage: code page 437 out as UTF-8, one screen column per byte as a
// UTF-8 terminal shows it (libvterm in UTF-8 mode), and typed UTF-8 in as the
// one code page 437 byte or nothing.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "bytes/cp437.hpp"
#include "bytes/utf8_stage.hpp"

namespace vorlan::bytes {
namespace {

// A list avoids a trap of hex escapes: in a literal, a b right after \xDB would be read as one
// more hex digit.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// A caller's UTF-8 terminal, 80 x 25.
class Utf8Terminal {
  public:
    // libvterm takes the rows first, then the columns.
    Utf8Terminal() : vt_(vterm_new(25, 80)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // The hard reset sets up the screen's cells; it has to come before the first feed or cell
        // read.
        vterm_screen_reset(screen_, 1);
    }
    // Frees the screen as well, which belongs to the VTerm. A copy of this class would free both
    // twice, so copying is deleted.
    ~Utf8Terminal() { vterm_free(vt_); }
    Utf8Terminal(const Utf8Terminal&) = delete;
    Utf8Terminal& operator=(const Utf8Terminal&) = delete;

    void feed(const std::string& s) { vterm_input_write(vt_, s.data(), s.size()); }
    uint32_t glyph(int column, int row) const {  // both from 1
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        // The first code point of the cell, enough here because no test uses combining characters.
        return cell.chars[0];
    }
    int width(int column, int row) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell.width;
    }
    int cursor_column() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        // libvterm counts from 0, the tests from 1 like the cursor sequences they send.
        return pos.col + 1;
    }

  private:
    VTerm* vt_;
    VTermScreen* screen_;
};

TEST(Utf8Stage, EveryUpperByteTakesOneColumnAsItsGlyph) {
    Utf8Stage stage;
    Utf8Terminal terminal;
    // Rows 2 and 3: 64 bytes each, then a marker that must land in column 65.
    for (int half = 0; half < 2; ++half) {
        // The first pass puts 80h to BFh on row 2, the second C0h to FFh on row 3.
        std::string line = "\x1b[" + std::to_string(2 + half) + ";1H";
        for (int b = 0x80 + 64 * half; b < 0xC0 + 64 * half; ++b) line += static_cast<char>(b);
        line += '|';
        std::string out;
        stage.send(line, out);
        terminal.feed(out);
        // 64 glyphs and the marker leave the cursor in column 66. A byte that was lost or took two
        // columns would shift it.
        EXPECT_EQ(terminal.cursor_column(), 66) << "row " << 2 + half;
        EXPECT_EQ(terminal.glyph(65, 2 + half), uint32_t{'|'});
        for (int i = 0; i < 64; ++i) {
            const auto b = static_cast<uint8_t>(0x80 + 64 * half + i);
            EXPECT_EQ(terminal.glyph(i + 1, 2 + half), cp437::to_unicode(b)) << std::hex << int{b};
            // Checked cell by cell, since a double-width glyph and a lost one could cancel out in
            // the cursor column.
            EXPECT_EQ(terminal.width(i + 1, 2 + half), 1) << std::hex << int{b};
        }
    }
}

TEST(Utf8Stage, RelativeMovesLandWhereTheEditorCounts) {
    // "a", e acute, full block, "b", two columns back, then "Z" over the block.
    Utf8Stage stage;
    Utf8Terminal terminal;
    std::string out;
    // The text starts in column 10 of row 5, so the block lands in 12, b in 13 and the cursor in
    // 14. Two back is 12, where Z replaces the block and leaves the cursor in 13.
    stage.send(bytes({'\x1b', '[', '5', ';', '1', '0', 'H', 'a', 0x82, 0xDB, 'b', 0x1B, '[', '2',
                      'D', 'Z'}),
               out);
    terminal.feed(out);
    EXPECT_EQ(terminal.glyph(10, 5), uint32_t{'a'});
    EXPECT_EQ(terminal.glyph(11, 5), 0xE9u);
    EXPECT_EQ(terminal.glyph(12, 5), uint32_t{'Z'});
    EXPECT_EQ(terminal.glyph(13, 5), uint32_t{'b'});
    EXPECT_EQ(terminal.cursor_column(), 13);
}

TEST(Utf8Stage, OutputBytes) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Bytes below 80h go out as they are, so 07h and 0Ch stay controls and do not become their
    // code page glyphs. Upper bytes become two or three: C9h is U+2554, sent as E2 95 94.
    const Case cases[] = {
        {"text, controls and ANSI pass",
         "\x1b[2J\x0c\x07"
         "ab\r\n\x1b[36m",
         "\x1b[2J\x0c\x07"
         "ab\r\n\x1b[36m"},
        {"quote mark FBh is a check mark", bytes({0xFB}), "\xE2\x88\x9A"},
        {"soft line end 8Dh", bytes({' ', 0x8D}), " \xC3\xAC"},
        {"box drawing", bytes({0xC9, 0xCD, 0xBB}), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
        {"FFh is a no-break space", bytes({0xFF}), "\xC2\xA0"},
        {"stand-in square FEh", bytes({0xFE}), "\xE2\x96\xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8Stage stage;
        std::string out;
        stage.send(c.in, out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(Utf8Stage, InputTable) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string keys;
    };
    // C3 A9 is U+00E9, which is 82h in code page 437. After C3 C3 A9 the second lead byte drops
    // the first and starts afresh. Overlong forms are refused, or C0 80 would type a NUL. U+263A
    // has a glyph at 01h, but passing that on would type a control key.
    const Case cases[] = {
        {"ASCII and controls pass", {"ab\r\x1b[A\x7f"}, "ab\r\x1b[A\x7f"},
        {"e acute", {"\xC3\xA9"}, bytes({0x82})},
        {"full block, three bytes", {"\xE2\x96\x88"}, bytes({0xDB})},
        {"sharp s", {"\xC3\x9F"}, bytes({0xE1})},
        {"split after the lead byte", {"x\xC3", "\xA9y"}, bytes({'x', 0x82, 'y'})},
        {"split in three reads", {"\xE2", "\x96", "\x88"}, bytes({0xDB})},
        {"euro sign is not in code page 437",
         {"a\xE2\x82\xAC"
          "b"},
         "ab"},
        {"emoji dropped", {"\xF0\x9F\x98\x80!"}, "!"},
        {"C1 control as UTF-8 dropped",
         {"\xC2\x9B"
          "2J"},
         "2J"},
        {"lead byte cut short by ASCII",
         {"\xC3"
          "A"},
         "A"},
        {"lead byte cut short by another lead", {"\xC3\xC3\xA9"}, bytes({0x82})},
        {"stray continuation byte", {"\xA9z"}, "z"},
        {"raw code page 437 byte is no UTF-8", {"\xDB\xFF"}, ""},
        {"overlong NUL", {"\xC0\x80"}, ""},
        {"overlong slash", {"\xE0\x80\xAF"}, ""},
        {"surrogate", {"\xED\xA0\x80"}, ""},
        {"beyond U+10FFFF", {"\xF4\x90\x80\x80"}, ""},
        {"glyph of a control byte is not a control", {"\xE2\x98\xBA"}, ""},  // smiley, CP437 01h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8Stage stage;
        std::string keys, answer;
        for (const std::string& r : c.reads) stage.receive(r, keys, answer);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(answer, "");
        // Refused sequences must leave nothing held either, just like completed ones.
        EXPECT_FALSE(stage.holding());
    }
}

TEST(Utf8Stage, HalfACharacterIsHeldThenDroppedOnRelease) {
    Utf8Stage stage;
    std::string keys, answer;
    // E2 96 are the first two bytes of the full block E2 96 88.
    stage.receive("a\xE2\x96", keys, answer);
    EXPECT_EQ(keys, "a");
    EXPECT_TRUE(stage.holding());
    stage.release(keys);
    EXPECT_FALSE(stage.holding());
    EXPECT_EQ(keys, "a");
    // The next character is read afresh; the lost continuation is no part of it.
    stage.receive(
        "\x88"
        "b",
        keys, answer);
    // keys still holds the a from before. Had release() kept the two bytes, 88 would have
    // completed the block and DBh would stand between a and b.
    EXPECT_EQ(keys, "ab");
}

// The round trip, for example 82h to C3 A9 and back, also shows that no two upper bytes share a
// character.
TEST(Utf8Stage, EveryUpperByteComesBackAsItself) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        Utf8Stage stage;
        std::string out, keys, answer;
        stage.send(std::string(1, static_cast<char>(b)), out);
        stage.receive(out, keys, answer);
        EXPECT_EQ(keys, std::string(1, static_cast<char>(b))) << std::hex << b;
    }
}

// A caller nobody told about is a code page 437 caller until a valid UTF-8
// sequence of two bytes or more comes: that character is the first of a
// UTF-8 caller's. Whatever does not complete such a sequence is the code
// page 437 bytes it was.
TEST(Utf8Stage, ACallerNobodyToldAboutIsLearntFromTheCallersBytes) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string keys;
        bool utf8;  // a UTF-8 caller afterwards
    };
    const Case cases[] = {
        {"code page 437 letters, box and soft-end byte pass",
         {bytes({0x8D, 0x82, 0xDB, 0xFF})},
         bytes({0x8D, 0x82, 0xDB, 0xFF}),
         false},
        {"ASCII and controls pass", {"ab\r\x1b[A\x7f"}, "ab\r\x1b[A\x7f", false},
        {"i grave in UTF-8", {"a\xC3\xAC"}, bytes({'a', 0x8D}), true},
        {"from then on a UTF-8 caller's",
         {"\xC3\xAC", bytes({0x8D, 0xC3, 'x'})},
         bytes({0x8D, 'x'}),
         true},
        {"split across reads", {"x\xE2", "\x96", "\x88"}, bytes({'x', 0xDB}), true},
        {"a character code page 437 lacks still tells", {"\xE2\x82\xAC!"}, "!", true},
        {"box then ASCII", {bytes({0xC3, 'A'})}, bytes({0xC3, 'A'}), false},
        {"box then box then a letter", {"\xC3\xC3\xA9"}, bytes({0xC3, 0x82}), true},
        {"an overlong form", {"\xE0\x80\xAF"}, "\xE0\x80\xAF", false},
        {"a surrogate", {"\xED\xA0\x80"}, "\xED\xA0\x80", false},
        {"C0 and C1 lead nothing", {"\xC0\x80\xC1\xBF"}, "\xC0\x80\xC1\xBF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8Stage stage(Utf8Stage::Caller::unknown);
        std::string keys, answer;
        for (const std::string& r : c.reads) stage.receive(r, keys, answer);
        EXPECT_EQ(keys, c.keys);
        EXPECT_FALSE(stage.holding());
        EXPECT_EQ(stage.caller_utf8(), c.utf8);
    }
}

// Held bytes of a caller who may be a code page 437 caller go on as they
// are when no more comes; a learnt UTF-8 caller's half character is dropped.
TEST(Utf8Stage, HeldBytesOfAnUnknownCallerGoOnWhenNothingMoreComes) {
    Utf8Stage stage(Utf8Stage::Caller::unknown);
    std::string keys, answer;
    stage.receive("a\xE2\x96", keys, answer);
    EXPECT_EQ(keys, "a");
    EXPECT_TRUE(stage.holding());
    stage.release(keys);
    EXPECT_EQ(keys, "a\xE2\x96");
    stage.receive("\xC3\xA9\xC3", keys, answer);
    EXPECT_TRUE(stage.holding());
    stage.release(keys);
    EXPECT_EQ(keys, "a\xE2\x96\x82");
}

// The output stays code page 437 until the caller is learnt, then turns to
// UTF-8 where the stage encodes; the screen is lost once, and only when
// bytes it now shows wrongly went out before.
TEST(Utf8Stage, OutputTurnsToUtf8WhenTheCallerIsLearnt) {
    struct Case {
        const char* name;
        bool encodes;
        std::string before;  // sent before the caller is learnt
        std::string after;   // what 82h goes out as then
        bool lost;
    };
    const Case cases[] = {
        {"encodes, upper bytes went out", true, bytes({'C', 'a', 'f', 0x82}), "\xC3\xA9", true},
        {"encodes, only ASCII went out", true, "plain", "\xC3\xA9", false},
        {"the host converts", false, bytes({'C', 'a', 'f', 0x82}), bytes({0x82}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8Stage stage(Utf8Stage::Caller::unknown, c.encodes);
        std::string out, keys, answer;
        stage.send(c.before, out);
        EXPECT_EQ(out, c.before);
        EXPECT_FALSE(stage.screen_lost());
        stage.receive("\xC3\xAC", keys, answer);
        out.clear();
        stage.send(bytes({0x82}), out);
        EXPECT_EQ(out, c.after);
        EXPECT_EQ(stage.screen_lost(), c.lost);
        EXPECT_FALSE(stage.screen_lost());  // told once
    }
}

}  // namespace
}  // namespace vorlan::bytes

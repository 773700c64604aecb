// The byte stream of screen output: the guarded goto_xy, the relative moves
// at the screen's edges, attributes, clearing, and where the bytes go.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace vorlan::test {
namespace {

// The terminal on the call's settings, before start-up clears the screen.
Start out(Mode mode = Mode::remote, bool show_local = false) {
    // The defaults give a remote call with nothing shown locally, so most tests below can read the
    // whole stream from the line.
    return Start::settings().mode(mode).show_local(show_local);
}

// The tracked position starts at 0,0, which is off the screen, and goto_xy tests that tracked
// position rather than its target. A goto before the first clear therefore sends nothing and
// leaves the position as it was; clear_screen sets it to 1,1 and so opens the guard.
TEST(ScreenOutput, GotoIsOffUntilTheScreenIsCleared) {
    Harness o(out());
    o.term.goto_xy(1, 2);
    EXPECT_EQ(o.take(), "");
    EXPECT_EQ(o.term.state.column, 0);
    EXPECT_EQ(o.term.state.row, 0);
    o.term.clear_screen();
    EXPECT_EQ(o.take(), "\f\x1b[2J");
    EXPECT_EQ(o.term.state.column, 1);
    EXPECT_EQ(o.term.state.row, 1);
    o.term.goto_xy(5, 10);
    o.term.goto_xy(80, 25);
    // The arguments are column then row, but the sequence carries the row first: goto_xy(5, 10)
    // goes out as ESC [10;5H. Column 80 and row 25 are still on the screen, so the second goto
    // leaves the guard open.
    EXPECT_EQ(o.take(), "\x1b[10;5H\x1b[25;80H");
}

TEST(ScreenOutput, GotoOffTheScreenIsSentThenBlocksUntilBroughtBack) {
    Harness o(out());
    o.term.clear_screen();
    o.take();
    o.term.goto_xy(81, 3);  // sent and stored: the test is on the old position
    EXPECT_EQ(o.take(), "\x1b[3;81H");
    EXPECT_EQ(o.term.state.column, 81);
    o.term.goto_xy(1, 1);
    EXPECT_EQ(o.take(), "");
    // Relative moves are not held back by the guard. This one takes the tracked column from 81 to
    // 80, and with that the next goto_xy is sent again.
    o.term.cursor_back(1);  // 80: on the screen again
    EXPECT_EQ(o.term.state.column, 80);
    o.term.goto_xy(1, 1);
    EXPECT_EQ(o.take(), "\x1b[1D\x1b[1;1H");

    // The row closes the guard in the same way: 26 is sent and stored, then the goto to 2,2 is
    // swallowed. clear_screen gets through regardless and resets the position to 1,1.
    o.term.goto_xy(1, 26);
    o.term.goto_xy(2, 2);
    EXPECT_EQ(o.take(), "\x1b[26;1H");
    o.term.clear_screen();
    o.term.goto_xy(2, 2);
    EXPECT_EQ(o.take(), "\f\x1b[2J\x1b[2;2H");
}

struct MoveCase {
    const char* name;
    int16_t column, row;  // tracked position before
    // A pointer to member lets one loop drive all four moves, which must therefore share this
    // signature.
    void (Terminal::*move)(int16_t);
    const char* bytes;
    int16_t column_after, row_after;
};

// The bytes go out even where the cursor cannot move, while the tracked value stops at 1 and at
// column 80 or row 25. From column 0 a move back stays at 0 instead of going negative.
TEST(ScreenOutput, RelativeMovesAreSentAlwaysAndTrackedWithinTheScreen) {
    const MoveCase cases[] = {
        {"up", 5, 10, &Terminal::cursor_up, "\x1b[1A", 5, 9},
        {"up at row 1", 5, 1, &Terminal::cursor_up, "\x1b[1A", 5, 1},
        {"down", 5, 10, &Terminal::cursor_down, "\x1b[1B", 5, 11},
        {"down at row 25", 5, 25, &Terminal::cursor_down, "\x1b[1B", 5, 25},
        {"forward", 79, 3, &Terminal::cursor_forward, "\x1b[1C", 80, 3},
        {"forward at column 80", 80, 3, &Terminal::cursor_forward, "\x1b[1C", 80, 3},
        {"back", 2, 3, &Terminal::cursor_back, "\x1b[1D", 1, 3},
        {"back at column 1", 1, 3, &Terminal::cursor_back, "\x1b[1D", 1, 3},
        {"back from off the screen", 0, 0, &Terminal::cursor_back, "\x1b[1D", 0, 0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness o(out());
        // Setting the position directly, without clear_screen, leaves the move's own bytes as the
        // only output to compare.
        o.term.state.column = c.column;
        o.term.state.row = c.row;
        (o.term.*c.move)(1);
        EXPECT_EQ(o.take(), c.bytes);
        EXPECT_EQ(o.term.state.column, c.column_after);
        EXPECT_EQ(o.term.state.row, c.row_after);
    }
}

// Numbers are written without padding: row 5, column 10 gives 5;10 and not 05;10.
TEST(ScreenOutput, NumbersHaveOneOrTwoDigits) {
    Harness o(out());
    o.term.clear_screen();
    o.take();
    o.term.goto_xy(10, 5);
    o.term.goto_xy(1, 25);
    o.term.cursor_up(5);
    EXPECT_EQ(o.take(), "\x1b[5;10H\x1b[25;1H\x1b[5A");
}

// Codes 30 to 37 and 40 to 47 are tracked as a colour from 0 to 7, the code less 30 or 40, so 36
// gives foreground 6 and 44 gives background 4. Codes 1, 4, 5, 7 and 8 each set one flag.
TEST(ScreenOutput, Attributes) {
    Harness o(out());
    o.term.set_attribute(36);
    o.term.set_attribute(44);
    o.term.set_attribute(1);
    o.term.set_attribute(4);
    o.term.set_attribute(5);
    o.term.set_attribute(7);
    o.term.set_attribute(8);
    EXPECT_EQ(o.take(), "\x1b[36m\x1b[44m\x1b[1m\x1b[4m\x1b[5m\x1b[7m\x1b[8m");
    // A reference, not a copy, so the checks after later calls read the current state.
    const TerminalState& s = o.term.state;
    EXPECT_EQ(s.foreground, 6);
    EXPECT_EQ(s.background, 4);
    EXPECT_EQ(s.bold + s.underline + s.blink + s.reverse + s.concealed, 5);

    o.term.set_attribute(0);  // attributes off, colours kept
    EXPECT_EQ(o.take(), "\x1b[0m");
    EXPECT_EQ(s.bold + s.underline + s.blink + s.reverse + s.concealed, 0);
    EXPECT_EQ(s.foreground, 6);
    EXPECT_EQ(s.background, 4);

    // 29, 38, 39 and 48 lie just outside the two colour ranges, and 2, 3, 6 and 9 fall between the
    // attribute codes. An ignored code must neither send bytes nor touch the colours; 30 and 47
    // below are the outer ends that still count.
    for (int16_t ignored : std::initializer_list<int16_t>{2, 3, 6, 9, 29, 38, 39, 48, -1, 100}) {
        SCOPED_TRACE(ignored);
        o.term.set_attribute(ignored);
        EXPECT_EQ(o.take(), "");
        EXPECT_EQ(s.foreground, 6);
        EXPECT_EQ(s.background, 4);
    }
    o.term.set_attribute(30);
    o.term.set_attribute(47);
    EXPECT_EQ(o.take(), "\x1b[30m\x1b[47m");
    EXPECT_EQ(s.foreground, 0);
    EXPECT_EQ(s.background, 7);
}

TEST(ScreenOutput, EraseAllRows) {
    Harness o(out());
    o.term.clear_screen();
    o.term.erase_all_rows();
    std::string expected = "\f\x1b[2J";
    // Each row is addressed at column 1 and erased to its end. Erasing does not move the cursor,
    // so the tracked position ends at the last row addressed, 25.
    for (int row = 1; row <= 25; ++row) expected += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
    EXPECT_EQ(o.take(), expected);
    EXPECT_EQ(o.term.state.column, 1);
    EXPECT_EQ(o.term.state.row, 25);
}

TEST(ScreenOutput, WhereTheBytesGo) {
    const std::string bytes = "a\n\r\a\x1b[K\xfe\x80";
    {
        SCOPED_TRACE("remote: the line only");
        Harness o(out(Mode::remote, false));
        o.term.put_string(bytes.c_str());
        EXPECT_EQ(o.line.output, bytes);
        EXPECT_EQ(o.console.output, "");
    }
    {
        SCOPED_TRACE("remote with S: each byte to the line, then to the local screen");
        Harness h(out(Mode::remote, true));
        // At each byte to the local screen, the line's bytes since the last.
        std::string order;
        size_t sent = 0;
        h.console.watch = [&](const char*, uint32_t byte) {
            // Notes the line bytes not yet recorded before noting the local one. If a byte reached
            // the local screen first, its C entry would come before its L entry.
            for (; sent < h.line.output.size(); ++sent)
                order += 'L' + h.line.output.substr(sent, 1);
            order += 'C';
            order += static_cast<char>(byte);
        };
        h.term.put_string("ab\x1b[K");
        // The literal is cut after each \x1b because a hex escape swallows any hex digits that
        // follow, and the C of the next entry is one.
        EXPECT_EQ(order,
                  "LaCaLbCb"
                  "L\x1b"
                  "C\x1b"
                  "L[C["
                  "LKCK");
    }
    {
        // With show_local on, the output must still equal the input exactly, so no byte is shown
        // twice.
        SCOPED_TRACE("local: the local screen only, S or not");
        Harness o(out(Mode::local, true));
        o.term.put_string(bytes.c_str());
        EXPECT_EQ(o.line.output, "");
        EXPECT_EQ(o.console.output, bytes);
    }
    {
        SCOPED_TRACE("put_char uses the low 8 bits");
        Harness o(out());
        // 141h loses its high byte and leaves 41h, the letter A.
        o.term.put_char(0x141);
        EXPECT_EQ(o.line.output, "A");
    }
}

TEST(ScreenOutput, TextShowsEachControlByteAsTheStandInUpToItsEnd) {
    struct Case {
        const char* name;
        std::string text;  // the terminating zero of the string is its end too
        size_t n;          // at most this many bytes; SIZE_MAX: up to the zero
        std::string shown;
    };
    // The limit counts bytes of the text, and a control byte uses up one like any other: with n =
    // 3, "ab", BEL, "cd" gives a, b and FEh. The row with a zero inside passes its length to
    // std::string, which would otherwise stop at that zero.
    const Case cases[] = {
        {"plain text", "abc", SIZE_MAX, "abc"},
        {"controls inside", "a\tb\x1b[2Jc", SIZE_MAX,
         "a\xFE"
         "b\xFE[2Jc"},
        {"controls at both ends", "\x01mid\x1f", SIZE_MAX, "\xFEmid\xFE"},
        {"two in a row, bytes above 7Fh kept", "\r\n\x80\xFF", SIZE_MAX, "\xFE\xFE\x80\xFF"},
        {"cut inside a run", "abcdef", 3, "abc"},
        {"cut right after a control", "ab\acd", 3, "ab\xFE"},
        {"cut right before a control", "ab\acd", 2, "ab"},
        {"the zero comes first", std::string("ab\0cd", 5), 5, "ab"},
        {"nothing", "abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Mode mode : {Mode::remote, Mode::local}) {
            for (const bool show_local : {false, true}) {
                Harness o(out(mode, show_local));
                o.term.put_text(c.text.c_str(), c.n);
                const bool to_line = mode == Mode::remote;
                // show_local matters only on a remote call; in local mode the local screen gets
                // the text either way.
                const bool to_console = mode == Mode::local || show_local;
                EXPECT_EQ(o.line.output, to_line ? c.shown : "");
                EXPECT_EQ(o.console.output, to_console ? c.shown : "");
            }
        }
    }
}

// Sending a run of bytes must be indistinguishable, on the line and in the registers, from calling
// put_char for each byte.
TEST(ScreenOutput, TheLineTakesOutputAndTheRegistersEndAsWithOneCallPerByte) {
    // Each way of sending, and what it sends.
    struct Output {
        const char* name;
        void (*send)(Terminal&);
    };
    const Output outputs[] = {
        {"put_string", [](Terminal& t) { t.put_string("ab\x1b[K\n\r"); }},
        {"put_text", [](Terminal& t) { t.put_text("tab\there\x01"); }},
        {"a sequence", [](Terminal& t) { t.set_attribute(36); }},
        {"erase to the end", [](Terminal& t) { t.erase_to_end(); }},
    };
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.name);
        Harness whole(out());
        o.send(whole.term);
        const std::string bytes = whole.line.output;
        // A line that takes every byte, none, or only some: the bytes it
        // refuses are lost, and AX holds the last byte's answer.
        for (const size_t room : {SIZE_MAX, size_t{0}, size_t{2}}) {
            SCOPED_TRACE(room);
            Harness runs(out());
            Harness singly(out());
            for (Harness* h : {&runs, &singly}) {
                h->line.room = room;
                // Both terminals start from the same nonzero registers and set flags, so a value
                // left over from before the send cannot pass for the expected 0 or 1.
                h->term.regs =
                    DriverRegs{0xAAAA, 0x051B, 0xBEEF, 0x1234, 0x1111, 0x2222, true, true};
            }
            o.send(runs.term);
            // The cast keeps an upper byte, such as the FEh put_text sends for a tab, from
            // widening to a negative number where char is signed.
            for (const char c : bytes) singly.term.put_char(static_cast<unsigned char>(c));
            EXPECT_EQ(runs.line.output, singly.line.output);
            const DriverRegs& a = runs.term.regs;
            const DriverRegs& b = singly.term.regs;
            EXPECT_EQ(a.ax, b.ax);
            // With room for two bytes the answer is 0 as well, since each output here is longer
            // than that and its last byte is refused.
            EXPECT_EQ(a.ax, room == SIZE_MAX ? 1 : 0);
            EXPECT_EQ(a.dx, b.dx);
            EXPECT_EQ(a.dx, 0);  // port 1
            EXPECT_EQ(a.bx, b.bx);
            EXPECT_EQ(a.cx, b.cx);
            EXPECT_EQ(a.si, b.si);
            EXPECT_EQ(a.di, b.di);
            EXPECT_EQ(a.carry, b.carry);
            EXPECT_EQ(a.zero, b.zero);
        }
    }
}

}  // namespace
}  // namespace vorlan::test

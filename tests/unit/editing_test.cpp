// The edits that change the text: typing, word wrap, Enter, Backspace,
// Delete, Ctrl-Y and Tab, as {message, cursor, keys} -> {message, cursor,
// window, bytes}.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_case.hpp"

namespace vorlan::test {
namespace {

// Cursor-forward and cursor-back by one cell, as ANSI escape sequences. The tables compare the
// sent bytes exactly, so a step written as an absolute position would fail a case even though the
// cursor lands on the same cell.
const std::string RIGHT = "\x1b[1C";
const std::string LEFT = "\x1b[1D";

// Retypes a line from column c, as redraw_line_tail does, and steps right.
std::string tail_and_step(const std::string& text_from_c, int screen_column, int row) {
    return at(screen_column, row) + text_from_c + ERASE + at(screen_column, row) + RIGHT;
}

// The cursor may stand beyond a line's text. A character typed there fills the gap with blanks
// ("abcdef" with x at column 8 becomes "abcdef  x"), but a blank typed there just moves the
// cursor, since trailing blanks are not kept. Insert and overwrite differ in what happens to the
// character under the cursor; both repaint from the cursor to the line's end.
TEST(Typing, InsertAndOverwrite) {
    // 78 letters and a blank make 79 characters, the most a line record holds. The blank at column
    // 78 has no word behind it to carry to a new line. Overwriting in this line leaves 10 + 1 + 67
    // = 78 characters, because the trailing blank is trimmed when the line is stored.
    const std::string full_ending_in_blank = std::string(78, 'a') + " ";
    // Columns 78 and 79 are the edge. With "abc" and the cursor at 78, x lands behind 75 blanks,
    // which makes 3 + 75 + 1 = 79 characters, and the cursor has no further column to go to, so
    // the expected bytes end with a position and no RIGHT. An empty tail still sends its erase, as
    // the blank typed behind "abc" shows.
    const EditCase cases[] = {
        {.name = "x at column 10 of an empty line",
         .before = {""},
         .at = {.line = 0, .column = 10},
         .keys = "x",
         .after = {"          x"},
         .line = 0,
         .column = 11,
         .top = 0,
         .stream = tail_and_step("x", 11, 2)},
        {.name = "a blank beyond the end only moves",
         .before = {""},
         .at = {.line = 0, .column = 10},
         .keys = " ",
         .line = 0,
         .column = 11,
         .top = 0,
         .stream = RIGHT},
        {.name = "insert at column 0",
         .before = {"abc"},
         .at = {.line = 0, .column = 0},
         .keys = "x",
         .after = {"xabc"},
         .line = 0,
         .column = 1,
         .top = 0,
         .stream = tail_and_step("xabc", 1, 2)},
        {.name = "insert inside",
         .before = {"abc"},
         .at = {.line = 0, .column = 1},
         .keys = "xy",
         .after = {"axybc"},
         .line = 0,
         .column = 3,
         .top = 0},
        {.name = "a blank at the end is trimmed away",
         .before = {"abc"},
         .at = {.line = 0, .column = 3},
         .keys = " ",
         .line = 0,
         .column = 4,
         .top = 0,
         .stream = at(4, 2) + ERASE + at(4, 2) + RIGHT},
        {.name = "overwrite inside",
         .before = {"abcdef"},
         .at = {.line = 0, .column = 2, .insert_mode = 0},
         .keys = "x",
         .after = {"abxdef"},
         .line = 0,
         .column = 3,
         .top = 0,
         .stream = tail_and_step("xdef", 3, 2)},
        {.name = "overwrite at the end",
         .before = {"abcdef"},
         .at = {.line = 0, .column = 6, .insert_mode = 0},
         .keys = "x",
         .after = {"abcdefx"},
         .line = 0,
         .column = 7,
         .top = 0},
        {.name = "overwrite beyond the end",
         .before = {"abcdef"},
         .at = {.line = 0, .column = 8, .insert_mode = 0},
         .keys = "x",
         .after = {"abcdef  x"},
         .line = 0,
         .column = 9,
         .top = 0},
        {.name = "overwrite the last character with a blank",
         .before = {"abc"},
         .at = {.line = 0, .column = 2, .insert_mode = 0},
         .keys = " ",
         .after = {"ab"},
         .line = 0,
         .column = 3,
         .top = 0,
         .stream = at(3, 2) + ERASE + at(3, 2) + RIGHT},
        {.name = "DEL and bytes above 127 are characters",
         .before = {""},
         .at = {.line = 0, .column = 0},
         .keys = "\x7f\xe9",
         .after = {"\x7f\xe9"},
         .line = 0,
         .column = 2,
         .top = 0},
        {.name = "at column 78 the cursor stays",
         .before = {"abc"},
         .at = {.line = 0, .column = 78},
         .keys = "x",
         .after = {"abc" + std::string(75, ' ') + "x"},
         .line = 0,
         .column = 78,
         .top = 0,
         .stream = at(79, 2) + "x" + ERASE + at(79, 2)},
        // The record holds 79 characters: a character typed at column 79
        // goes to column 78.
        {.name = "at column 79 the character goes to column 78",
         .before = {"abc"},
         .at = {.line = 0, .column = 79},
         .keys = "x",
         .after = {"abc" + std::string(75, ' ') + "x"},
         .line = 0,
         .column = 78,
         .top = 0,
         .stream = at(79, 2) + "x" + ERASE + at(79, 2)},
        {.name = "at column 79 overwriting",
         .before = {"abc"},
         .at = {.line = 0, .column = 79, .insert_mode = 0},
         .keys = "x",
         .after = {"abc" + std::string(75, ' ') + "x"},
         .line = 0,
         .column = 78,
         .top = 0},
        // A line that cannot be wrapped (its only blank is its last
        // character) refuses an 80th character with a bell.
        {.name = "an 80th character is refused",
         .before = {full_ending_in_blank},
         .at = {.line = 0, .column = 10},
         .keys = "x",
         .line = 0,
         .column = 10,
         .top = 0,
         .stream = "\a"},
        {.name = "overwriting in that line is fine",
         .before = {full_ending_in_blank},
         .at = {.line = 0, .column = 10, .insert_mode = 0},
         .keys = "x",
         .after = {std::string(10, 'a') + "x" + std::string(67, 'a')},
         .line = 0,
         .column = 11,
         .top = 0},
    };
    // run_case reports a failed expectation under the case's name and returns, so one broken case
    // does not hide those behind it in the table.
    for (const EditCase& c : cases) run_case(c);
}

// The wrap moves the last word to a new line that ends as the line did; the
// cursor goes with the text it stood in or behind, and stays where it stood
// before it (on the break blank too).
TEST(Typing, WordWrap) {
    // 75 characters is the length at which the next typed character wraps the line. The break at
    // column 69 gives a head of 69 characters, the blank, and a last word of 5: 69 + 1 + 5 = 75.
    const std::string line75 = with_blanks(75, {20, 69});  // last blank at column 69
    // The break blank belongs to neither half in the line store: the head stops before it and the
    // new line starts behind it. The blank comes back when the message is saved, in front of the
    // soft end's byte.
    const std::string head = line75.substr(0, 69);
    // The expected text for a cursor that stands well before the break. The wrap comes first and
    // the typed character second, so the bytes show the bare head painted, then the tail from
    // column 10 with the z in it. The stored head ends up with 70 characters.
    std::string head_typed = head;  // a z typed at column 10
    head_typed.insert(10, "z");
    const std::vector<std::string> forty = with_line(numbered_lines(40), 23, line75);
    // A cursor behind the break at column 69 keeps its distance from the word: new column = old
    // column - 70, plus one for the typed character. So 75 gives 5 and then 6, 72 gives 2 and then
    // 3, and 77 gives 7 and then 8, with two blanks between "aaaaa" and the z. In the scrolling
    // cases the cursor is at the head's end when the line feed goes out, hence the return after
    // it; the scroll takes row 1 along, so the status is sent again.
    const EditCase cases[] = {
        {.name = "cursor at the end follows the word",
         .before = {line75},
         .at = {.line = 0, .column = 75},
         .keys = "z",
         .after = {head, "aaaaaz"},
         .line = 1,
         .column = 6,
         .top = 0,
         .stream = repaint({head, "aaaaa"}, 0, 0, 6, 3) + tail_and_step("z", 6, 3),
         .soft_breaks = {1, 0}},
        {.name = "cursor inside the last word goes with it",
         .before = {line75},
         .at = {.line = 0, .column = 72},
         .keys = "z",
         .after = {head, "aazaaa"},
         .line = 1,
         .column = 3,
         .top = 0,
         .stream = repaint({head, "aaaaa"}, 0, 0, 3, 3) + tail_and_step("zaaa", 3, 3),
         .soft_breaks = {1, 0}},
        {.name = "cursor on the word's first letter goes with it",
         .before = {line75},
         .at = {.line = 0, .column = 70},
         .keys = "zy",
         .after = {head, "zyaaaaa"},
         .line = 1,
         .column = 2,
         .top = 0},
        {.name = "cursor on the break blank stays",
         .before = {line75},
         .at = {.line = 0, .column = 69},
         .keys = "z",
         .after = {head + "z", "aaaaa"},
         .line = 0,
         .column = 70,
         .top = 0,
         .stream = repaint({head, "aaaaa"}, 0, 0, 70, 2) + tail_and_step("z", 70, 2)},
        {.name = "cursor behind the end goes along as far behind the word",
         .before = {line75},
         .at = {.line = 0, .column = 77},
         .keys = "z",
         .after = {head, "aaaaa  z"},
         .line = 1,
         .column = 8,
         .top = 0},
        {.name = "wrap on the last row of a full window scrolls one line",
         .before = forty,
         .at = {.line = 23, .column = 75},
         .keys = "z",
         .after = inserted(with_line(forty, 23, head), 24, {"aaaaaz"}),
         .line = 24,
         .column = 6,
         .top = 1,
         .stream = at(1, 25) + head + ERASE + "\n\r" + "aaaaa" + ERASE + status_bytes(6, 25) +
                   tail_and_step("z", 6, 25)},
        {.name = "cursor inside the word on the last row scrolls along with it",
         .before = forty,
         .at = {.line = 23, .column = 72},
         .keys = "z",
         .after = inserted(with_line(forty, 23, head), 24, {"aazaaa"}),
         .line = 24,
         .column = 3,
         .top = 1,
         .stream = at(1, 25) + head + ERASE + "\n\r" + "aaaaa" + ERASE + status_bytes(3, 25) +
                   tail_and_step("zaaa", 3, 25)},
        {.name = "wrap on the last row with the cursor before the word does not scroll",
         .before = forty,
         .at = {.line = 23, .column = 10},
         .keys = "z",
         .after = inserted(with_line(forty, 23, head_typed), 24, {"aaaaa"}),
         .line = 23,
         .column = 11,
         .top = 0,
         .stream =
             at(1, 25) + head + ERASE + at(11, 25) + tail_and_step(head_typed.substr(10), 11, 25)},
        {.name = "overwrite mode wraps too",
         .before = {line75},
         .at = {.line = 0, .column = 75, .insert_mode = 0},
         .keys = "z",
         .after = {head, "aaaaaz"},
         .line = 1,
         .column = 6,
         .top = 0},
        {.name = "overwriting inside the word replaces its letter on the new line",
         .before = {with_blanks(75, {20, 69}, 'b')},
         .at = {.line = 0, .column = 72, .insert_mode = 0},
         .keys = "z",
         .after = {with_blanks(69, {20}, 'b'), "bbzbb"},
         .line = 1,
         .column = 3,
         .top = 0},
        {.name = "a blank at column 4 is no break",
         .before = {with_blanks(75, {4})},
         .at = {.line = 0, .column = 75},
         .keys = "z",
         .after = {with_blanks(75, {4}), "z"},
         .line = 1,
         .column = 1,
         .top = 0},
    };
    for (const EditCase& c : cases) run_case(c);
}

// A line end the caller never typed never appears: inserting at the start
// of a wrapped paragraph, or typing on inside its words, keeps one paragraph
// with its one hard end in MSGTMP.
TEST(Typing, InsertingIntoAWrappedParagraphKeepsItOneParagraph) {
    // Typed from the start, this fills three lines. The first ends with "along the" at 71
    // characters and the second with "near the" at 74, so two lines up from the end is the first
    // line. A change to the wording moves these ends and the columns the key strings below rely
    // on.
    const std::string paragraph =
        "The quick brown fox jumps over the lazy dog and keeps running along the river "
        "bank until night falls, then it rests under an old oak tree near the water until "
        "the morning comes.";
    struct Insertion {
        const char* name;
        std::string keys;  // after the paragraph is typed
        std::string text;  // the paragraph they leave
    };
    // In the first case "Yesterday, " adds 11 characters to a line of 71, so it wraps twice: at
    // the fifth character "the" goes out, at the ninth "along" does. In the second case the cursor
    // steps from column 71 to 69, four x fill the line to 75, and the fifth carries "txxxxhe" to a
    // new line, where typing goes on.
    const Insertion insertions[] = {
        // Two lines up, Ctrl-Q S.
        {"words before the first line's first word", "\x05\x05\x11sYesterday, ",
         "Yesterday, " + paragraph},
        // Ctrl-Q D and two steps left: on the "h" of the "the" that ends the
        // first line; the line wraps on the fifth x.
        {"letters inside the word that wraps",
         "\x05\x05\x11"
         "d\x13\x13xxxxxx",
         "The quick brown fox jumps over the lazy dog and keeps running along txxxxxxhe river "
         "bank until night falls, then it rests under an old oak tree near the water until "
         "the morning comes."},
    };
    for (const Insertion& c : insertions) {
        SCOPED_TRACE(c.name);
        // The paragraph goes in as keys, so its soft ends are the ones the editor's own wrap
        // makes, not flags set by the test. A fresh harness per case keeps one case's file and
        // message out of the next.
        Harness h(Start::call());
        // The literal is split behind "\x0b" because a hex escape takes in every hex digit that
        // follows: "\x0bd" would be one escape, not Ctrl-K and a d. The same goes for "\x11"
        // before "d" above. An s or an x may follow directly, being no hex digit.
        EXPECT_EQ(h.press(paragraph + c.keys +
                          "\x0b"
                          "d"),
                  MESSAGE_SAVED);
        // Read after the save has returned, since MSGTMP is what the save writes. The checks below
        // work on this file form, where the two kinds of line end can be told apart, not on the
        // lines in memory.
        const std::string saved = h.files.files["MSGTMP"];
        // One hard end, the last; every other end soft.
        EXPECT_EQ(saved.find("\r\n"), saved.size() - 2) << saved;
        // The final hard end, two bytes, is cut off first, so that what remains holds nothing but
        // text and soft ends.
        std::string joined = saved.substr(0, saved.size() - 2);
        // A soft end in the file is the break blank followed by the byte 0x8D. Erasing at + 1
        // takes out the byte and leaves the blank, so "the", blank, 0x8D, "river" reads "the
        // river" again. Each pass removes one match, so the loop ends when none is left.
        for (size_t at = joined.find(" \x8d"); at != std::string::npos; at = joined.find(" \x8d"))
            joined.erase(at + 1, 1);
        // Beyond the line ends, this catches a letter lost or doubled at a wrap, and a break blank
        // that was dropped or stored twice.
        EXPECT_EQ(joined, c.text);
    }
}

// A line without a blank to break at is cut where the cursor stands (at
// column 5 when the cursor is left of it, at its end when the cursor is at
// or past it), so no character is lost. A character inserted at the cut
// ends the first half; one typed over the cut replaces the second half's
// first letter.
TEST(Typing, UnwrappableLineKeepsEveryCharacter) {
    // 75 letters without a blank: long enough that the first typed character asks for a wrap, with
    // no word boundary to wrap at.
    const std::string a75(75, 'a');
    // The cuts in numbers: cursor at 30 gives 30 + 45 letters; cursor at 2 cuts at 5 and gives 5 +
    // 70, with the z then going into the first part; cursor at 77 cuts at 75 and stays two columns
    // behind, hence the two blanks before the z. With the cut at the line's own end the typed
    // character opens the new line. In the last case b makes the cut, and c and d are plain typing
    // on the new line.
    const EditCase cases[] = {
        {.name = "cursor at the end",
         .before = {a75},
         .at = {.line = 0, .column = 75},
         .keys = "z",
         .after = {a75, "z"},
         .line = 1,
         .column = 1,
         .top = 0,
         .soft_breaks = {1, 0}},
        {.name = "cursor inside",
         .before = {a75},
         .at = {.line = 0, .column = 30},
         .keys = "z",
         .after = {std::string(30, 'a') + "z", std::string(45, 'a')},
         .line = 0,
         .column = 31,
         .top = 0,
         .soft_breaks = {1, 0}},
        {.name = "cursor left of column 5",
         .before = {a75},
         .at = {.line = 0, .column = 2},
         .keys = "z",
         .after = {"aazaaa", std::string(70, 'a')},
         .line = 0,
         .column = 3,
         .top = 0},
        {.name = "overwriting at the cut replaces the letter there",
         .before = {a75},
         .at = {.line = 0, .column = 30, .insert_mode = 0},
         .keys = "z",
         .after = {std::string(30, 'a'), "z" + std::string(44, 'a')},
         .line = 1,
         .column = 1,
         .top = 0},
        {.name = "cursor past the end goes to the new line as far behind",
         .before = {a75},
         .at = {.line = 0, .column = 77},
         .keys = "z",
         .after = {a75, "  z"},
         .line = 1,
         .column = 3,
         .top = 0},
        {.name = "79 characters, cursor at column 79",
         .before = {std::string(79, 'a')},
         .at = {.line = 0, .column = 79},
         .keys = "z",
         .after = {std::string(79, 'a'), "z"},
         .line = 1,
         .column = 1,
         .top = 0},
        {.name = "typing on into the next line",
         .before = {a75},
         .at = {.line = 0, .column = 75},
         .keys = "bcd",
         .after = {a75, "bcd"},
         .line = 1,
         .column = 3,
         .top = 0},
    };
    for (const EditCase& c : cases) run_case(c);
}

// When the line store refuses the wrap's new line, the text stays on the
// line and the typed character is still stored while it fits.
TEST(Typing, RefusedWrapKeepsTheText) {
    // The same shape as in the wrap test: there is a good break at column 69, so the line stays
    // whole here because no new line can be had, not for want of a blank.
    const std::string line75 = with_blanks(75, {20, 69});
    const std::vector<std::string> full = with_line(numbered_lines(MAX_LINES), 0, line75);
    const std::string too_large = "Message too large.  You must save or abort.";
    // The k answers the error's key wait and is not typed: the expected text gains just the z. The
    // error comes first in the bytes, the typed character is painted after it, and both work at
    // screen column 76, the cursor's column 75.
    run_case({.name = "374 lines",
              .before = full,
              .at = {.line = 0, .column = 75},
              .keys = "zk",
              .after = with_line(full, 0, line75 + "z"),
              .line = 0,
              .column = 76,
              .top = 0,
              .stream = error_bytes(too_large, 76, 2) + tail_and_step("z", 76, 2)});
    // Each typed letter asks for the wrap again and is refused again, so each needs its own k.
    // Four letters take the line from 75 to 79 characters. The cursor goes 76, 77, 78 and then
    // stays at 78, the last column of the record, when the w is stored there.
    run_case({.name = "374 lines, up to 79 characters",
              .before = full,
              .at = {.line = 0, .column = 75},
              .keys = "zkykxkwk",
              .after = with_line(full, 0, line75 + "zyxw"),
              .line = 0,
              .column = 78,
              .top = 0});
    const std::string line79 = with_blanks(79, {20, 69});
    // Two refusals in a row: the line store turns down the wrap and shows its message, then the
    // line itself has no room for an 80th character and the bell sounds. The v is dropped, and the
    // cursor stays at column 79.
    run_case({.name = "374 lines, the 80th character",
              .before = with_line(full, 0, line79),
              .at = {.line = 0, .column = 79},
              .keys = "vk",
              .line = 0,
              .column = 79,
              .top = 0,
              .stream = error_bytes(too_large, 80, 2) + "\a"});

    // The other way a new line is refused: the message has a single line, far from the count
    // limit, but the line table is given no allocation to make another with. The error text
    // differs from the one for a full message.
    Harness f(Start::prepared().message({line75}).at({.line = 0, .column = 75}));
    f.ws.table.allocations_left = 0;
    // Neither digit reaches the text. The checks below expect one added z, one error and one
    // repaint for these three keys.
    EXPECT_EQ(f.press("z12"), 4);
    EXPECT_EQ(f.texts(), std::vector<std::string>{line75 + "z"});
    // The line must not be marked as wrapped when no new line was made: a soft end says that the
    // paragraph runs on in the line below.
    EXPECT_EQ(f.ws.line(0).soft_break, 0);
    // take() gives the bytes sent for these keys. Error first and character second is the order
    // expected in the full-message case too, so the z is painted after the error has been dealt
    // with.
    EXPECT_EQ(f.take(), error_bytes("Out Of File Storage Memory.  Press any key.", 76, 2) +
                            tail_and_step("z", 76, 2));
}

// Insert mode splits the line at the cursor. Overwrite mode leaves the text whole and goes to
// column 0 of the next line; at the end of the last line it appends an empty one, and inside the
// last line it returns to that line's own column 0.
TEST(Enter, SplitsJoinsAndMoves) {
    const std::vector<std::string> forty = with_line(numbered_lines(40), 23, "hello world");
    // 24 lines fill rows 2 to 25 exactly, so an empty line added at the end has no row until the
    // window moves down by one.
    const std::vector<std::string> twenty_four = numbered_lines(24);
    // A split sends an erase first, clearing the moved text from the old row, and then repaints
    // from the new line down. On row 25 a line feed scrolls the screen instead: the cursor is set
    // to column 1 before it, so no return is needed, and the status on row 1 is sent again because
    // the scroll carried it off. A first half of nothing but blanks is stored as a single blank,
    // unlike other trailing blanks.
    const EditCase cases[] = {
        {.name = "insert mode splits at the cursor",
         .before = {"hello world"},
         .at = {.line = 0, .column = 6},
         .keys = "\r",
         .after = {"hello", "world"},
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = ERASE + repaint({"hello", "world"}, 0, 1, 1, 3),
         .soft_breaks = {0, 0}},
        {.name = "at the end of a middle line an empty line comes between",
         .before = {"ab", "cd"},
         .at = {.line = 0, .column = 2},
         .keys = "\r",
         .after = {"ab", "", "cd"},
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = repaint({"ab", "", "cd"}, 0, 1, 1, 3)},
        {.name = "beyond the end of the last line",
         .before = {"ab"},
         .at = {.line = 0, .column = 9},
         .keys = "\r",
         .after = {"ab", ""},
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = repaint({"ab", ""}, 0, 1, 1, 3)},
        {.name = "at column 0 the whole line moves down",
         .before = {"abc"},
         .at = {.line = 0, .column = 0},
         .keys = "\r",
         .after = {"", "abc"},
         .line = 1,
         .column = 0,
         .top = 0},
        {.name = "overwrite inside the last line: column 0 of the same line",
         .before = {"abc"},
         .at = {.line = 0, .column = 1, .insert_mode = 0},
         .keys = "\r",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = at(1, 2)},
        {.name = "overwrite at the end of the last line appends, unpainted",
         .before = {"abc"},
         .at = {.line = 0, .column = 3, .insert_mode = 0},
         .keys = "\r",
         .after = {"abc", ""},
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = at(1, 3)},
        {.name = "overwrite inside another line moves down",
         .before = {"abc", "def"},
         .at = {.line = 0, .column = 1, .insert_mode = 0},
         .keys = "\r",
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = at(1, 3)},
        {.name = "split on the last row of a full window",
         .before = forty,
         .at = {.line = 23, .column = 6},
         .keys = "\r",
         .after = inserted(with_line(forty, 23, "hello"), 24, {"world"}),
         .line = 24,
         .column = 0,
         .top = 1,
         .stream = ERASE + at(1, 25) + "\n" + "world" + ERASE + status_bytes(1, 25)},
        {.name = "overwrite on the last row of a full window",
         .before = forty,
         .at = {.line = 23, .column = 2, .top = 0, .insert_mode = 0},
         .keys = "\r",
         .line = 24,
         .column = 0,
         .top = 1,
         .stream = at(1, 25) + "\n" + "line 24" + ERASE + status_bytes(1, 25, false)},
        {.name = "at the end of the last line on row 25",
         .before = twenty_four,
         .at = {.line = 23, .column = 7},
         .keys = "\r",
         .after = inserted(twenty_four, 24, {""}),
         .line = 24,
         .column = 0,
         .top = 1,
         .stream = at(1, 25) + "\n" + ERASE + status_bytes(1, 25)},
        {.name = "a blank line keeps its blank at column 0",
         .before = {"   x"},
         .at = {.line = 0, .column = 3},
         .keys = "\r",
         .after = {" ", "x"},
         .line = 1,
         .column = 0,
         .top = 0},
    };
    for (const EditCase& c : cases) run_case(c);
}

TEST(Enter, SoftBreaks) {
    {
        SCOPED_TRACE("a split line gets a hard end");
        // The second line keeps the first from being the message's last, so Enter takes the split
        // here and not the append at the end.
        Harness f(Start::prepared().message({"hello world", "next"}));
        // The flag is set on the record itself, after the message is in place. It stands for a
        // line that the editor wrapped, without typing 75 characters to get one.
        f.ws.line(0).soft_break = 1;
        f.ws.editor.current_column = 6;
        f.press("\r");
        // The caller has now typed an end at this place, so the flag that marked the old one as
        // the editor's own must go. Left at 1, the break would be saved as soft, as if the
        // paragraph ran on.
        EXPECT_EQ(f.ws.line(0).soft_break, 0);
        // The second half ends hard as well. This differs from a wrap, where the new line takes
        // over the end its line had.
        EXPECT_EQ(f.ws.line(1).soft_break, 0);
    }
    {
        SCOPED_TRACE("Enter at the end of the last line leaves its flag");
        // Column 5 is the end of "hello" and there is no line below, so Enter adds an empty line
        // and has no text to move. The new line starts with a hard end.
        Harness f(Start::prepared().message({"hello"}).at({.line = 0, .column = 5}));
        f.ws.line(0).soft_break = 1;
        f.press("\r");
        EXPECT_EQ(f.ws.line(0).soft_break, 1);
        EXPECT_EQ(f.ws.line(1).soft_break, 0);
    }
}

TEST(Enter, LineStoreLimits) {
    {
        SCOPED_TRACE("a 79-character tail is reported and inserted");
        // The cursor is at column 0, so Enter moves the whole line down: the tail is all 79
        // characters, the longest a record can hold.
        Harness f(Start::prepared().message({std::string(79, 'q')}));
        EXPECT_EQ(f.press("\rk"), 4);
        EXPECT_EQ(f.texts(), (std::vector<std::string>{"", std::string(79, 'q')}));
        EXPECT_EQ(f.ws.editor.current_line, 1);
        const std::string out = f.take();
        EXPECT_NE(out.find("\x1b[31mInternal Error : Line too long\a"), std::string::npos);
        const std::string painted = repaint({"", std::string(79, 'q')}, 0, 1, 1, 3);
        // An assertion that stops the test, because the sizes are unsigned: with less output than
        // expected the subtraction below would wrap to a huge start and substr would throw.
        ASSERT_GE(out.size(), painted.size());
        EXPECT_EQ(out.substr(out.size() - painted.size()), painted);
    }
    const std::vector<std::string> full = numbered_lines(MAX_LINES);
    run_case({.name = "the end of the last line of a full message",
              .before = full,
              .at = {.line = 373, .column = 8, .top = 350},
              .keys = "\rk",
              .line = 373,
              .column = 0,
              .top = 350,
              .stream = error_bytes("Message too large you must save or abort", 9, 25) + at(1, 25) +
                        "line 373" + ERASE + at(1, 25)});
    // The split needs a new line; refused, the text stays where it is.
    run_case(
        {.name = "inside a line of a full message",
         .before = full,
         .at = {.line = 0, .column = 2},
         .keys = "\rk",
         .line = 0,
         .column = 2,
         .top = 0,
         .stream = error_bytes("Message too large.  You must save or abort.", 3, 2) + at(3, 2)});
}

// Inside the text Backspace steps left and repaints the tail from there; beyond the end it just
// steps. At column 0 it joins the line to the one above, and the cursor lands where the two texts
// meet: behind "abc", at column 3.
TEST(Backspace, DeletesLeftAndJoins) {
    const std::vector<std::string> thirty = numbered_lines(30);
    // The join limit in numbers: 37 + 37 = 74 characters are joined, 37 + 38 = 75 are not, 75
    // being the length at which typing wraps a line. A refused join is silent: no bell, no bytes,
    // cursor unmoved.
    const EditCase cases[] = {
        {.name = "inside the text",
         .before = {"abc"},
         .at = {.line = 0, .column = 2},
         .keys = "\b",
         .after = {"ac"},
         .line = 0,
         .column = 1,
         .top = 0,
         .stream = LEFT + at(2, 2) + "c" + ERASE + at(2, 2)},
        {.name = "beyond the end only moves left",
         .before = {"abc"},
         .at = {.line = 0, .column = 6},
         .keys = "\b",
         .line = 0,
         .column = 5,
         .top = 0,
         .stream = LEFT},
        {.name = "at column 0 joins with the line above",
         .before = {"abc", "def", "g"},
         .at = {.line = 1, .column = 0},
         .keys = "\b",
         .after = {"abcdef", "g"},
         .line = 0,
         .column = 3,
         .top = 0,
         .stream = repaint({"abcdef", "g"}, 0, 0, 4, 2)},
        {.name = "a join to 74 characters",
         .before = {std::string(37, 'a'), std::string(37, 'b')},
         .at = {.line = 1, .column = 0},
         .keys = "\b",
         .after = {std::string(37, 'a') + std::string(37, 'b')},
         .line = 0,
         .column = 37,
         .top = 0},
        {.name = "no join to 75 characters",
         .before = {std::string(37, 'a'), std::string(38, 'b')},
         .at = {.line = 1, .column = 0},
         .keys = "\b",
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = ""},
        {.name = "no join on the window's first row",
         .before = thirty,
         .at = {.line = 5, .column = 0, .top = 5},
         .keys = "\b",
         .line = 5,
         .column = 0,
         .top = 5,
         .stream = ""},
        {.name = "nothing on line 0",
         .before = {"abc"},
         .at = {.line = 0, .column = 0},
         .keys = "\b",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = ""},
        {.name = "Ctrl-H is Backspace",
         .before = {"abc"},
         .at = {.line = 0, .column = 3},
         .keys = "\x08",
         .after = {"ab"},
         .line = 0,
         .column = 2,
         .top = 0},
    };
    for (const EditCase& c : cases) run_case(c);

    Harness f(Start::prepared().message({"upper", "lower"}).at({.line = 1, .column = 0}));
    // The upper line alone is marked soft, so the flag found after the join tells whose end was
    // kept.
    f.ws.line(0).soft_break = 1;
    f.press("\b");
    EXPECT_EQ(f.ws.line(0).soft_break, 1);  // the joined line keeps the upper line's end
}

// Ctrl-Z deletes the character under the cursor and leaves the cursor where it is; it does not
// pull up the next line as Backspace pulls a line up to the one above. Ctrl-Y removes a whole
// line, except that a message keeps its last remaining one.
TEST(DeleteAndDeleteLine, Cases) {
    const EditCase cases[] = {
        {.name = "Ctrl-Z inside",
         .before = {"abcdef"},
         .at = {.line = 0, .column = 2},
         .keys = "\x1a",
         .after = {"abdef"},
         .line = 0,
         .column = 2,
         .top = 0,
         .stream = at(3, 2) + "def" + ERASE + at(3, 2)},
        {.name = "Ctrl-Z at the end never joins",
         .before = {"ab", "cd"},
         .at = {.line = 0, .column = 2},
         .keys = "\x1a",
         .line = 0,
         .column = 2,
         .top = 0,
         .stream = ""},
        {.name = "Ctrl-Z beyond the end",
         .before = {"ab"},
         .at = {.line = 0, .column = 9},
         .keys = "\x1a",
         .line = 0,
         .column = 9,
         .top = 0,
         .stream = ""},
        {.name = "blanks before the deleted last character are trimmed",
         .before = {"ab  c"},
         .at = {.line = 0, .column = 4},
         .keys = "\x1a",
         .after = {"ab"},
         .line = 0,
         .column = 4,
         .top = 0,
         .stream = at(5, 2) + ERASE + at(5, 2)},
        {.name = "Ctrl-Y on the only line",
         .before = {"text"},
         .at = {.line = 0, .column = 2},
         .keys = "\x19",
         .line = 0,
         .column = 2,
         .top = 0,
         .stream = ""},
        {.name = "Ctrl-Y in the middle",
         .before = {"a", "b", "c"},
         .at = {.line = 1, .column = 3},
         .keys = "\x19",
         .after = {"a", "c"},
         .line = 1,
         .column = 3,
         .top = 0,
         .stream = repaint({"a", "c"}, 0, 1, 4, 3)},
        {.name = "Ctrl-Y on the last line",
         .before = {"a", "b", "c"},
         .at = {.line = 2, .column = 0},
         .keys = "\x19",
         .after = {"a", "b"},
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = repaint({"a", "b"}, 0, 1, 1, 3)},
        {.name = "Ctrl-Y on the last line alone on row 2",
         .before = numbered_lines(30),
         .at = {.line = 29, .column = 0, .top = 29},
         .keys = "\x19",
         .after = numbered_lines(29),
         .line = 28,
         .column = 0,
         .top = 28,
         .stream = repaint(numbered_lines(29), 28, 0, 1, 2)},
        {.name = "Ctrl-Y on row 25",
         .before = numbered_lines(40),
         .at = {.line = 23, .column = 1},
         .keys = "\x19",
         .after = without(numbered_lines(40), 23),
         .line = 23,
         .column = 1,
         .top = 0,
         .stream = at(1, 25) + "line 24" + ERASE + at(2, 25)},
    };
    for (const EditCase& c : cases) run_case(c);

    Harness f(Start::prepared().message({"a", "b", "c"}).at({.line = 1, .column = 0}));
    f.ws.line(0).soft_break = 1;
    f.ws.line(2).soft_break = 1;
    f.press("\x19");
    EXPECT_EQ(f.ws.line(0).soft_break, 1);
    EXPECT_EQ(f.ws.line(1).soft_break, 1);
}

// Tab is a cursor movement: it stores no blanks, and the bytes it sends are one cursor position.
// Stops lie at multiples of 8 up to 72; from column 72 on it goes to column 0 of the next line.
TEST(Tab, MovesToTheNextStopWithoutStoring) {
    const EditCase cases[] = {
        {.name = "from 0",
         .before = {"abc", "x"},
         .at = {.line = 0, .column = 0},
         .keys = "\t",
         .line = 0,
         .column = 8,
         .top = 0,
         .stream = at(9, 2)},
        {.name = "from 7",
         .before = {"abc", "x"},
         .at = {.line = 0, .column = 7},
         .keys = "\t",
         .line = 0,
         .column = 8,
         .top = 0},
        {.name = "from 70",
         .before = {"abc", "x"},
         .at = {.line = 0, .column = 70},
         .keys = "\t",
         .line = 0,
         .column = 72,
         .top = 0,
         .stream = at(73, 2)},
        {.name = "from 72 to the next line",
         .before = {"abc", "x"},
         .at = {.line = 0, .column = 72},
         .keys = "\t",
         .line = 1,
         .column = 0,
         .top = 0,
         .stream = at(1, 3)},
        {.name = "from 79 to the next line",
         .before = {"abc", "x"},
         .at = {.line = 0, .column = 79},
         .keys = "\t",
         .line = 1,
         .column = 0,
         .top = 0},
        {.name = "on the last line it stays on it",
         .before = {"abc"},
         .at = {.line = 0, .column = 75},
         .keys = "\t",
         .line = 0,
         .column = 0,
         .top = 0,
         .stream = at(1, 2)},
        {.name = "on the window's last row the window does not move",
         .before = numbered_lines(40),
         .at = {.line = 23, .column = 72},
         .keys = "\t",
         .line = 23,
         .column = 0,
         .top = 0,
         .stream = at(1, 25)},
        {.name = "two tabs",
         .before = {"abc", "x"},
         .at = {.line = 0, .column = 3},
         .keys = "\t\t",
         .line = 0,
         .column = 16,
         .top = 0},
    };
    for (const EditCase& c : cases) run_case(c);
}

}  // namespace
}  // namespace vorlan::test

// The rows the editor draws for against the rows the program has. A host's
// word of fewer rows than the program has (VORLAN_ROWS, as a sysop sets
// it; Magicka's 24-row pty is the same for a 25-row caller): typing on past
// the last row drawn keeps the rows below it blank, the window scrolled by
// the scrolling region of vt or bbs, or drawn again on the plain stream.
// And a live resize in the programs that can do one while connected (PuTTY
// and xterm; SyncTERM changes its screen size only while not connected):
// the window grows and shrinks by whole rows, the program reports the new
// height by telnet's window size report, and the editor draws its window
// again for it; typing on past the new last row scrolls just those rows.
// Each picture is, in the rows the editor draws for, the one the test gets
// by drawing libvterm's rendering of the same bytes at that height on the
// program, once the editor has ended; the rows below show nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rig.hpp"

namespace vorlan::terminals {
namespace {

std::string numbered(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        text += (i > from ? "\rLine " : "Line ") + std::to_string(i);
    }
    return text;
}

// A picture taken, with what it is checked against.
struct Seen {
    std::string name;
    Look look;
    size_t from;  // where the editor's bytes begin
    int rows;     // the rows the editor draws for
    int window;   // the rows the window has
};

void seen_as_rendered(Rig& rig, std::vector<Seen>& seen) {
    for (const Seen& s : seen) {
        if (rig.rows() != s.window) {
            ASSERT_TRUE(rig.resize(s.window));
        }
        const auto screen = rig.rendering(s.from, s.look.sent, s.rows);
        const Look drawn = rig.paint(*screen);
        const auto cells = rig.differences(s.look, drawn, s.rows);
        const auto below = rig.shown_below(s.look, s.rows);
        EXPECT_TRUE(cells.empty() && below.empty() && s.look.cursor == drawn.cursor)
            << s.name << ": not libvterm's screen of " << s.rows << " rows in cells "
            << cells_text(cells) << ", below them " << cells_text(below) << ", cursor "
            << s.look.cursor.column << "," << s.look.cursor.row << " for " << drawn.cursor.column
            << "," << drawn.cursor.row << ": " << rig.keep(s.name, s.look.picture, cells) << " "
            << rig.keep(s.name + "-libvterm", drawn.picture, cells) << "\n"
            << screen->dump() << "libvterm cursor " << screen->cursor_column() << ","
            << screen->cursor_row() << " sent " << s.look.sent << " from " << s.from;
    }
    seen.clear();
}

void end_editor(Rig& rig) {
    rig.relay().inject(
        "\x0b"
        "ay");
    EXPECT_EQ(rig.editor_ended(), 1) << rig.editor_file("editor.log");
}

void fewer_rows_told(Rig& rig) {
    const Terminal& t = rig.terminal();
    const int told = t.rows - 1;
    std::vector<Seen> seen;
    for (const std::string& more : {std::string(), std::string(t.keyboard)}) {
        SCOPED_TRACE(more);
        const size_t from = rig.relay().sent_size();
        rig.host_screen();
        ASSERT_TRUE(
            rig.start_editor({line_options(t, more), {{"VORLAN_ROWS", std::to_string(told)}}, {}}));
        const std::string name = (more.empty() ? std::string("plain") : more) + " at " +
                                 std::to_string(told) + " rows told";
        rig.relay().inject("x" + numbered(1, told - 2));
        seen.push_back({name, rig.look(), from, told, t.rows});
        rig.type("\nTyped on\nand on\nand on past the last row");
        seen.push_back({name + ", typed on", rig.look(), from, told, t.rows});
        end_editor(rig);
        seen_as_rendered(rig, seen);
    }
}

void resize_live(Rig& rig) {
    const Terminal& t = rig.terminal();
    const size_t from = rig.relay().sent_size();
    rig.host_screen();
    ASSERT_TRUE(rig.start_editor({line_options(t, t.keyboard), {}, {}}));
    // A message longer than any of the windows, the cursor on its last line.
    rig.relay().inject("x" + numbered(1, 40));
    std::vector<Seen> seen{{"at 25 rows", rig.look(), from, 25, 25}};
    for (const int rows : {30, 22}) {
        SCOPED_TRACE(rows);
        ASSERT_TRUE(rig.resize(rows)) << t.name << " reported no height of " << rows << " rows";
        const std::string name = "at " + std::to_string(rows) + " rows";
        seen.push_back({name, rig.look(), from, rows, rows});
        rig.type("\nTyped on\nand on\nand on past the last row");
        seen.push_back({name + ", typed on", rig.look(), from, rows, rows});
    }
    end_editor(rig);
    seen_as_rendered(rig, seen);
}

TEST(TerminalHeights, SyncTerm) {
    Rig rig(SYNCTERM, "syncterm-heights");
    ASSERT_TRUE(rig.ready());
    fewer_rows_told(rig);
}

TEST(TerminalHeights, Putty) {
    Rig rig(PUTTY, "putty-heights");
    ASSERT_TRUE(rig.ready());
    fewer_rows_told(rig);
    resize_live(rig);
}

TEST(TerminalHeights, Xterm) {
    Rig rig(XTERM, "xterm-heights");
    ASSERT_TRUE(rig.ready());
    fewer_rows_told(rig);
    resize_live(rig);
}

}  // namespace
}  // namespace vorlan::terminals

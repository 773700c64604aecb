// A live resize in the programs that can do one while connected (PuTTY and
// xterm; SyncTERM changes its screen size only while not connected): the
// caller's window grows and shrinks by whole rows, the program reports the
// new height by telnet's window size report, and the editor draws its
// window again for it; typing on past the new last row scrolls just the
// rows the editor draws for. Each picture is the one the test gets by
// drawing libvterm's rendering of the same bytes, at the new height, on
// the program.
#include <gtest/gtest.h>

#include <string>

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

void expect_rendering(Rig& rig, const Look& shown, size_t from, int rows, const char* step) {
    const auto screen = rig.rendering(from, shown.sent, rows);
    const Look drawn = rig.paint(*screen);
    const auto cells = rig.differences(shown, drawn);
    EXPECT_TRUE(cells.empty() && shown.cursor == drawn.cursor)
        << step << ": not libvterm's screen of " << rows << " rows in cells " << cells_text(cells)
        << ", cursor " << shown.cursor.column << "," << shown.cursor.row << " for "
        << drawn.cursor.column << "," << drawn.cursor.row << ": "
        << rig.keep(std::string(step), shown.picture, cells) << " "
        << rig.keep(std::string(step) + "-libvterm", drawn.picture, cells) << "\n"
        << screen->dump();
}

void resize_live(const Terminal& t, const std::string& test_name) {
    Rig rig(t, test_name);
    ASSERT_TRUE(rig.ready());
    const size_t from = rig.relay().sent_size();
    rig.host_screen();
    ASSERT_TRUE(rig.start_editor({line_options(t, t.keyboard), {}, {}}));
    // A message longer than any of the windows, the cursor on its last line.
    rig.relay().inject("x" + numbered(1, 40));
    expect_rendering(rig, rig.look(), from, 25, "at 25 rows");

    for (const int rows : {30, 22}) {
        SCOPED_TRACE(rows);
        const int reports = rig.relay().reports_of_size();
        rig.resize(rows);
        ASSERT_TRUE(peers::eventually([&] { return rig.relay().reports_of_size() > reports; }))
            << t.name << " sent no window size report";
        EXPECT_EQ(rig.relay().reported_rows(), rows);
        const std::string grown = "at " + std::to_string(rows) + " rows";
        expect_rendering(rig, rig.look(), from, rows, grown.c_str());
        rig.type("\nTyped on\nand on\nand on past the last row");
        const std::string typed = grown + ", typed on";
        expect_rendering(rig, rig.look(), from, rows, typed.c_str());
    }
    rig.relay().inject(
        "\x0b"
        "ay");
    EXPECT_EQ(rig.editor_ended(), 1);
}

TEST(TerminalResize, Putty) {
    resize_live(PUTTY, "putty-resize");
}

TEST(TerminalResize, Xterm) {
    resize_live(XTERM, "xterm-resize");
}

}  // namespace
}  // namespace vorlan::terminals

// A caller's session in each terminal program, as that caller has it: a
// reply that types on past the last row, pages up and down, goes to the
// top, deletes a line, quotes a marked line, reads the quote window's help
// and both pages of the editor's help, turns insert off (the status line is
// the last thing drawn), and saves; then the host writes on.
//
// The session runs four times on one connection: on the plain stream, with
// lean, with the caller's line option (vt, or bbs for SyncTERM), and with
// both; each run's picture at every step is the same, pixel for pixel, as
// its partner's without lean, the cursor in the same place, and after the
// end the host's text comes out in the same colours. Where the program is
// the terminal its recipe is for (SyncTERM on either stream, PuTTY and
// xterm with vt), every picture is also the one the test gets by drawing
// libvterm's rendering of the same bytes on the program cell by cell: the
// help where a BBS terminal puts it, and the code page 437 glyphs of the
// help and the quote window (the frame, the shades, the check mark, the
// accented letters) as the program draws them.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "lean_compare.hpp"
#include "rig.hpp"

namespace vorlan::terminals {
namespace {

// The message answered, with code page 437 letters (e 82h, u 81h).
const std::string ANSWERED =
    "Dear caller,\r\nthe caf\x82 opens at noon.\r\nSee you there, J\x81rgen\r\n";

// A sysop's help screen: a frame of double lines, shades and blocks, in
// colours, as such files are drawn.
const std::string HELP =
    "\x1b[1;37;44m\xC9" + std::string(30, '\xCD') + "\xBB\x1b[0m\r\n" +
    "\x1b[1;37;44m\xBA\x1b[0;36;44m  The board's own help        \x1b[1;37;44m\xBA\x1b[0m\r\n" +
    "\x1b[1;37;44m\xC8" + std::string(30, '\xCD') + "\xBC\x1b[0m\r\n" +
    "\x1b[33mCtrl-K D\x1b[36m save   \x1b[33mCtrl-K A\x1b[36m abandon   "
    "\x1b[33mCtrl-K Q\x1b[36m quote\r\n"
    "\x1b[32m\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \x1b[35mPage two lists the extended keys. "
    "\x1b[32m\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0\r\n";

std::string help_file(const char* name) {
    return launch::read_file(std::string(VORLAN_HELP_DIR) + "/" + name);
}

struct Step {
    const char* name;
    std::function<void(Rig&)> act;
};

// The session, step by step; `lines` is how many lines it types, enough to
// pass the last row.
std::vector<Step> session(int lines) {
    return {
        {"banner", [](Rig&) {}},
        {"editing", [](Rig& r) { r.type("x"); }},
        {"typed past the last row",
         [lines](Rig& r) {
             std::string text;
             for (int i = 1; i <= lines; ++i) {
                 text += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i);
                 if (i < lines) text += '\n';
             }
             r.type(text);
         }},
        {"a page up", [](Rig& r) { r.keys({"ctrl+r"}); }},
        {"a page down", [](Rig& r) { r.keys({"ctrl+c"}); }},
        {"at the top",
         [](Rig& r) {
             r.keys({"ctrl+q", "r"});
         }},
        {"a line deleted", [](Rig& r) { r.keys({"ctrl+y"}); }},
        {"quoting asked",
         [](Rig& r) {
             r.keys({"ctrl+k", "q"});
         }},
        {"the quote window", [](Rig& r) { r.type("x"); }},
        {"a line marked",
         [](Rig& r) {
             r.keys({"ctrl+x", "Return"});
         }},
        {"the quote window's help", [](Rig& r) { r.type("?"); }},
        {"the quote window again", [](Rig& r) { r.type("x"); }},
        {"the quote inserted", [](Rig& r) { r.keys({"ctrl+q"}); }},
        {"the help",
         [](Rig& r) {
             r.keys({"ctrl+k", "question"});
         }},
        {"the help's second page", [](Rig& r) { r.type("x"); }},
        {"the help left", [](Rig& r) { r.type("x"); }},
        {"insert off", [](Rig& r) { r.keys({"ctrl+v"}); }},
        {"saved",
         [](Rig& r) {
             r.keys({"ctrl+k", "d"});
         }},
        {"the host's text",
         [](Rig& r) { r.relay().send(test::host_text_after(r.terminal().rows)); }},
    };
}

// What the session saves: the typed lines, the first deleted, and the
// marked line quoted below the line the cursor was on.
std::string saved(int lines) {
    std::string text;
    for (int i = 2; i <= lines; ++i) {
        text += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
        if (i == 2) text += "the caf\x82 opens at noon.\r\n";
    }
    return text;
}

struct Run {
    std::string more;        // the line options besides telnet and utf8
    bool as_recipe = false;  // the stream the program's recipe is for
    size_t start = 0;        // where the run's bytes begin in what the program was sent
    std::vector<Look> looks;
};

void run_session(Rig& rig, Run& run, const std::vector<Step>& steps, int lines) {
    const Terminal& t = rig.terminal();
    run.start = rig.relay().sent_size();
    rig.host_screen();
    ASSERT_TRUE(rig.start_editor({line_options(t, run.more),
                                  {{"VORLAN_KEYS", "extended"}},
                                  {{"MSGTMP", ANSWERED},
                                   {"VORLHELP.TXT", HELP},
                                   {"XVORLHLP.TXT", help_file("XVORLHLP.TXT")},
                                   {"QVORLHLP.TXT", help_file("QVORLHLP.TXT")}}}));
    for (const Step& step : steps) {
        step.act(rig);
        if (std::string(step.name) == "saved") {
            EXPECT_EQ(rig.editor_ended(), 0) << rig.editor_file("editor.log");
            EXPECT_EQ(rig.editor_file("MSGTMP"), saved(lines)) << "with " << run.more;
        }
        run.looks.push_back(rig.look());
        if (::testing::Test::HasFatalFailure()) return;
    }
}

std::string step_file(const Run& run, size_t step) {
    std::string name = (run.more.empty() ? std::string("plain") : run.more) + "-" +
                       std::to_string(step < 10 ? 0 : step / 10) + std::to_string(step % 10);
    for (char& c : name) {
        if (c == ',') c = '+';
    }
    return name;
}

// What the program was sent for step i of a run, for failure messages.
std::string step_bytes(Rig& rig, const Run& run, size_t i) {
    const size_t from = i > 0 ? run.looks[i - 1].sent : run.start;
    return key_bytes(rig.relay().sent(from).substr(0, run.looks[i].sent - from));
}

void compare_runs(Rig& rig, const Run& plain, const Run& lean, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size() && i < lean.looks.size(); ++i) {
        const Look& a = plain.looks[i];
        const Look& b = lean.looks[i];
        const auto cells = rig.differences(a, b);
        EXPECT_TRUE(cells.empty() && a.cursor == b.cursor)
            << lean.more << " " << steps[i].name << ": cells " << cells_text(cells)
            << " differ, cursor " << b.cursor.column << "," << b.cursor.row << " for "
            << a.cursor.column << "," << a.cursor.row << ": "
            << rig.keep(step_file(plain, i), a.picture, cells) << " "
            << rig.keep(step_file(lean, i), b.picture, cells)
            << "\nthe bytes of the step: " << step_bytes(rig, plain, i) << "\nand with "
            << lean.more << ": " << step_bytes(rig, lean, i);
    }
}

void compare_with_rendering(Rig& rig, const Run& run, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size() && i < run.looks.size(); ++i) {
        const Look& shown = run.looks[i];
        const auto screen = rig.rendering(run.start, shown.sent);
        const Look drawn = rig.paint(*screen);
        const auto cells = rig.differences(shown, drawn);
        EXPECT_TRUE(cells.empty() && shown.cursor == drawn.cursor)
            << (run.more.empty() ? "plain" : run.more) << " " << steps[i].name
            << ": not libvterm's screen in cells " << cells_text(cells) << ", cursor "
            << shown.cursor.column << "," << shown.cursor.row << " for " << drawn.cursor.column
            << "," << drawn.cursor.row << ": " << rig.keep(step_file(run, i), shown.picture, cells)
            << " " << rig.keep(step_file(run, i) + "-libvterm", drawn.picture, cells) << "\n"
            << screen->dump() << "the bytes of the step: " << step_bytes(rig, run, i);
    }
}

void whole_session(const Terminal& t, const std::string& test_name) {
    Rig rig(t, test_name);
    ASSERT_TRUE(rig.ready());
    const int lines = t.rows + 3;
    const std::vector<Step> steps = session(lines);
    const std::string keyboard = t.keyboard;
    std::vector<Run> runs(4);
    runs[0].more = "";
    runs[0].as_recipe = t.kind == Kind::syncterm;
    runs[1].more = "lean";
    runs[2].more = keyboard;
    runs[2].as_recipe = true;
    runs[3].more = keyboard + ",lean";
    for (Run& run : runs) {
        SCOPED_TRACE(run.more);
        run_session(rig, run, steps, lines);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(rig.relay().reported_rows(), t.rows);
    compare_runs(rig, runs[0], runs[1], steps);
    compare_runs(rig, runs[2], runs[3], steps);
    for (const Run& run : runs) {
        if (run.as_recipe) compare_with_rendering(rig, run, steps);
    }
}

TEST(TerminalSession, SyncTerm) {
    whole_session(SYNCTERM, "syncterm-session");
}

TEST(TerminalSession, Putty) {
    whole_session(PUTTY, "putty-session");
}

TEST(TerminalSession, Xterm) {
    whole_session(XTERM, "xterm-session");
}

}  // namespace
}  // namespace vorlan::terminals

// Screen heights on real terminals (tmux panes): the editor in remote mode
// on the pane's pseudo-terminal takes the pane's height and follows it when
// the pane changes size; a real telnet client's window size (NAWS) reaches
// the editor through the loopback listener, at the start and mid-call. On
// every screen row 1 is the status line and each row below shows its line.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peers.hpp"

namespace vorlan::peers {
namespace {

// Types "line 0" to "line n-1", each ended by Enter, then "end"; returns
// the message's lines.
std::vector<std::string> type_numbered(Tmux& tmux, int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        lines.push_back("line " + std::to_string(i));
        tmux.text(lines.back());
        tmux.keys({"Enter"});
    }
    tmux.text("end");
    lines.push_back("end");
    return lines;
}

// The message's lines as MSGTMP holds them.
std::string saved_lines(const std::vector<std::string>& message) {
    std::string saved;
    for (const std::string& line : message) saved += line + "\r\n";
    return saved;
}

// The pane shows row 1 the status line and, from row 2 to the last, the
// message's lines in order from `top` (blank past the message's end), with
// `must_show` among them. -1 when it does not.
int window_top(Tmux& tmux, const std::vector<std::string>& message, const std::string& must_show) {
    tmux.screen();
    if (tmux.row(1).rfind("Insert : ", 0) != 0) return -1;
    int top = -1;
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == tmux.row(2)) top = static_cast<int>(i);
    }
    if (top < 0) return -1;
    bool shown = false;
    for (int r = 2; r <= tmux.rows(); ++r) {
        const size_t index = static_cast<size_t>(top + r - 2);
        const std::string expected = index < message.size() ? message[index] : "";
        if (tmux.row(r) != expected) return -1;
        shown = shown || expected == must_show;
    }
    return shown ? top : -1;
}

// Waits until the pane shows the message so, and returns its top line.
int settled_top(Tmux& tmux, const std::vector<std::string>& message, const std::string& must_show) {
    int top = -1;
    eventually([&] { return (top = window_top(tmux, message, must_show)) >= 0; });
    return top;
}

TEST(ScreenHeights, PaneOf24RowsGrownTo40AndBackMidCall) {
    if (!have_tool(VORLAN_TMUX, "tmux")) return;
    ScratchDir dir;
    Tmux tmux(VORLAN_TMUX, dir.path);
    const std::string command = std::string("VORLAN_PORT1=stdio,vt '") + VORLAN_BINARY +
                                "' 1 38400 10 120; echo $? >code; exec sleep 600";
    ASSERT_TRUE(tmux.start(command, dir.path, {}, 24));
    ASSERT_TRUE(tmux.wait_for("Press CTRL-K ? for Help, Press any key ...")) << tmux.dump();
    tmux.text("x");
    ASSERT_TRUE(tmux.wait_for("Insert : On")) << tmux.dump();

    // Thirty-one lines typed past the last row: the window scrolls a line at
    // a time, row 1 stays.
    std::vector<std::string> message = type_numbered(tmux, 30);
    EXPECT_EQ(settled_top(tmux, message, "end"), 31 - 23) << tmux.dump();

    // Taller: the whole message fits and is shown.
    tmux.resize(40);
    EXPECT_EQ(settled_top(tmux, message, "end"), 0) << tmux.dump();
    tmux.text(" more");
    tmux.keys({"Enter"});
    tmux.text("tail");
    message.back() = "end more";
    message.push_back("tail");
    EXPECT_EQ(settled_top(tmux, message, "tail"), 0) << tmux.dump();

    // Back to 24: the cursor's line stays in the window.
    tmux.resize(24);
    EXPECT_GE(settled_top(tmux, message, "tail"), 32 - 23) << tmux.dump();
    // A page up and down again through the vt option's keys.
    tmux.keys({"PPage"});
    const int paged = settled_top(tmux, message, "line 0");
    EXPECT_EQ(paged, 0) << tmux.dump();
    tmux.keys({"NPage"});
    EXPECT_GT(settled_top(tmux, message, "tail"), 0) << tmux.dump();

    tmux.keys({"C-k", "d"});
    ASSERT_TRUE(eventually([&] { return dir.exists("code"); })) << tmux.dump();
    EXPECT_EQ(dir.read("code"), "0\n");
    EXPECT_EQ(dir.read("MSGTMP"), saved_lines(message));
}

TEST(ScreenHeights, TelnetClientsWindowSizeAtTheStartAndMidCall) {
    if (!have_tool(VORLAN_TMUX, "tmux") || !have_tool(VORLAN_TELNET, "telnet")) return;
    ScratchDir dir;
    TelnetCaller caller(VORLAN_TMUX, VORLAN_TELNET, dir.path, 30);
    ASSERT_TRUE(caller.connected());
    Tmux& tmux = caller.tmux;
    const pid_t pid = caller.start_editor(VORLAN_BINARY, {"1", "38400", "10", "120"}, "telnet,vt",
                                          dir.path, dir.path);
    caller.close_socket();

    ASSERT_TRUE(tmux.wait_for("Press CTRL-K ? for Help, Press any key ...")) << tmux.dump();
    tmux.text("x");
    ASSERT_TRUE(tmux.wait_for("Insert : On")) << tmux.dump();
    // 40 lines on a 30-row client (the telnet client's own line is no row
    // of the editor's: the client's whole window is the screen).
    std::vector<std::string> message = type_numbered(tmux, 39);
    EXPECT_EQ(settled_top(tmux, message, "end"), 40 - 29) << tmux.dump();

    // The client reports its new size when its window changes.
    tmux.resize(50);
    EXPECT_EQ(settled_top(tmux, message, "end"), 0) << tmux.dump();

    tmux.keys({"C-k", "d"});
    EXPECT_EQ(wait_exit(pid), 0) << tmux.dump();
    EXPECT_EQ(dir.read("MSGTMP"), saved_lines(message));
}

}  // namespace
}  // namespace vorlan::peers

// The editor in local mode inside a real terminal (tmux): the sysop types
// with the PC keys, sees the screen, saves, and gets the terminal back as
// it was.
#include <gtest/gtest.h>

#include <string>

#include "peers.hpp"

namespace vorlan::peers {
namespace {

TEST(LocalConsoleInTmux, EditWithPcKeysSaveAndTerminalRestored) {
    if (!have_tool(VORLAN_TMUX, "tmux")) return;
    ScratchDir dir;
    Tmux tmux(VORLAN_TMUX, dir.path);
    // The shell around the editor records the terminal's modes before and
    // after (the second by a rename, so that it is whole once it is there),
    // and the exit code, then stays so that the pane can be read.
    const std::string command =
        std::string("stty -a >stty.before; '") + VORLAN_BINARY +
        "' 1 0 10 120; echo $? >code; stty -a >stty.new; mv stty.new stty.after; exec sleep 600";
    ASSERT_TRUE(tmux.start(command, dir.path, {}));

    ASSERT_TRUE(tmux.wait_for("Press CTRL-K ? for Help, Press any key ...")) << tmux.dump();
    tmux.text("x");
    ASSERT_TRUE(tmux.wait_for("Insert : On")) << tmux.dump();

    tmux.text("Helo world");
    tmux.keys({"Home", "Right", "Right", "Right"});
    tmux.text("l");  // insert: "Hello world"
    tmux.keys({"End"});
    tmux.text("!");
    tmux.keys({"IC"});  // Ins: overwrite
    ASSERT_TRUE(tmux.wait_for("Insert : Off")) << tmux.dump();
    tmux.keys({"Home"});
    tmux.text("J");     // over the H
    tmux.keys({"IC"});  // Ins: insert again
    tmux.keys({"End", "Enter"});
    tmux.text("Second");
    tmux.keys({"Home", "DC"});           // Del: "econd"
    tmux.keys({"Up", "End", "BSpace"});  // Backspace takes the "!"
    tmux.keys({"Down", "End"});
    ASSERT_TRUE(tmux.wait_for("econd")) << tmux.dump();
    ASSERT_TRUE(eventually([&] {
        tmux.screen();
        return tmux.row(2) == "Jello world" && tmux.row(3) == "econd";
    })) << tmux.dump();
    EXPECT_NE(tmux.row(1).find("Insert : On"), std::string::npos) << tmux.dump();

    tmux.keys({"C-k", "d"});
    ASSERT_TRUE(eventually([&] { return dir.exists("stty.after"); })) << tmux.dump();
    EXPECT_EQ(dir.read("code"), "0\n");
    EXPECT_EQ(dir.read("MSGTMP"), "Jello world\r\necond\r\n");
    EXPECT_EQ(dir.read("stty.after"), dir.read("stty.before"));
    EXPECT_NE(dir.read("stty.before").find(" icanon"), std::string::npos);
}

}  // namespace
}  // namespace vorlan::peers

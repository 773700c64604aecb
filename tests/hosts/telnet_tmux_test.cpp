// A real telnet client (in tmux, a UTF-8 terminal) connected over loopback
// to a listener that hands the accepted socket to the program as fd:3 with
// the telnet, utf8 and vt options, the way a host passes its raw socket.
// The caller writes, quotes and saves; MSGTMP holds exactly the message.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "peers.hpp"

namespace vorlan::peers {
namespace {

TEST(TelnetClientInTmux, CallerEditsQuotesAndSavesOverARawTelnetSocket) {
    if (!have_tool(VORLAN_TMUX, "tmux") || !have_tool(VORLAN_TELNET, "telnet")) return;
    ScratchDir dir;
    dir.make_dir("node");
    dir.write("node/MSGTMP", "Dear sysop,\r\nthe board is great.\r\nRegards\r\n");
    Listener listener;
    Tmux tmux(VORLAN_TMUX, dir.path);
    ASSERT_TRUE(tmux.start(std::string("'") + VORLAN_TELNET + "' 127.0.0.1 " +
                               std::to_string(listener.port) + "; exec sleep 600",
                           dir.path, {}));
    const int socket = listener.accept_one();
    ASSERT_GE(socket, 0) << "the telnet client did not connect\n" << tmux.dump();

    Spawn setup;
    setup.argv = {VORLAN_BINARY, "1", "38400", "10", "120"};
    setup.env = base_environment(dir.path);
    set_env(setup.env, "VORLAN_PORT1", "fd:3,telnet,utf8,vt");
    setup.cwd = dir / "node";
    setup.fds = {{3, socket}};
    const pid_t pid = spawn(setup);
    ::close(socket);

    ASSERT_TRUE(tmux.wait_for("This is a Reply -- Quotes in Quote buffer.")) << tmux.dump();
    ASSERT_TRUE(tmux.wait_for("Press CTRL-K ? for Help, Press any key ...")) << tmux.dump();
    tmux.text("x");
    ASSERT_TRUE(tmux.wait_for("Insert : On")) << tmux.dump();
    // UTF-8 from the caller's keyboard, Enter, and Backspace sent as DEL.
    tmux.text("Merci, caf\xC3\xA9 compris.");
    tmux.keys({"Enter"});
    tmux.text("P.S.x");
    tmux.keys({"BSpace"});
    ASSERT_TRUE(tmux.wait_for("P.S.")) << tmux.dump();

    tmux.keys({"C-k", "q"});
    ASSERT_TRUE(tmux.wait_for("Press CTRL-K ? for Help. Press a key ...")) << tmux.dump();
    tmux.text("x");
    ASSERT_TRUE(tmux.wait_for("the board is great.")) << tmux.dump();
    tmux.keys({"Down", "Enter"});
    // The mark, code page 437 FBh, shows as its glyph on the caller's screen.
    ASSERT_TRUE(tmux.wait_for("\xE2\x88\x9Ahe board is great.")) << tmux.dump();
    tmux.keys({"C-q"});
    ASSERT_TRUE(eventually([&] {
        tmux.screen();
        return tmux.row(2) == "Merci, caf\xC3\xA9 compris." && tmux.row(3) == "P.S." &&
               tmux.row(4) == "the board is great.";
    })) << tmux.dump();

    tmux.keys({"C-k", "d"});
    EXPECT_EQ(wait_exit(pid), 0) << tmux.dump();
    EXPECT_EQ(dir.read("node/MSGTMP"),
              "Merci, caf\x82 compris.\r\nP.S.\r\nthe board is great.\r\n");
    // The client saw the editor close the connection.
    EXPECT_TRUE(tmux.wait_for("Connection closed by foreign host.")) << tmux.dump();
}

}  // namespace
}  // namespace vorlan::peers

// A real telnet client (in tmux, a UTF-8 terminal) connected over loopback
// to a listener that hands the accepted socket to the program as fd:3 with
// the telnet, utf8 and vt options, the way a host passes its raw socket.
// The caller writes, quotes and saves; MSGTMP holds exactly the message.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "peers.hpp"

namespace vorlan::peers {
namespace {

TEST(TelnetClientInTmux, CallerEditsQuotesAndSavesOverARawTelnetSocket) {
    if (!have_tool(VORLAN_TMUX, "tmux") || !have_tool(VORLAN_TELNET, "telnet")) return;
    ScratchDir dir;
    dir.make_dir("node");
    dir.write("node/MSGTMP", "Dear sysop,\r\nthe board is great.\r\nRegards\r\n");
    TelnetCaller caller(VORLAN_TMUX, VORLAN_TELNET, dir.path);
    ASSERT_TRUE(caller.connected());
    Tmux& tmux = caller.tmux;
    const pid_t pid = caller.start_editor(VORLAN_BINARY, {"1", "38400", "10", "120"},
                                          "telnet,utf8,vt", dir.path, dir / "node");
    caller.close_socket();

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

// Reads what the client sends on `socket` for up to timeout_ms, until `done`.
std::string read_socket_until(int socket, const std::function<bool(const std::string&)>& done) {
    std::string got;
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    eventually([&] {
        char buffer[512];
        const ssize_t n = ::read(socket, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        return done(got);
    });
    return got;
}

// The host keeps the connection after the editor: the client must be back
// in the mode the host handed over. While binary, a telnet client sends
// Enter as a bare CR, which a host's menus read wrongly; given back, Enter
// is CR NUL (or CR LF) again, and the client still types a character at a
// time without echoing it itself.
TEST(TelnetClientInTmux, TheClientLeavesBinaryModeWhenTheEditorEnds) {
    if (!have_tool(VORLAN_TMUX, "tmux") || !have_tool(VORLAN_TELNET, "telnet")) return;
    ScratchDir dir;
    TelnetCaller caller(VORLAN_TMUX, VORLAN_TELNET, dir.path);
    ASSERT_TRUE(caller.connected());
    Tmux& tmux = caller.tmux;
    const int socket = caller.socket;
    // The host's own negotiation before the editor starts, as BBS hosts do it.
    const unsigned char host_asks[] = {255, 251, 1, 255, 251, 3, 255, 253, 3};
    ASSERT_EQ(::write(socket, host_asks, sizeof host_asks), static_cast<ssize_t>(sizeof host_asks));
    const pid_t pid = caller.start_editor(VORLAN_BINARY, {"1", "38400", "10", "120"}, "telnet",
                                          dir.path, dir.path);
    ASSERT_TRUE(tmux.wait_for("Press CTRL-K ? for Help, Press any key ...")) << tmux.dump();
    tmux.text("x");
    ASSERT_TRUE(tmux.wait_for("Insert : On")) << tmux.dump();
    tmux.keys({"C-k", "a"});
    tmux.text("y");
    EXPECT_EQ(wait_exit(pid), 1) << tmux.dump();

    // The client agrees to leave binary mode both ways...
    const std::string dont_binary("\xFF\xFE\x00", 3), wont_binary("\xFF\xFC\x00", 3);
    std::string got = read_socket_until(socket, [&](const std::string& bytes) {
        return bytes.find(dont_binary) != std::string::npos &&
               bytes.find(wont_binary) != std::string::npos;
    });
    EXPECT_NE(got.find(dont_binary), std::string::npos) << "binary mode was not given back";
    // ...and what it sends from now on reaches the host: a key at once
    // (character mode), and Enter.
    tmux.text("z");
    tmux.keys({"Enter"});
    got = read_socket_until(socket, [](const std::string& bytes) {
        const size_t z = bytes.find('z');
        return z != std::string::npos && bytes.size() >= z + 3;
    });
    const size_t z = got.find('z');
    ASSERT_NE(z, std::string::npos) << "the key did not come";
    const std::string enter = got.substr(z + 1, 2);
    EXPECT_TRUE(enter == std::string("\r\0", 2) || enter == "\r\n")
        << "Enter arrived as " << ::testing::PrintToString(enter);
    // Nothing on the screen holds a z but the client's own echo would.
    EXPECT_EQ(tmux.dump().find('z'), std::string::npos) << "the client echoes itself\n"
                                                        << tmux.dump();
    ::close(socket);
}

}  // namespace
}  // namespace vorlan::peers

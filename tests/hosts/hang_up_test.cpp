// A hang-up in any state ends the run with exit code 2: at a prompt, in the
// quote window, on a help screen, and in the middle of a large paste, on a
// raw telnet socket and on a pty line. The time from the hang-up to the end
// is printed; the limit checked is generous, so that a loaded machine does
// not fail the run, while a program that goes on typing a whole paste
// into the message, or waits for a key, does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "peers.hpp"

namespace vorlan::peers {
namespace {

constexpr int ENDS_WITHIN_MS = 5000;

struct State {
    const char* name;
    std::string keys;   // after the first key, from the editor
    std::string shown;  // what the caller sees once the state is reached
};

TEST(HangUp, EndsTheRunInEveryState) {
    std::string paste;
    while (paste.size() < 200000)
        paste += "A line of a large paste, typed as fast as the line goes.\r";
    const State states[] = {
        {"line number prompt", "\x11G", "Line to Goto : "},
        {"quote window", "\x0bQx", "Second line of it."},
        {"help screen", "\x0b?", "HELP TEXT FOR THE TEST"},
        {"large paste", paste, ""},
    };
    for (const bool telnet : {true, false}) {
        for (const State& state : states) {
            SCOPED_TRACE(std::string(telnet ? "telnet socket, " : "pty, ") + state.name);
            ScratchDir dir;
            dir.write("MSGTMP", "The original message.\r\nSecond line of it.\r\n");
            dir.write("VORLHELP.TXT", "HELP TEXT FOR THE TEST\r\n");
            PtyPair pty;
            SocketPair socket;
            Spawn setup;
            setup.argv = {VORLAN_BINARY, "1", "38400", "10", "300"};
            setup.env = base_environment(dir.path);
            setup.cwd = dir.path;
            if (telnet) {
                set_env(setup.env, "VORLAN_PORT1", "fd:3,telnet");
                setup.fds = {{3, socket.theirs}};
            } else {
                setup.in = setup.out = pty.slave;
                setup.controlling_tty = true;
            }
            const pid_t pid = spawn(setup);
            pty.close_slave();
            socket.close_theirs();
            std::string seen;
            auto read_until = [&](const std::string& text) {
                return telnet ? socket.read_until(seen, text) : pty.read_until(seen, text);
            };
            auto write = [&](const std::string& bytes) {
                telnet ? socket.write(bytes) : pty.write(bytes);
            };
            ASSERT_TRUE(read_until("Press any key ...")) << seen;
            write("x");
            ASSERT_TRUE(read_until("Insert : On")) << seen;
            if (state.shown.empty()) {
                // Half the paste on its way, the line drops while the editor types it.
                write(state.keys.substr(0, state.keys.size() / 2));
            } else {
                write(state.keys);
                ASSERT_TRUE(read_until(state.shown)) << seen;
            }
            const auto start = std::chrono::steady_clock::now();
            telnet ? socket.close_ours() : pty.close_master();
            const int code = wait_exit(pid, 20000);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
            std::printf("%s, %s: ended %lld ms after the hang-up\n", telnet ? "telnet" : "pty",
                        state.name, static_cast<long long>(ms));
            EXPECT_EQ(code, 2);
            EXPECT_LT(ms, ENDS_WITHIN_MS);
        }
    }
}

}  // namespace
}  // namespace vorlan::peers

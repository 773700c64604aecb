// What the host makes of each ending: every wrapper of contrib/hosts runs
// the built program the way its host starts it (the node's files, the
// arguments, a pty or the raw telnet socket), the caller saves, abandons,
// hangs up or idles out, and the three ways hosts decide "saved" (the exit
// code, the exchange file's modification time, the file's existence) are
// applied to what is left. Each must post exactly when the caller saved.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "peers.hpp"

namespace vorlan::peers {
namespace {

const std::string QUOTE = "The original message.\r\nSecond line of it.\r\n";
const std::string DOOR32 =
    "2\r\n5\r\n115200\r\nHost 1.0\r\n1\r\nJo Caller\r\njo\r\n20\r\n10\r\n1\r\n2\r\n";

enum class Outcome { save, abandon, hang_up, time_out };
enum class Host { synchronet, wwiv, mystic, magicka };

const char* name_of(Outcome o) {
    switch (o) {
        case Outcome::save:
            return "save";
        case Outcome::abandon:
            return "abandon";
        case Outcome::hang_up:
            return "hang_up";
        case Outcome::time_out:
            return "time_out";
    }
    return "";
}

const char* name_of(Host h) {
    switch (h) {
        case Host::synchronet:
            return "synchronet";
        case Host::wwiv:
            return "wwiv";
        case Host::mystic:
            return "mystic";
        case Host::magicka:
            return "magicka";
    }
    return "";
}

// The caller's side of the line: a pty master, or our end of the socket.
struct CallerLine {
    PtyPair* pty = nullptr;
    SocketPair* socket = nullptr;
    std::string seen;
    bool read_until(const std::string& text) {
        return pty ? pty->read_until(seen, text) : socket->read_until(seen, text);
    }
    void write(const std::string& bytes) { pty ? pty->write(bytes) : socket->write(bytes); }
    void hang_up() { pty ? pty->close_master() : socket->close_ours(); }
};

class HostOutcome : public ::testing::TestWithParam<std::tuple<Host, Outcome>> {};

TEST_P(HostOutcome, HostPostsExactlyWhenTheCallerSaved) {
    const auto [host, outcome] = GetParam();
    ScratchDir dir;
    PtyPair pty;
    SocketPair socket;
    Spawn setup;
    setup.env = base_environment(dir.path);
    set_env(setup.env, "VORLAN_BIN", VORLAN_BINARY);
    if (outcome == Outcome::time_out) set_env(setup.env, "VORLAN_IDLE", "1");
    setup.cwd = dir.path;
    std::string exchange;  // the host's exchange file
    const std::string hosts = VORLAN_HOSTS_DIR;
    switch (host) {
        case Host::synchronet:
            dir.make_dir("node1");
            exchange = "node1/MSGTMP";
            setup.cwd = dir / "node1";
            setup.argv = {hosts + "/vorlan-synchronet", dir / exchange, "600"};
            break;
        case Host::wwiv:
            dir.make_dir("temp");
            exchange = "temp/MSGTMP";
            setup.argv = {hosts + "/vorlan-wwiv", dir / exchange, "10"};
            break;
        case Host::mystic:
            dir.make_dir("temp1");
            exchange = "temp1/msgtmp";
            dir.write("temp1/DOOR32.SYS", DOOR32);
            setup.argv = {hosts + "/vorlan-mystic", dir / "temp1"};
            break;
        case Host::magicka:
            dir.make_dir("node2");
            exchange = "node2/MSGTMP";
            dir.write("node2/door32.sys", DOOR32);
            setup.argv = {hosts + "/vorlan-magicka", "2", "5"};
            setup.fds = {{5, socket.theirs}};
            break;
    }
    dir.write(exchange, QUOTE);
    age(dir / exchange);
    const FileStamp before = stamp(dir / exchange);

    CallerLine caller;
    if (host == Host::magicka) {
        caller.socket = &socket;
    } else {
        caller.pty = &pty;
        setup.in = setup.out = pty.slave;
        setup.controlling_tty = true;
    }
    const pid_t pid = spawn(setup);
    pty.close_slave();
    socket.close_theirs();

    ASSERT_TRUE(caller.read_until("This is a Reply -- Quotes in Quote buffer.")) << caller.seen;
    ASSERT_TRUE(caller.read_until("Press any key ...")) << caller.seen;
    caller.write("x");
    ASSERT_TRUE(caller.read_until("Insert : On")) << caller.seen;
    caller.write("My reply");
    int expected_code = 2;
    switch (outcome) {
        case Outcome::save:
            caller.write(
                "\x0b"
                "D");
            expected_code = 0;
            break;
        case Outcome::abandon:
            caller.write(
                "\x0b"
                "A");
            ASSERT_TRUE(caller.read_until("Are you sure you want to abort this Message? [y/N] "))
                << caller.seen;
            caller.write("y");
            expected_code = 1;
            break;
        case Outcome::hang_up:
            caller.hang_up();
            break;
        case Outcome::time_out:
            break;  // one second of inactivity allowed
    }
    const int code = wait_exit(pid);
    EXPECT_EQ(code, expected_code);

    const FileStamp after = stamp(dir / exchange);
    const bool saved = outcome == Outcome::save;
    const bool exit_code_host_posts = code == 0;
    const bool mtime_host_posts = after.exists && !(after == before);
    const bool file_exists_host_posts = after.exists;
    EXPECT_EQ(exit_code_host_posts, saved) << "a host that reads the exit code";
    EXPECT_EQ(mtime_host_posts, saved) << "a host that compares the modification time";
    EXPECT_EQ(file_exists_host_posts, saved) << "a host that looks for the file";
    if (saved) {
        EXPECT_EQ(dir.read(exchange), "My reply\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWrapper, HostOutcome,
                         ::testing::Combine(::testing::Values(Host::synchronet, Host::wwiv,
                                                              Host::mystic, Host::magicka),
                                            ::testing::Values(Outcome::save, Outcome::abandon,
                                                              Outcome::hang_up, Outcome::time_out)),
                         [](const ::testing::TestParamInfo<HostOutcome::ParamType>& test) {
                             return std::string(name_of(std::get<0>(test.param))) + "_" +
                                    name_of(std::get<1>(test.param));
                         });

}  // namespace
}  // namespace vorlan::peers

// What the host makes of each ending: every wrapper of contrib/hosts runs
// the built program in each way its host starts it (the node's files, the
// arguments, a pty or the raw telnet socket), the caller saves, abandons,
// hangs up or idles out, and the host's own rule for "saved" is applied to
// what is left: Synchronet's exit code 0, file present, caller still online
// and, after quoting, the file changed; WWIV's file present with a new
// modification time (seconds), whatever the exit code; Magicka's file
// present. Mystic's rule is not known, so there all three must agree. Each
// must post exactly when the caller saved; a call lost after the caller
// typed posts nothing, and its text comes back at the next call.
#include <unistd.h>

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "peers.hpp"

namespace vorlan::peers {
namespace {

const std::string QUOTE = "The original message.\r\nSecond line of it.\r\n";
const std::string DOOR32 =
    "2\r\n5\r\n115200\r\nHost 1.0\r\n1\r\nJo Caller\r\njo\r\n20\r\n10\r\n1\r\n2\r\n";

enum class Outcome { save, abandon, hang_up, time_out };
enum class Rule { synchronet, wwiv, magicka, unknown };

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

// One way a host starts its editor: the wrapper with the arguments the host
// passes (<exchange> the exchange file's path, <dir> its directory's, 5 the
// caller's telnet socket), the host's exchange file, where the host runs
// the editor, on which line the caller is, and what the sysop sets.
enum class Where { node_dir, bbs_dir };
enum class Line { pty, socket };
struct Shape {
    const char* name;
    Rule rule;
    const char* command;
    const char* exchange;
    Where where;
    Line line;
    const char* setting;  // NAME=VALUE, or ""
};

const Shape SHAPES[] = {
    {"synchronet_f_T_R", Rule::synchronet, "vorlan-synchronet <exchange> 600 24", "node1/MSGTMP",
     Where::node_dir, Line::pty, ""},
    {"wwiv_socket_1_T_H_3", Rule::wwiv, "vorlan-wwiv <exchange> 10 5 25", "temp/msgtmp",
     Where::node_dir, Line::socket, ""},
    {"wwiv_stdio_1_T_stdio_3", Rule::wwiv, "vorlan-wwiv <exchange> 10 stdio 25", "temp/msgtmp",
     Where::node_dir, Line::pty, ""},
    {"mystic_P_T", Rule::unknown, "vorlan-mystic <dir> 10", "temp1/msgtmp", Where::bbs_dir,
     Line::pty, ""},
    {"magicka_stdio_telnet", Rule::magicka, "vorlan-magicka 2 5", "node2/MSGTMP", Where::bbs_dir,
     Line::pty, ""},
    {"magicka_stdio_ssh", Rule::magicka, "vorlan-magicka 2 1", "node2/MSGTMP", Where::bbs_dir,
     Line::pty, ""},
    {"magicka_socket", Rule::magicka, "vorlan-magicka 2 5", "node2/MSGTMP", Where::bbs_dir,
     Line::socket, "VORLAN_MAGICKA_MODE=socket"},
};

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

// Whether the host posts the exchange file after the editor ended.
bool host_posts(Rule rule, int code, const FileStamp& before, const FileStamp& after,
                bool caller_online) {
    const bool changed = after.size != before.size || after.mtime.tv_sec != before.mtime.tv_sec;
    switch (rule) {
        case Rule::synchronet:  // there was a quote, so it must have changed
            return code == 0 && after.exists && caller_online && changed;
        case Rule::wwiv:
            return after.exists && after.mtime.tv_sec != before.mtime.tv_sec;
        case Rule::magicka:
            return after.exists;
        case Rule::unknown:
            break;
    }
    ADD_FAILURE() << "no single rule for a host whose rule is not known";
    return false;
}

// One call of the host's: the wrapper started as the shape says, in the
// node's files under `dir`, the caller on a pty or the socket.
struct Call {
    Call(const Shape& shape, ScratchDir& dir, bool time_out) : exchange(shape.exchange) {
        Spawn setup;
        setup.env = base_environment(dir.path);
        set_env(setup.env, "VORLAN_BIN", VORLAN_BINARY);
        set_env(setup.env, "VORLAN_HOSTS_LIBRARY",
                std::string(VORLAN_HOSTS_DIR) + "/vorlan-door.sh");
        if (*shape.setting != '\0') {
            const std::string e = shape.setting;
            set_env(setup.env, e.substr(0, e.find('=')), e.substr(e.find('=') + 1));
        }
        if (time_out) set_env(setup.env, "VORLAN_IDLE", "1");
        const std::string node_dir = exchange.substr(0, exchange.find('/'));
        dir.make_dir(node_dir);
        dir.write(node_dir + "/door32.sys", DOOR32);
        setup.cwd = shape.where == Where::node_dir ? dir / node_dir : dir.path;
        std::istringstream words(shape.command);
        for (std::string word; words >> word;) {
            setup.argv.push_back(word == "<exchange>" ? dir / exchange
                                 : word == "<dir>"    ? dir / node_dir
                                 : setup.argv.empty() ? std::string(VORLAN_HOSTS_DIR) + "/" + word
                                                      : word);
            // A telnet caller's socket is open in the editor in every mode
            // (an SSH caller has none); only the socket modes use it.
            if (word == "5") setup.fds = {{5, socket.theirs}};
        }
        dir.write(exchange, QUOTE);
        age(dir / exchange);
        before = stamp(dir / exchange);
        if (shape.line == Line::socket) {
            caller.socket = &socket;  // the host's own standard input and output: none
        } else {
            caller.pty = &pty;
            setup.in = setup.out = pty.slave;
            setup.controlling_tty = true;
        }
        pid = spawn(setup);
        pty.close_slave();
        socket.close_theirs();
    }
    // Up to the editing screen: the quote notice, "Press any key", row 1.
    void open() {
        ASSERT_TRUE(caller.read_until("This is a Reply -- Quotes in Quote buffer.")) << caller.seen;
        ASSERT_TRUE(caller.read_until("Press any key ...")) << caller.seen;
        caller.write("x");
        ASSERT_TRUE(caller.read_until("Insert : On")) << caller.seen;
    }
    // The abandon question shows once the keys before it are handled.
    void ask_to_abandon() {
        caller.write(
            "\x0b"
            "A");
        ASSERT_TRUE(caller.read_until("Are you sure you want to abort this Message? [y/N] "))
            << caller.seen;
    }

    std::string exchange;
    PtyPair pty;
    SocketPair socket;
    CallerLine caller;
    FileStamp before;
    pid_t pid = -1;
};

// Whether the host posts what the call left, by its rule, or by all three
// where its rule is not known.
bool posts(const Shape& shape, int code, const FileStamp& before, const FileStamp& after,
           bool online) {
    if (shape.rule != Rule::unknown) return host_posts(shape.rule, code, before, after, online);
    const bool synchronet = host_posts(Rule::synchronet, code, before, after, online);
    EXPECT_EQ(host_posts(Rule::wwiv, code, before, after, online), synchronet);
    EXPECT_EQ(host_posts(Rule::magicka, code, before, after, online), synchronet);
    return synchronet;
}

class HostOutcome : public ::testing::TestWithParam<std::tuple<int, Outcome>> {};

TEST_P(HostOutcome, HostPostsExactlyWhenTheCallerSaved) {
    const Shape& shape = SHAPES[std::get<0>(GetParam())];
    const Outcome outcome = std::get<1>(GetParam());
    ScratchDir dir;
    Call call(shape, dir, outcome == Outcome::time_out);
    call.open();
    call.caller.write("My reply");
    int expected_code = 2;
    switch (outcome) {
        case Outcome::save:
            call.caller.write(
                "\x0b"
                "D");
            expected_code = 0;
            break;
        case Outcome::abandon:
            call.ask_to_abandon();
            call.caller.write("y");
            expected_code = 1;
            break;
        case Outcome::hang_up:
            call.caller.hang_up();
            break;
        case Outcome::time_out:
            break;  // one second of inactivity allowed
    }
    const int code = wait_exit(call.pid);
    EXPECT_EQ(code, expected_code);
    const bool saved = outcome == Outcome::save;
    EXPECT_EQ(
        posts(shape, code, call.before, stamp(dir / call.exchange), outcome != Outcome::hang_up),
        saved);
    if (saved) {
        EXPECT_EQ(dir.read(call.exchange), "My reply\r\n");
    }
}

// A call lost after the caller typed: the host posts nothing, and the text
// comes back. Synchronet keeps MSGTMP as its own draft and offers it at the
// next post; under the other hosts the next call of the same caller offers
// the draft from the store.
class LostCall : public ::testing::TestWithParam<std::tuple<int, Outcome>> {};

TEST_P(LostCall, PostsNothingAndTheTextComesBack) {
    const Shape& shape = SHAPES[std::get<0>(GetParam())];
    const Outcome outcome = std::get<1>(GetParam());
    ScratchDir dir;
    {
        Call call(shape, dir, outcome == Outcome::time_out);
        call.open();
        call.caller.write("My reply, lost");
        if (outcome == Outcome::hang_up) {
            call.ask_to_abandon();
            call.caller.hang_up();
        }
        const int code = wait_exit(call.pid);
        EXPECT_EQ(code, 2);
        EXPECT_FALSE(posts(shape, code, call.before, stamp(dir / call.exchange),
                           outcome != Outcome::hang_up));
        if (shape.rule == Rule::synchronet) {
            EXPECT_EQ(dir.read(call.exchange), "My reply, lost\r\n");
            return;
        }
        EXPECT_FALSE(stamp(dir / call.exchange).exists);
    }
    Call next(shape, dir, false);
    next.open();
    ASSERT_TRUE(next.caller.read_until("Your last message was not saved.  Take it back? [y/N] "))
        << next.caller.seen;
    next.caller.write(
        "y, found.\x0b"
        "D");
    const int code = wait_exit(next.pid);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(posts(shape, code, next.before, stamp(dir / next.exchange), true));
    EXPECT_EQ(dir.read(next.exchange), "My reply, lost, found.\r\n");
}

INSTANTIATE_TEST_SUITE_P(EveryCallingShape, LostCall,
                         ::testing::Combine(::testing::Range(0,
                                                             static_cast<int>(std::size(SHAPES))),
                                            ::testing::Values(Outcome::hang_up, Outcome::time_out)),
                         [](const ::testing::TestParamInfo<LostCall::ParamType>& test) {
                             return std::string(SHAPES[std::get<0>(test.param)].name) + "_" +
                                    name_of(std::get<1>(test.param));
                         });

INSTANTIATE_TEST_SUITE_P(EveryCallingShape, HostOutcome,
                         ::testing::Combine(::testing::Range(0,
                                                             static_cast<int>(std::size(SHAPES))),
                                            ::testing::Values(Outcome::save, Outcome::abandon,
                                                              Outcome::hang_up, Outcome::time_out)),
                         [](const ::testing::TestParamInfo<HostOutcome::ParamType>& test) {
                             return std::string(SHAPES[std::get<0>(test.param)].name) + "_" +
                                    name_of(std::get<1>(test.param));
                         });

}  // namespace
}  // namespace vorlan::peers

// VORLAN under WWIV itself, built from its source, in both of its modes:
// "Use STDIO: Yes" (WWIV relays the caller on a pseudo-terminal a byte at a
// time, Enter as CR LF, and the wrapper adds crlf) and "Use STDIO: No" (the
// editor speaks telnet on the caller's socket, %H). A fresh installation
// (wwivconfig --initialize) gets the editor and a caller through WWIV's own
// SDK; the caller logs in with Debian's telnet, posts a message that wraps,
// reads it back, replies with a marked and inserted quote, abandons a
// message and hangs up in the middle of one. Every outcome is checked in
// WWIV's message base, byte for byte, and in the temp directory.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "real_host.hpp"

namespace vorlan::real {
namespace {

struct WwivMessage {
    std::string title;
    std::string stored;  // as WWIV keeps it
    std::string text;    // the caller's part: without WWIV's own lines and its 1Ah
};

// The caller's part of a stored post: WWIV writes the author and the date;
// for a title, a RE: line, a BY: line unless it is to All, and an empty
// line; then control lines (Ctrl-D ...), the text, and an end-of-file 1Ah.
std::string callers_part(const std::string& stored) {
    std::string text = stored;
    const auto drop_line = [&] { text.erase(0, text.find("\r\n") + 2); };
    for (int header = 0; header < 2; ++header) drop_line();
    if (text.rfind("RE:", 0) == 0) {
        drop_line();
        if (text.rfind("BY:", 0) == 0) drop_line();
        drop_line();
    }
    while (text.rfind("\x04", 0) == 0) drop_line();
    if (!text.empty() && text.back() == '\x1a') text.pop_back();
    return text;
}

// What WWIV posts of msgtmp: each 8Dh a line break, every line ending in CR LF.
std::string posted(const std::string& msgtmp) {
    std::string text;
    for (const char c : msgtmp) {
        if (c == '\x8d') {
            text += '\r';
        } else if (c != '\n') {
            text += c;
        }
    }
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line, '\r');) out += line + "\r\n";
    return out;
}

const std::string MENU = "[General]:";    // the main menu's prompt
const std::string READER = "(Read 1 of";  // the reader's prompt, on the first message

class RealWwiv : public RealHostTest {
  protected:
    RealWwiv() : RealHostTest("wwiv") {}

    std::string tool(const std::string& name) const {
        return host_build("wwiv") + "/build/" + name + "/" + name;
    }

    void make_board(bool stdio) {
        const std::string build = host_build("wwiv");
        ASSERT_TRUE(run_ok({"sh", "-c", "cp '" + build + "'/zips/*.zip ."}, dir.path));
        for (const char* t : {"bbs", "wwivd", "wwivconfig"})
            ASSERT_TRUE(run_ok({"ln", "-s", tool(t), t}, dir.path));
        ASSERT_TRUE(run_ok({"./wwivconfig", "--initialize"}, dir.path));
        // The wrapper beside the board, so that its command is short: WWIV
        // keeps 66 characters of it.
        dir.make_dir("vorlan");
        for (const char* f : {"vorlan-wwiv", "vorlan-door.sh"})
            ASSERT_TRUE(
                run_ok({"cp", std::string(VORLAN_HOSTS_DIR) + "/" + f, dir / "vorlan"}, dir.path));
        const std::string command =
            dir / (stdio ? "vorlan/vorlan-wwiv %1 %T stdio %3" : "vorlan/vorlan-wwiv %1 %T %H %3");
        const std::string fixture = build + "/build/vorlan_fixture/wwiv_fixture";
        ASSERT_TRUE(
            run_ok({fixture, "editor", dir.path, stdio ? "STDIO" : "SOCKET", command}, dir.path));
        // Account 1 is the sysop's on every WWIV board; the caller is 2, with
        // 25 screen lines.
        ASSERT_TRUE(run_ok({fixture, "user", dir.path, "1", "SYSOP", "SYSOPPW", "25"}, dir.path));
        ASSERT_TRUE(run_ok({fixture, "user", dir.path, "2", "TESTER", "SECRET", "25"}, dir.path));
        fixture_ = fixture;
        // The one listener on a port of this run; SSH, BINKP, HTTP, the
        // begin-day event, callouts and the DNS look-ups off.
        const std::string config = filled(R"({
  "wwivd": {
    "telnet_port": @PORT@, "ssh_port": -1, "binkp_port": -1, "binkp_cmd": "",
    "http_address": "127.0.0.1", "http_port": -1, "do_network_callouts": false,
    "network_callout_cmd": "", "do_beginday_event": false, "beginday_cmd": "",
    "launch_minimized": false,
    "bbses": [ { "name": "WWIV", "description": "WWIV", "key": 87, "start_node": 1,
      "end_node": 3, "local_node": 4, "require_ansi": false, "data_mode": "socket",
      "telnet_cmd": "./bbs -XT -H@H -N@N", "ssh_cmd": "", "working_directory": "" } ],
    "blocking": { "mailer_mode": false, "use_badip_txt": false, "use_goodip_txt": false,
      "max_concurrent_sessions": 2, "auto_blocklist": false, "auto_bl_sessions": 3,
      "auto_bl_seconds": 30, "use_dns_rbl": false, "dns_rbl_server": "",
      "use_dns_cc": false, "dns_cc_server": "", "block_cc_countries": [],
      "block_duration": [] }
  }
})",
                                          {{"@PORT@", std::to_string(ports.port(0))}});
        write_file(dir / "data/wwivd.json", config);
    }

    void start_board() {
        Spawn setup;
        setup.argv = {dir / "wwivd"};
        setup.env = peers::base_environment(dir.path);
        peers::set_env(setup.env, "VORLAN_BIN", VORLAN_BINARY);
        peers::set_env(setup.env, "VORLAN_DIR", VORLAN_HELP_DIR);
        setup.cwd = dir.path;
        server = std::make_unique<HostServer>(setup, dir / "wwivd.log");
        ASSERT_TRUE(server->listening(ports.port(0))) << server->log();
    }

    // WWIV's message base, through WWIV's own SDK.
    std::vector<WwivMessage> posts() {
        std::string out;
        if (!run_ok({fixture_, "dump", dir.path, "GENERAL"}, dir.path, &out)) return {};
        std::vector<WwivMessage> messages;
        for (size_t at = 0; at < out.size();) {
            WwivMessage m;
            const size_t title = out.find("\ntitle: ", at);
            const size_t size = out.find("\ntext: ", title);
            const size_t text = out.find('\n', size + 1);
            if (title == std::string::npos || size == std::string::npos ||
                text == std::string::npos)
                break;
            m.title = out.substr(title + 8, size - title - 8);
            const size_t length = std::stoul(out.substr(size + 7, text - size - 7));
            m.stored = out.substr(text + 1, length);
            m.text = callers_part(m.stored);
            messages.push_back(m);
            at = text + 1 + length + 1;
        }
        return messages;
    }

    // The exchange file of the editor that runs now, as the wrapper was
    // given it: in the temp directory of the instance WWIV chose.
    void find_msgtmp() {
        const std::vector<pid_t> editors = server->editors();
        ASSERT_EQ(editors.size(), 1u);
        msgtmp_ = environment_of(editors[0], "VORLAN_MSGTMP");
        ASSERT_EQ(msgtmp_.substr(msgtmp_.rfind('/')), "/msgtmp");
    }

    // The caller's last row that holds anything.
    std::string last_row(Caller& caller) {
        const auto rows = caller.screen();
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
            if (!r->empty()) return *r;
        }
        return "";
    }

    // Answers WWIV's questions and pauses on the way to the main menu.
    bool to_menu(Caller& caller) {
        return peers::eventually(
            [&] {
                const std::string row = last_row(caller);
                if (row.find(MENU) != std::string::npos) return true;
                if (row.find("More? [Y/n/c]") != std::string::npos ||
                    row.find("[PAUSE]") != std::string::npos) {
                    caller.type("y");
                } else if (row.find("Scan All Message Areas For New Messages?") !=
                           std::string::npos) {
                    caller.type("n");
                } else {
                    return false;
                }
                peers::eventually([&] { return last_row(caller) != row; }, 5000);
                return false;
            },
            WAIT_MS);
    }

    // From the main menu: a new post; the editor is up.
    void start_post(Caller& caller, const std::string& title) {
        caller.type("p");
        ASSERT_TRUE(caller.see("Title:")) << caller.dump();
        caller.line(title);
        enter_editor(caller, false);
        if (HasFatalFailure()) return;
        find_msgtmp();
    }

    // From WWIV's reader: a reply ("W") to the message read; the editor is up.
    void start_reply(Caller& caller) {
        caller.line("w");
        ASSERT_TRUE(caller.see("Title: Re: Wrapped")) << caller.dump();
        caller.line("");
        enter_editor(caller, true);
        if (HasFatalFailure()) return;
        find_msgtmp();
    }

    // WWIV takes a file as saved when its time, in whole seconds, changed:
    // the save must not fall into the second in which WWIV wrote it.
    void after_the_second_written(const std::string& path) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        ASSERT_TRUE(peers::eventually([&] { return std::time(nullptr) > st.st_mtime; }, WAIT_MS));
    }

    void run(bool stdio) {
        make_board(stdio);
        if (HasFatalFailure()) return;
        start_board();
        if (HasFatalFailure()) return;
        Caller caller(dir, ports.port(0), Enter::cr_lf);
        ASSERT_TRUE(caller.started());
        ASSERT_TRUE(caller.see("NN:")) << caller.dump() << server->log();
        caller.line("TESTER");
        ASSERT_TRUE(caller.see("PW:")) << caller.dump();
        caller.line("SECRET");
        ASSERT_TRUE(to_menu(caller)) << caller.dump();

        // A message that wraps. The editor runs on the line the recipe's
        // mode gives it, with the caller's rows (%3); every Enter of this
        // telnet client reaches it as one Enter, with no bell for a LF.
        start_post(caller, "Wrapped");
        if (HasFatalFailure()) return;
        expect_editor_line(*server, stdio ? "stdio,crlf,utf8,vt" : ",telnet,utf8,vt", !stdio, "25");
        const int bells = caller.bells();
        caller.type(PARAGRAPH);
        caller.keys({"Enter"});
        caller.type(SECOND);
        ASSERT_TRUE(caller.see(SECOND)) << caller.dump();
        const std::string saved = soft_wrapped(PARAGRAPH) + "\r\n" + SECOND + "\r\n";
        caller.keys({"C-k", "d"});
        ASSERT_TRUE(peers::eventually([&] { return posts().size() == 1; }, WAIT_MS))
            << caller.dump() << server->log();
        std::vector<WwivMessage> messages = posts();
        EXPECT_EQ(messages[0].title, "Wrapped");
        EXPECT_EQ(messages[0].text, posted(saved)) << messages[0].stored;
        ASSERT_TRUE(to_menu(caller)) << caller.dump();
        EXPECT_EQ(caller.bells(), bells) << "a bell rang while the caller typed";

        // Read back through WWIV's reader: the soft end is a line break there.
        caller.type("s");
        ASSERT_TRUE(caller.see("Start listing at (1-1):")) << caller.dump();
        caller.line("1");
        ASSERT_TRUE(caller.see(READER)) << caller.dump();
        caller.line("1");
        ASSERT_TRUE(caller.see("Subj: Wrapped")) << caller.dump();
        const size_t cut = PARAGRAPH.rfind(' ', 74);
        ASSERT_TRUE(caller.see(PARAGRAPH.substr(0, cut))) << caller.dump();
        ASSERT_TRUE(caller.see(PARAGRAPH.substr(cut + 1))) << caller.dump();
        ASSERT_TRUE(caller.see(SECOND)) << caller.dump();

        // A reply: WWIV leaves the message in msgtmp; the caller marks its
        // second paragraph and inserts it under a line of the reply.
        start_reply(caller);
        if (HasFatalFailure()) return;
        std::string quoted;
        insert_second_as_quote(caller, msgtmp_, quoted);
        if (HasFatalFailure()) return;
        after_the_second_written(msgtmp_);
        if (HasFatalFailure()) return;
        caller.keys({"C-k", "d"});
        ASSERT_TRUE(peers::eventually([&] { return posts().size() == 2; }, WAIT_MS))
            << caller.dump();
        messages = posts();
        EXPECT_EQ(messages[1].title, "Re: Wrapped");
        EXPECT_EQ(messages[1].text, posted("Quoting you:\r\n" + quoted + "\r\n"))
            << messages[1].stored;

        // An abandoned reply: nothing is posted, msgtmp is gone.
        ASSERT_TRUE(caller.see(READER)) << caller.dump();
        start_reply(caller);
        if (HasFatalFailure()) return;
        caller.type("Never to be posted.");
        abandon(caller);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(caller.see(READER)) << caller.dump();
        EXPECT_EQ(posts().size(), 2u);
        EXPECT_FALSE(peers::stamp(msgtmp_).exists);
        caller.line("q");
        ASSERT_TRUE(to_menu(caller)) << caller.dump();

        // The caller hangs up while writing: the editor ends, WWIV's
        // process for the caller ends, nothing is posted.
        start_post(caller, "Cut off");
        if (HasFatalFailure()) return;
        hang_up_while_writing(caller, *server);
        if (HasFatalFailure()) return;
        EXPECT_EQ(posts().size(), 2u);
        EXPECT_FALSE(peers::stamp(msgtmp_).exists);
        EXPECT_TRUE(server->alive()) << server->log();
    }

    std::string fixture_;
    std::string msgtmp_;
};

TEST_F(RealWwiv, UseStdioYes) {
    run(true);
}

TEST_F(RealWwiv, UseStdioNoOnTheSocket) {
    run(false);
}

}  // namespace
}  // namespace vorlan::real

// VORLAN under WWIV itself, built from its source, in both of its modes:
// "Use STDIO: Yes" (WWIV relays the caller on a pseudo-terminal a byte at a
// time, Enter as CR LF, and the wrapper adds crlf) and "Use STDIO: No" (the
// editor speaks telnet on the caller's socket, %H). VORLAN is installed and
// set up as the recipe tells a sysop: the installed wrapper linked from a
// short path, entered in wwivconfig's own screens, the drafts in the
// installed settings file. A fresh installation (wwivconfig --initialize)
// gets a caller through WWIV's own SDK, who logs in with Debian's telnet on
// a terminal that speaks UTF-8, picks the editor under Defaults, posts a
// message that wraps, reads it back, replies with a marked and inserted
// quote, abandons a message and hangs up in the middle of one; then calls
// again on a terminal of 50 rows (answering No to WWIV's question whether
// to use them), on the node the hang-up left free, takes the draft back and
// writes on past the bottom of the screen. Every outcome is checked in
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

    void make_board(bool stdio) override {
        const std::string build = host_build("wwiv");
        ASSERT_TRUE(run_ok({"sh", "-c", "cp '" + build + "'/zips/*.zip ."}, dir.path));
        for (const char* t : {"bbs", "wwivd", "wwivconfig"})
            ASSERT_TRUE(run_ok({"ln", "-s", tool(t), t}, dir.path));
        ASSERT_TRUE(run_ok({"./wwivconfig", "--initialize"}, dir.path));
        installed_ = install_vorlan(dir / "vorlan", "VORLAN_DRAFTS=" + dir / "drafts" + "\n");
        if (HasFailure()) return;
        // WWIV keeps 66 characters of the command: the installed wrapper is
        // linked from a shorter path, as the recipe says.
        ASSERT_TRUE(
            run_ok({"ln", "-s", installed_.wrapper("vorlan-wwiv"), dir / "vorlan-wwiv"}, dir.path));
        const std::string fixture = build + "/build/vorlan_fixture/wwiv_fixture";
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
        add_editor(dir / (stdio ? "vorlan-wwiv %1 %T stdio %3" : "vorlan-wwiv %1 %T %H %3"), stdio);
    }

    // The editor as the recipe tells a sysop to add it, in wwivconfig's own
    // screens: E. External Editor Configuration, I to insert it, then each
    // field in turn (a space changes a choice, Enter goes to the next).
    void add_editor(const std::string& command, bool stdio) {
        Tmux sysop(VORLAN_TMUX, dir.path);
        ASSERT_TRUE(
            sysop.start("./wwivconfig; echo wwivconfig ended; exec sleep 600", dir.path, {}));
        const auto see = [&](const std::string& text) {
            EXPECT_TRUE(sysop.wait_for(text, WAIT_MS)) << "no " << text << "\n" << sysop.dump();
            return !HasFailure();
        };
        if (!see("E. External Editor Configuration")) return;
        sysop.text("E");
        if (!see("Select Editor")) return;
        sysop.text("I");
        if (!see("Insert before which (1-1)")) return;
        sysop.text("1");
        sysop.keys({"Enter"});
        if (!see("Use STDIO:")) return;
        sysop.text("VORLAN");
        sysop.keys({"Enter", "Space", "Enter"});  // Name; BBS Type: QuickBBS
        if (stdio) sysop.keys({"Space"});
        sysop.keys({"Enter", "Enter"});  // Use STDIO; Use Temp: Yes
        sysop.text(command);
        sysop.keys({"Enter"});  // Remote
        sysop.text(command);
        sysop.keys({"Enter"});  // Local
        for (const std::string& field : std::vector<std::string>{
                 "Name: VORLAN", "BBS Type: QuickBBS", stdio ? "Use STDIO: Yes" : "Use STDIO: No",
                 "Use Temp: Yes", "Remote: " + command, "Local: " + command}) {
            if (!see(field)) return;
        }
        sysop.keys({"Escape"});
        if (!see("1. VORLAN")) return;
        sysop.keys({"Escape"});
        if (!see("Q. Quit")) return;
        sysop.text("Q");
        see("wwivconfig ended");
    }

    void start_board() override {
        Spawn setup;
        setup.argv = {dir / "wwivd"};
        setup.env = peers::base_environment(dir.path);
        setup.cwd = dir.path;
        server = std::make_unique<HostServer>(setup, dir / "wwivd.log", installed_.program());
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
                               std::string::npos ||
                           row.find("detected.  Use it?") != std::string::npos) {
                    caller.type("n");
                } else {
                    return false;
                }
                peers::eventually([&] { return last_row(caller) != row; }, 5000);
                return false;
            },
            WAIT_MS);
    }

    // From the main menu: a new post; the editor is up, and asks about the
    // caller's draft when there is one.
    void start_post(Caller& caller, const std::string& title, bool draft = false) {
        caller.type("p");
        ASSERT_TRUE(caller.see("Title:")) << caller.dump();
        caller.line(title);
        enter_editor(caller, false, draft);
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

    void log_in(Caller& caller) {
        ASSERT_TRUE(caller.started());
        ASSERT_TRUE(caller.see("NN:")) << caller.dump() << server->log();
        caller.line("TESTER");
        ASSERT_TRUE(caller.see("PW:")) << caller.dump();
        caller.line("SECRET");
        ASSERT_TRUE(to_menu(caller)) << caller.dump();
    }

    // The caller picks the editor under Defaults, as the recipe says: 9,
    // its number, Enter.
    void choose_editor(Caller& caller) {
        caller.type("d");
        ASSERT_TRUE(caller.see("Defaults:")) << caller.dump();
        caller.type("9");
        ASSERT_TRUE(caller.see("1) VORLAN")) << caller.dump();
        caller.line("1");
        ASSERT_TRUE(peers::eventually(
            [&] {
                return last_row(caller).find("Defaults:") != std::string::npos &&
                       !caller.see("Which editor", 0);
            },
            WAIT_MS))
            << caller.dump();
        caller.type("q");
        ASSERT_TRUE(to_menu(caller)) << caller.dump();
    }

    void first_call(bool stdio) override {
        Caller caller(dir, ports.port(0), Enter::cr_lf);
        log_in(caller);
        if (HasFatalFailure()) return;
        choose_editor(caller);
        if (HasFatalFailure()) return;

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

    // The same caller again, on a terminal of 50 rows whose size WWIV
    // detects and the caller does not take (WWIV keeps its 25): the same
    // instance's temp directory, the draft of the call that was lost
    // offered and taken back. The editor draws the 25 rows of WWIV's
    // pseudo-terminal with Use STDIO: Yes, and the caller's 50 on the
    // socket, where the caller's telnet tells them.
    void second_call(bool stdio) override {
        const std::string first_msgtmp = msgtmp_;
        Caller caller(dir, ports.port(0), Enter::cr_lf, 50);
        log_in(caller);
        if (HasFatalFailure()) return;
        start_post(caller, "Taken back", true);
        if (HasFatalFailure()) return;
        EXPECT_EQ(msgtmp_, first_msgtmp);
        std::string saved;
        take_back_and_write_on(caller, stdio ? 25 : 50, saved);
        if (HasFatalFailure()) return;
        caller.keys({"C-k", "d"});
        ASSERT_TRUE(peers::eventually([&] { return posts().size() == 3; }, WAIT_MS))
            << caller.dump();
        const std::vector<WwivMessage> messages = posts();
        EXPECT_EQ(messages[2].title, "Taken back");
        EXPECT_EQ(messages[2].text, posted(saved)) << messages[2].stored;
    }

    Installed installed_;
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

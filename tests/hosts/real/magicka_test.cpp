// VORLAN under Magicka itself, built from its source, in both of its modes:
// "External Editor Stdio = true" (Magicka relays the caller on its own
// pseudo-terminal) and "= false" (the editor owns the caller's telnet
// socket, VORLAN_MAGICKA_MODE=socket). VORLAN is installed and set up as
// the recipe tells a sysop: the installed wrapper in Magicka's bbs.ini, the
// drafts in the installed settings file, Magicka started with SIGPIPE
// ignored. A caller created for the test in Magicka's user database, whose
// terminal speaks UTF-8, logs in with Debian's telnet, posts a message that
// wraps, reads it back, replies with a marked and inserted quote, abandons
// a message and hangs up in the middle of one; then calls again on a
// terminal of 50 rows, on the node the hang-up left free, takes the draft
// back and writes on past the bottom of the screen. Every outcome is
// checked in Magicka's JAM message base, byte for byte, and in node1.
#include <sys/utsname.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "real_host.hpp"

namespace vorlan::real {
namespace {

// A message of Magicka's JAM base (.jhr headers, .jdt texts).
struct JamMessage {
    std::string subject;
    std::string text;
    bool deleted = false;
};

uint32_t u32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

std::vector<JamMessage> jam_messages(const std::string& base) {
    std::vector<JamMessage> messages;
    const std::string headers = read_file(base + ".jhr");
    const std::string texts = read_file(base + ".jdt");
    constexpr size_t BASE_HEADER = 1024, MESSAGE_HEADER = 76;
    constexpr uint16_t SUBJECT = 6;
    for (size_t at = BASE_HEADER; at + MESSAGE_HEADER <= headers.size();) {
        if (headers.compare(at, 4, std::string("JAM\0", 4)) != 0) {
            ADD_FAILURE() << "no JAM header at " << at;
            break;
        }
        const uint32_t fields = u32(headers, at + 8);
        JamMessage m;
        m.deleted = (u32(headers, at + 52) & 0x80000000u) != 0;
        const uint32_t offset = u32(headers, at + 60), length = u32(headers, at + 64);
        m.text = texts.substr(offset, length);
        for (size_t f = at + MESSAGE_HEADER; f + 8 <= at + MESSAGE_HEADER + fields;) {
            const uint16_t id = static_cast<uint16_t>(static_cast<uint8_t>(headers[f]) |
                                                      static_cast<uint8_t>(headers[f + 1]) << 8);
            const uint32_t size = u32(headers, f + 4);
            if (id == SUBJECT) m.subject = headers.substr(f + 8, size);
            f += 8 + size;
        }
        messages.push_back(m);
        at += MESSAGE_HEADER + fields;
    }
    return messages;
}

// What Magicka posts of MSGTMP: LF and NUL taken out, its tagline added.
std::string posted(const std::string& msgtmp) {
    std::string text;
    for (const char c : msgtmp) {
        if (c != '\n' && c != '\0') text += c;
    }
    utsname name{};
    ::uname(&name);
    return text + "\r--- MagickaBBS v0.9alpha (" + name.sysname + "/" + name.machine +
           ")\r * Origin: A board for the test \r";
}

const std::string READER = "R Reply, Q Quit";  // Magicka's reader, under a message

class RealMagicka : public RealHostTest {
  protected:
    RealMagicka() : RealHostTest("magicka") {}

    // Magicka's BBS directory, as its sysop would set it up, with one caller.
    void make_board(bool stdio) override {
        const std::string dist = host_build("magicka") + "/magicka/dist";
        ASSERT_TRUE(run_ok({"cp", "-r", dist + "/ansis", dist + "/menus", dist + "/scripts",
                            dist + "/magicka.strings", dir.path},
                           dir.path));
        for (const char* d : {"config", "logs", "msgs", "files", "files/misc"}) dir.make_dir(d);
        for (const char* f : {"s10.ini", "archivers.ini", "protocols.ini", "doors.ini"})
            ASSERT_TRUE(run_ok({"cp", dist + "/config/" + f, dir / "config"}, dir.path));
        installed_ = install_vorlan(dir / "vorlan", "VORLAN_DRAFTS=" + dir / "drafts" + "\n");
        if (HasFailure()) return;
        const std::string editor = installed_.wrapper("vorlan-magicka");
        // Every network feature off, the one listener on a port of this run.
        write_file(dir / "config/bbs.ini",
                   filled(R"([main]
Codepage = CP437
Telnet Port = @PORT@
BBS Name = Test Board
Sysop Name = sysop
nodes = 4
New User Level = 10
Default Tagline = A board for the test
External Editor Cmd = @EDITOR@
External Editor Stdio = @STDIO@
External Editor Codepage = CP437
Fork = false
Enable WWW = false
Enable SSH = false
Enable IPv6 = false
Broadcast Enable = false
IP Guard Enable = false
Root Menu = main
Date Style = EU
Main AKA = 1:2/3.4

[paths]
Config Path = @BBS@/config
String File = @BBS@/magicka.strings
PID File = @BBS@/magicka.pid
ANSI Path = @BBS@/ansis
BBS Path = @BBS@
Log Path = @BBS@/logs
Script Path = @BBS@/scripts
Echomail Semaphore = @BBS@/echomail.out
Netmail Semaphore = @BBS@/netmail.out
Menu Path = @BBS@/menus

[mail conferences]
Local Mail = @BBS@/config/localmail.ini

[file directories]
General Files = @BBS@/config/filesgen.ini
)",
                          {{"@PORT@", std::to_string(ports.port(0))},
                           {"@EDITOR@", stdio ? editor : "VORLAN_MAGICKA_MODE=socket " + editor},
                           {"@STDIO@", stdio ? "true" : "false"},
                           {"@BBS@", dir.path}}));
        write_file(dir / "config/localmail.ini", filled(R"([main]
Visible Sec Level = 10
Networked = false
Real Names = false

[General]
Read Sec Level = 10
Write Sec Level = 10
Path = @BBS@/msgs/general
Type = Local
QWK Name = GENERAL
)",
                                                        {{"@BBS@", dir.path}}));
        write_file(dir / "config/filesgen.ini", filled(R"([main]
Visible Sec Level = 10

[Misc]
Database = files_misc
Download Sec Level = 10
Upload Sec Level = 10
Upload Path = @BBS@/files/misc
)",
                                                       {{"@BBS@", dir.path}}));
        // The caller, in Magicka's user database: its password is the
        // SHA-256 of the password and the salt, as Magicka checks it; it
        // uses the external editor (YES), and its terminal speaks UTF-8
        // (code page 1), which Magicka converts to and from the editor's
        // code page 437 in stdio mode, and passes as it is on the socket.
        const std::string columns =
            "loginname TEXT COLLATE NOCASE, password TEXT, salt TEXT, firstname TEXT, "
            "lastname TEXT, email TEXT, location TEXT, sec_level INTEGER, last_on INTEGER, "
            "time_left INTEGER, cur_mail_conf INTEGER, cur_mail_area INTEGER, "
            "cur_file_sub INTEGER, cur_file_dir INTEGER, times_on INTEGER, "
            "bwavepktno INTEGER, archiver INTEGER, protocol INTEGER, nodemsgs INTEGER, "
            "codepage INTEGER, exteditor INTEGER, bwavestyle INTEGER, signature TEXT, "
            "autosig INTEGER";
        std::string hash;
        ASSERT_TRUE(
            run_ok({"sh", "-c", "printf %s secretSALTSALTSA | sha256sum"}, dir.path, &hash));
        hash = hash.substr(0, 64);
        ASSERT_TRUE(run_ok(
            {"sqlite3", "users.sq3",
             "CREATE TABLE users (Id INTEGER PRIMARY KEY, " + columns +
                 "); INSERT INTO users VALUES (1, 'tester', '" + hash +
                 "', 'SALTSALTSA', 'Test', 'Caller', 'tester@example.invalid', 'Here', 10, 0, "
                 "60, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, '', 0);"},
            dir.path));
    }

    // As the recipe starts Magicka: in its BBS directory, where the wrapper
    // finds node1, with SIGPIPE ignored, which Magicka keeps and so lives
    // through writing to a caller gone in socket mode.
    void start_board() override {
        Spawn setup;
        setup.argv = {
            "/bin/sh", "-c",
            "trap '' PIPE; exec '" + host_build("magicka") + "/magicka/magicka' config/bbs.ini"};
        setup.env = peers::base_environment(dir.path);
        setup.cwd = dir.path;
        server = std::make_unique<HostServer>(setup, dir / "magicka.log", installed_.program());
        ASSERT_TRUE(server->listening(ports.port(0))) << server->log();
    }

    void log_in(Caller& caller) {
        ASSERT_TRUE(caller.started());
        ASSERT_TRUE(caller.see("Login:>")) << caller.dump();
        caller.line("tester");
        ASSERT_TRUE(caller.see("Password:>")) << caller.dump();
        caller.line("secret");
        ASSERT_TRUE(caller.see("quick login? (Y/N)")) << caller.dump();
        caller.type("y");
        ASSERT_TRUE(caller.see("[Time Left")) << caller.dump();
        caller.type("m");
        ASSERT_TRUE(caller.see("Conference: (0) Local Mail")) << caller.dump();
    }

    std::vector<JamMessage> posts() { return jam_messages(dir / "msgs/general"); }

    // From the mail menu: a new message to ALL; the editor is up, and asks
    // about the caller's draft when there is one.
    void start_post(Caller& caller, const std::string& subject, bool draft = false) {
        caller.type("p");
        ASSERT_TRUE(caller.see("TO:")) << caller.dump();
        caller.line("");
        ASSERT_TRUE(caller.see("SUBJECT:")) << caller.dump();
        caller.line(subject);
        enter_editor(caller, false, draft);
    }

    // From Magicka's reader: a reply to the message shown; the editor is up.
    void start_reply(Caller& caller) {
        caller.type("r");
        ASSERT_TRUE(caller.see("Change Subject? (Y/N)")) << caller.dump();
        caller.type("n");
        enter_editor(caller, true);
    }

    // Magicka drops the LF of a CR LF itself in stdio mode. On the socket
    // the editor would find the LF of the Enter that ended the subject,
    // which Magicka leaves behind, and take it for the key that its opening
    // screen waits for: telnet's CR NUL there.
    static Enter enter_for(bool stdio) { return stdio ? Enter::cr_lf : Enter::cr_nul; }

    void first_call(bool stdio) override {
        Caller caller(dir, ports.port(0), enter_for(stdio));
        log_in(caller);
        if (HasFatalFailure()) return;

        // A message that wraps. The editor runs on the line the recipe's
        // mode gives it, with Magicka's 24 rows in stdio mode.
        start_post(caller, "Wrapped");
        if (HasFatalFailure()) return;
        expect_editor_line(*server, stdio ? "stdio,vt" : ",telnet,utf8,vt", !stdio,
                           stdio ? "24" : "");
        caller.type(PARAGRAPH);
        caller.keys({"Enter"});
        caller.type(SECOND);
        std::string saved = soft_wrapped(PARAGRAPH) + "\r\n" + SECOND + "\r\n";
        if (stdio) {
            // Typed in UTF-8, written as code page 437 (82h is e acute).
            caller.keys({"Enter"});
            caller.type("Caf\xC3\xA9 au lait.");
            ASSERT_TRUE(caller.see("Caf\xC3\xA9 au lait.")) << caller.dump();
            saved += "Caf\x82 au lait.\r\n";
        }
        ASSERT_TRUE(caller.see(SECOND)) << caller.dump();
        caller.keys({"C-k", "d"});
        ASSERT_TRUE(caller.see("[Time Left")) << caller.dump();
        EXPECT_EQ(read_file(dir / "node1/MSGTMP"), saved);
        std::vector<JamMessage> messages = posts();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].subject, "Wrapped");
        EXPECT_EQ(messages[0].text, posted(saved));

        // Read back through Magicka's reader.
        caller.type("d");
        ASSERT_TRUE(caller.see("Read message [1-1]")) << caller.dump();
        caller.line("1");
        ASSERT_TRUE(caller.see("Subject : Wrapped")) << caller.dump();
        ASSERT_TRUE(caller.see(SECOND)) << caller.dump();
        const size_t cut = PARAGRAPH.rfind(' ', 74);
        ASSERT_TRUE(caller.see(PARAGRAPH.substr(0, cut))) << caller.dump();
        if (stdio) {
            ASSERT_TRUE(caller.see("Caf\xC3\xA9 au lait.")) << caller.dump();
        }

        // A reply: Magicka leaves the message in MSGTMP; the caller marks its
        // second paragraph and inserts it under a line of the reply.
        start_reply(caller);
        if (HasFatalFailure()) return;
        std::string quoted;
        insert_second_as_quote(caller, dir / "node1/MSGTMP", quoted);
        if (HasFatalFailure()) return;
        caller.keys({"C-k", "d"});
        ASSERT_TRUE(peers::eventually([&] { return posts().size() == 2; }, WAIT_MS))
            << caller.dump();
        const std::string reply = "Quoting you:\r\n" + quoted + "\r\n";
        EXPECT_EQ(read_file(dir / "node1/MSGTMP"), reply);
        messages = posts();
        EXPECT_EQ(messages[1].subject, "RE: Wrapped");
        EXPECT_EQ(messages[1].text, posted(reply));

        // An abandoned reply: MSGTMP held the quote, which Magicka posts if
        // it is left. Nothing is posted, MSGTMP is gone.
        ASSERT_TRUE(caller.see(READER)) << caller.dump();
        start_reply(caller);
        if (HasFatalFailure()) return;
        caller.type("Never to be posted.");
        abandon(caller);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(caller.see(READER)) << caller.dump();
        EXPECT_EQ(posts().size(), 2u);
        EXPECT_FALSE(dir.exists("node1/MSGTMP"));
        caller.type("q");
        ASSERT_TRUE(caller.see("[Time Left")) << caller.dump();

        // The caller hangs up while writing: the editor ends, Magicka's
        // process for the caller ends, nothing is posted.
        start_post(caller, "Cut off");
        if (HasFatalFailure()) return;
        hang_up_while_writing(caller, *server);
        if (HasFatalFailure()) return;
        EXPECT_EQ(posts().size(), 2u);
        EXPECT_FALSE(dir.exists("node1/MSGTMP"));
        EXPECT_TRUE(server->alive()) << server->log();
        // Magicka's process for the caller ended as it should: the node is
        // no longer marked in use.
        EXPECT_FALSE(dir.exists("nodeinuse.1")) << server->log();
    }

    // The same caller again, on a terminal of 50 rows: node 1 once more,
    // the draft of the call that was lost offered and taken back. The
    // editor draws Magicka's 24 rows in stdio mode, the caller's 50 on the
    // socket, where the caller's telnet tells them.
    void second_call(bool stdio) override {
        Caller caller(dir, ports.port(0), enter_for(stdio), 50);
        log_in(caller);
        if (HasFatalFailure()) return;
        start_post(caller, "Taken back", true);
        if (HasFatalFailure()) return;
        const std::vector<pid_t> editors = server->editors();
        ASSERT_EQ(editors.size(), 1u);
        EXPECT_EQ(environment_of(editors[0], "VORLAN_MSGTMP"), dir / "node1/MSGTMP");
        std::string saved;
        take_back_and_write_on(caller, stdio ? 24 : 50, saved);
        if (HasFatalFailure()) return;
        caller.keys({"C-k", "d"});
        ASSERT_TRUE(peers::eventually([&] { return posts().size() == 3; }, WAIT_MS))
            << caller.dump();
        EXPECT_EQ(read_file(dir / "node1/MSGTMP"), saved);
        const std::vector<JamMessage> messages = posts();
        EXPECT_EQ(messages[2].subject, "Taken back");
        EXPECT_EQ(messages[2].text, posted(saved));
    }

    Installed installed_;
};

TEST_F(RealMagicka, ExternalEditorStdioTrue) {
    run(true);
}

TEST_F(RealMagicka, ExternalEditorStdioFalseOnTheSocket) {
    run(false);
}

}  // namespace
}  // namespace vorlan::real

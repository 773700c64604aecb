/*
 * Runs a real BBS host on loopback, drives a caller's telnet against it, and checks the editor the
 * host starts. A test installs the program, claims ports with a PortBlock, starts a HostServer and
 * connects a Caller; the helpers then type into the caller's pane and wait for text on its screen.
 * What happens on the host's side is read from /proc: who listens, which descendants run the
 * editor, and with what environment. Helpers that use ASSERT return only from themselves, so their
 * callers must look at HasFatalFailure before going on.
 */
#include "real_host.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "launch.hpp"

namespace vorlan::real {

namespace {

using launch::now_ms;

// readlink writes no terminating NUL, so the string is built from the length it returns. A process
// that is gone, or whose link may not be read, gives an empty string, which matches no program.
std::string executable_of(pid_t pid) {
    char path[PATH_MAX];
    const ssize_t n =
        ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Binds and closes again without ever listening, so the port is left for the host to take.
// SO_REUSEADDR is not set, so a port with connections still in TIME_WAIT counts as taken too.
bool port_free(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

// Whether process `pid` itself listens on 127.0.0.1:port: the listening
// socket of /proc/net/tcp among its descriptors. Asked without connecting,
// which a host would take for a caller.
bool listens_on(pid_t pid, int port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // the column names
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::vector<std::string> sockets;
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        // State 0A is LISTEN. The inode is put in the form that a descriptor's link in
        // /proc/<pid>/fd has, so the two can be compared as text below.
        if (address == local && state == "0A") sockets.push_back("socket:[" + inode + "]");
    }
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        char target[64];
        const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n > 0 && std::find(sockets.begin(), sockets.end(),
                               std::string(target, static_cast<size_t>(n))) != sockets.end())
            found = true;
    }
    ::closedir(dir);
    return found;
}

// A word for sh, in single quotes.
std::string quoted(const std::string& word) {
    // Nothing is special to sh inside single quotes but the quote itself, which has to end the
    // word, stand escaped and open it again: it's becomes 'it'\''s'.
    std::string q = "'";
    for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

std::string host_build(const std::string& host) {
    return std::string(VORLAN_REAL_HOSTS) + "/" + host;
}

// Both marks count by their content, as read_file gives an empty string for a missing file: an
// empty stamp means not built. A skip reason wins over a stamp that is also there.
HostState host_state(const std::string& host) {
    HostState state;
    state.why = read_file(std::string(VORLAN_REAL_HOSTS) + "/" + host + ".skipped");
    state.skipped = !state.why.empty();
    state.built = !state.skipped && !read_file(host_build(host) + "/built.stamp").empty();
    if (!state.built && !state.skipped)
        state.why =
            "FAILED: " + host + " is not built: ctest -R hosts.build." + host + " builds it\n";
    return state;
}

std::string environment_of(pid_t pid, const std::string& name) {
    const std::string all = read_file("/proc/" + std::to_string(pid) + "/environ");
    const std::string key = name + "=";
    // Entries are separated by NUL. The name is compared only at the start of an entry, so PORT1
    // does not match inside VORLAN_PORT1=. A variable that is not set and one set to nothing both
    // give an empty string.
    for (size_t at = 0; at < all.size();) {
        const size_t end = std::min(all.find('\0', at), all.size());
        if (all.compare(at, key.size(), key) == 0)
            return all.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return "";
}

// A file that cannot be opened reads as empty; host_state, bells and environment_of rely on this.
// Binary mode keeps CR, LF and NUL as they are for the byte for byte checks.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string filled(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& values) {
    // The values go in one after another, so a value may hold a placeholder that stands later in
    // the list. The search goes on behind the inserted text, so a value that contains its own
    // placeholder does not loop.
    for (const auto& [holder, value] : values) {
        for (size_t at = text.find(holder); at != std::string::npos;
             at = text.find(holder, at + value.size()))
            text.replace(at, holder.size(), value);
    }
    return text;
}

bool run_ok(const std::vector<std::string>& argv, const std::string& cwd, std::string* output) {
    // run_tool has no directory of its own: through sh, which enters it.
    std::string command = "cd ";
    command += quoted(cwd);
    // A failed cd ends sh with an error before the tool runs; exec makes the tool's exit code the
    // one that run_tool returns.
    command += " && exec";
    for (const std::string& a : argv) {
        command += ' ';
        command += quoted(a);
    }
    std::string out;
    const int code =
        peers::run_tool({"/bin/sh", "-c", command}, peers::base_environment(cwd), &out);
    if (output != nullptr) *output = out;
    if (code != 0) ADD_FAILURE() << argv[0] << " ended with " << code << ":\n" << out;
    return code == 0;
}

// The prefix must contain a slash: the install runs in its parent directory, /x for /x/vorlan. The
// settings are appended, so what the installed file already says stays in front of them. After a
// failed install nothing is appended, and run_ok has already recorded the failure.
Installed install_vorlan(const std::string& prefix, const std::string& settings) {
    Installed installed{prefix};
    // The component, whose manifest is the package's: the build's own
    // install_manifest.txt is make uninstall's, which another test may be
    // reading.
    if (run_ok({VORLAN_CMAKE, "--install", VORLAN_BUILD_DIR, "--prefix", prefix, "--component",
                "vorlan"},
               prefix.substr(0, prefix.rfind('/')))) {
        std::ofstream(installed.settings(), std::ios::app) << settings;
    }
    return installed;
}

PortBlock::PortBlock(int count) {
    // Below the kernel's range for outgoing connections (32768 and up).
    std::mt19937 random(static_cast<unsigned>(::getpid() ^ now_ms()));
    for (int attempt = 0; attempt < 200 && locks_.empty(); ++attempt) {
        // Blocks start at multiples of ten from 20000 to 31990, so blocks of up to ten ports
        // either coincide or do not touch, and the highest port is 31999.
        const int first = 20000 + static_cast<int>(random() % 1200) * 10;
        std::vector<int> held;
        bool ok = true;
        for (int i = 0; i < count && ok; ++i) {
            const std::string name = "/tmp/vorlan-host-port-" + std::to_string(first + i) + ".lock";
            const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            // The lock is taken before the port is tried, so two test processes cannot both find
            // the same port free. LOCK_NB makes a block held elsewhere fail at once, and another
            // one is drawn.
            ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && port_free(first + i);
            if (fd >= 0) held.push_back(fd);
        }
        if (ok) {
            first_ = first;
            // The open descriptors are the claim: the locks last until the destructor closes them,
            // or until the process ends. The empty files in /tmp stay behind and mean nothing
            // without a lock.
            locks_ = held;
        } else {
            for (const int fd : held) ::close(fd);
        }
    }
    if (locks_.empty()) ADD_FAILURE() << "no free block of " << count << " loopback ports";
}

PortBlock::~PortBlock() {
    for (const int fd : locks_) ::close(fd);
}

HostServer::HostServer(const Spawn& setup, const std::string& log, const std::string& program)
    : log_(log), program_(program) {
    Spawn s = setup;
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    s.out = s.err = out;
    pid_ = peers::spawn(s);
    ::close(out);
}

HostServer::~HostServer() {
    end();
}

// Also reaps the server once it has ended. pid_ is then -1, so a number the kernel may give to
// another process is no longer used for the server.
bool HostServer::alive() {
    if (pid_ < 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool HostServer::listening(int port) {
    // A server that dies ends the wait early instead of using up WAIT_MS; the second alive() then
    // turns that into false.
    return peers::eventually([&] { return !alive() || listens_on(pid_, port); }, WAIT_MS) &&
           alive();
}

std::string HostServer::log() const {
    return read_file(log_);
}

std::vector<pid_t> HostServer::descendants() const {
    return launch::descendants(pid_);
}

std::vector<pid_t> HostServer::editors() const {
    std::vector<pid_t> found;
    char binary[PATH_MAX];
    // The link in /proc names the resolved file, so the program's path is resolved too before
    // comparing. A wrapper's shell has another executable and is not counted.
    if (::realpath(program_.c_str(), binary) == nullptr) return found;
    for (const pid_t p : descendants()) {
        if (executable_of(p) == binary) found.push_back(p);
    }
    return found;
}

void HostServer::end() {
    if (pid_ < 0) return;
    // The whole tree first: a process whose parent ends is no longer below
    // the server, and would be missed.
    std::vector<pid_t> tree = descendants();
    tree.push_back(pid_);
    // Everything gets five seconds to end on SIGTERM before SIGKILL follows.
    for (const int signal : {SIGTERM, SIGKILL}) {
        for (const pid_t p : tree) ::kill(p, signal);
        const bool ended = peers::eventually(
            [&] {
                // Called for its reaping: a zombie still answers kill(p, 0), so without this the
                // server would seem to run on and the wait would last its full time.
                alive();
                return std::none_of(tree.begin(), tree.end(),
                                    [&](pid_t p) { return p == pid_ || ::kill(p, 0) == 0; });
            },
            5000);
        if (ended) break;
    }
    if (pid_ >= 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

Caller::Caller(const ScratchDir& dir, int port, Enter enter, int rows)
    : bell_file_(dir / "bells"), tmux_(VORLAN_TMUX, dir.path) {
    if (!peers::have_tool(VORLAN_TMUX, "tmux") || !peers::have_tool(VORLAN_TELNET, "telnet"))
        return;
    // The pane's HOME is the scratch directory.
    if (enter == Enter::cr_lf) write_file(dir / ".telnetrc", "127.0.0.1\n toggle crlf\n");
    // The sleep keeps the pane open after telnet ends, so that its last words, such as "Connection
    // closed.", can still be read from the screen.
    started_ = tmux_.start(std::string("'") + VORLAN_TELNET + "' 127.0.0.1 " +
                               std::to_string(port) + "; exec sleep 600",
                           dir.path, {}, rows);
    if (started_) tmux_.record_bells(bell_file_);
}

void Caller::line(const std::string& text) {
    if (!text.empty()) tmux_.text(text);
    tmux_.keys({"Enter"});
}

int Caller::bells() const {
    const std::string all = read_file(bell_file_);
    return static_cast<int>(std::count(all.begin(), all.end(), '\n'));
}

void Caller::hang_up() {
    // Control-] is telnet's escape key. The prompt is awaited first, since "close" typed too early
    // would go to the host as the caller's text.
    tmux_.keys({"C-]"});
    if (!tmux_.wait_for("telnet>", WAIT_MS)) ADD_FAILURE() << "no telnet prompt\n" << tmux_.dump();
    tmux_.text("close");
    tmux_.keys({"Enter"});
}

void enter_editor(Caller& caller, bool reply, bool draft) {
    ASSERT_TRUE(caller.see(reply ? "This is a Reply -- Quotes in Quote buffer."
                                 : "Not a Reply -- No Quotes in Quote buffer."))
        << caller.dump();
    ASSERT_TRUE(caller.see("Press CTRL-K ? for Help, Press any key ...")) << caller.dump();
    // This key only leaves the opening screen. With a draft the editor then stops at its question,
    // which take_back_and_write_on answers.
    caller.type("x");
    ASSERT_TRUE(
        caller.see(draft ? "Your last message was not saved.  Take it back? [y/N]" : "Insert : On"))
        << caller.dump();
}

void expect_editor_line(const HostServer& server, const std::string& line, bool descriptor,
                        const std::string& rows) {
    const std::vector<pid_t> editors = server.editors();
    ASSERT_EQ(editors.size(), 1u);
    const std::string port = environment_of(editors[0], "VORLAN_PORT1");
    if (descriptor) {
        // The descriptor's number is the host's choice, so only its form is checked. In
        // fd:5,telnet,utf8,vt the first non-digit from index 3 on is at 4, and the rest from there
        // must equal line; 3 would mean no number, npos no options.
        const size_t digits = port.find_first_not_of("0123456789", 3);
        EXPECT_TRUE(port.rfind("fd:", 0) == 0 && digits > 3 && digits != std::string::npos &&
                    port.substr(digits) == line)
            << port;
    } else {
        EXPECT_EQ(port, line);
    }
    EXPECT_EQ(environment_of(editors[0], "VORLAN_HOST_ROWS"), rows);
}

// SECOND, alone or behind a prefix of initials.
bool is_second(const std::string& row) {
    if (row == SECOND) return true;
    // The shortest prefix is a blank, one letter and "> ", four characters; this also keeps the
    // subtractions below from going under zero. With " TC> " the prefix is five long, which leaves
    // two letters.
    if (row.size() < SECOND.size() + 4 ||
        row.compare(row.size() - SECOND.size(), SECOND.size(), SECOND) != 0)
        return false;
    const std::string prefix = row.substr(0, row.size() - SECOND.size());
    const size_t letters = prefix.size() - 3;  // " ", the initials, "> "
    return (letters == 1 || letters == 2) && prefix[0] == ' ' &&
           prefix.compare(prefix.size() - 2, 2, "> ") == 0 &&
           std::all_of(prefix.begin() + 1, prefix.end() - 2,
                       [](char c) { return c >= 'A' && c <= 'Z'; });
}

void insert_second_as_quote(Caller& caller, const std::string& exchange, std::string& quoted) {
    const std::vector<std::string> quote = quote_lines(read_file(exchange));
    const auto second = std::find(quote.begin(), quote.end(), SECOND);
    ASSERT_NE(second, quote.end()) << exchange << ":\n" << rows_text(quote);
    caller.type("Quoting you:");
    caller.keys({"C-k", "q"});
    ASSERT_TRUE(caller.see("Press CTRL-K ? for Help. Press a key ...")) << caller.dump();
    caller.type("x");
    ASSERT_TRUE(caller.see(SECOND)) << caller.dump();
    // One Down for each quote line before SECOND, counted in the exchange file as quote_lines cuts
    // it. A wrong cut there would mark another line.
    for (auto i = quote.begin(); i != second; ++i) caller.keys({"Down"});
    caller.keys({"Enter"});
    caller.keys({"C-q"});
    ASSERT_TRUE(peers::eventually(
        [&] {
            const auto rows = caller.screen();
            // Set at each poll, so after success it holds the row that passed, with whatever
            // prefix the editor gave it; the caller builds the expected file from it.
            quoted = rows[2];
            return rows[1] == "Quoting you:" && is_second(rows[2]);
        },
        WAIT_MS))
        << caller.dump();
}

void abandon(Caller& caller) {
    caller.keys({"C-k", "a"});
    ASSERT_TRUE(caller.see("Are you sure you want to abort this Message? [y/N]")) << caller.dump();
    caller.type("y");
}

void hang_up_while_writing(Caller& caller, HostServer& server) {
    caller.type(HALF);
    ASSERT_TRUE(caller.see(HALF)) << caller.dump();
    // Shows that an editor was there to end; without it, the empty process tree awaited below
    // would prove little.
    ASSERT_EQ(server.editors().size(), 1u);
    caller.hang_up();
    EXPECT_TRUE(caller.see("Connection closed.")) << caller.dump();
    EXPECT_TRUE(peers::eventually([&] { return server.descendants().empty(); }, WAIT_MS))
        << server.descendants().size() << " processes left";
}

namespace {

// Whether rows 2 to `rows` of the screen show the message as the editor's
// window onto it: the row of its last line (the cursor's) and every row
// above and below in its place, the rows past its end empty.
bool shows_window(const std::vector<std::string>& screen, const std::vector<std::string>& message,
                  int rows) {
    if (screen.size() < static_cast<size_t>(rows)) return false;
    // The search starts at row 2 and takes the first match, so the last line's text must occur
    // once on the screen; the numbered lines see to that.
    const auto last = std::find(screen.begin() + 1, screen.begin() + rows, message.back());
    if (last == screen.begin() + rows) return false;
    // Row 2 (screen index 1) shows message line `first`.
    const long first = static_cast<long>(message.size()) - 1 - (last - screen.begin() - 1);
    for (long r = 1; r < rows; ++r) {
        // With 24 rows and 35 lines, the last line on row 24 gives first = 34 - 22 = 12, so row 2
        // must show message[12]. An index outside the message asks for an empty row.
        const long line = first + r - 1;
        const std::string want = line >= 0 && line < static_cast<long>(message.size())
                                     ? message[static_cast<size_t>(line)]
                                     : "";
        if (screen[static_cast<size_t>(r)] != want) return false;
    }
    return true;
}

}  // namespace

void take_back_and_write_on(Caller& caller, int rows, std::string& saved) {
    caller.type("y");
    ASSERT_TRUE(caller.see(HALF)) << caller.dump();
    std::vector<std::string> message{HALF};
    const auto write_to = [&](size_t lines) {
        while (message.size() < lines) {
            char line[16];
            std::snprintf(line, sizeof line, "Line %02zu", message.size() - 1);
            message.push_back(message.size() == 1 ? UTF8_LINE : line);
            caller.keys({"Enter"});
            caller.type(message.back());
        }
    };
    // Row 1 is not part of the message: 24 rows show 23 lines, 50 rows show 49. Exactly that many
    // must fit without scrolling; the twelve typed afterwards force the window to move.
    const size_t window = static_cast<size_t>(rows) - 1;
    write_to(window);
    EXPECT_TRUE(peers::eventually(
        [&] {
            const auto screen = caller.screen();
            return std::equal(message.begin(), message.end(), screen.begin() + 1);
        },
        WAIT_MS))
        << "the message does not fill rows 2 to " << rows << "\n"
        << caller.dump();
    write_to(window + 12);
    EXPECT_TRUE(
        peers::eventually([&] { return shows_window(caller.screen(), message, rows); }, WAIT_MS))
        << "rows 2 to " << rows << " are no window onto the message\n"
        << caller.dump();
    saved.clear();
    // The line is typed in UTF-8 but saved in code page 437, where e acute is the one byte 82h.
    // The last line gets its CR LF too, though no Enter followed it.
    for (const std::string& line : message)
        saved += (line == UTF8_LINE ? "Caf\x82 au lait." : line) + "\r\n";
}

std::string rows_text(const std::vector<std::string>& rows) {
    std::string all;
    for (const std::string& r : rows) all += "|" + r + "\n";
    return all;
}

std::string soft_wrapped(const std::string& paragraph) {
    if (paragraph.size() <= 75) return paragraph;
    // The last blank within the first 75 characters is where the line breaks. For 100 characters
    // with that blank at 70, the first line keeps 70, then come the blank and the soft return 8Dh,
    // then the other 29.
    const size_t blank = paragraph.rfind(' ', 74);
    if (blank == std::string::npos || paragraph[75] == ' ' || paragraph.size() - blank - 1 >= 75)
        ADD_FAILURE() << "not a paragraph of two lines that wraps once: " << paragraph;
    return paragraph.substr(0, blank) + " \x8D" + paragraph.substr(blank + 1);
}

std::vector<std::string> quote_lines(const std::string& exchange) {
    std::string text;
    // The text ends at the first 1Ah. A CR goes only when an LF follows; a lone one stays in its
    // line.
    for (size_t i = 0; i < exchange.size() && exchange[i] != '\x1a'; ++i) {
        if (exchange[i] == '\r' && i + 1 < exchange.size() && exchange[i + 1] == '\n') continue;
        text += exchange[i];
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t lf = text.find('\n', at);
        // A piece ends behind its LF or after 77 characters, whichever comes first: 80 characters
        // without an LF give 77 and 3. As the LF counts, a line of exactly 77 leaves its LF to the
        // next piece, which becomes an empty line.
        const size_t end = std::min(lf == std::string::npos ? text.size() : lf + 1, at + 77);
        std::string piece = text.substr(at, end - at);
        // One line end at most is taken off. An 8Dh in the middle of a piece stays and does not
        // split it.
        if (piece.back() == '\n' || piece.back() == '\x8d') piece.pop_back();
        lines.push_back(piece);
        at = end;
    }
    return lines;
}

}  // namespace vorlan::real

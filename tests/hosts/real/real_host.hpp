// The real BBS hosts, built from their sources by build_host.sh, for the
// tests that run VORLAN under them: where a built host is, loopback ports
// of the run's own, the host's processes (every one ended by its id), and
// the caller, Debian's telnet client in tmux. Every wait is for something
// the caller sees or the host does, with a generous limit against hangs.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "peers.hpp"

namespace vorlan::real {

using peers::ScratchDir;
using peers::Spawn;
using peers::Tmux;

// A hang guard only: a loaded machine, and a host that relays a byte at a
// time, may take long.
constexpr int WAIT_MS = 90000;

// The build of a host (build_host.sh's OUT_DIR/HOST), e.g. ".../magicka".
std::string host_build(const std::string& host);

// Whether a host was built; when not, why: its sources are missing (a
// skip), or it was never built (a failure: ctest -R hosts.build builds it).
struct HostState {
    bool built = false;
    bool skipped = false;
    std::string why;
};
HostState host_state(const std::string& host);

// The value of an environment variable of a running process; "" if unset.
std::string environment_of(pid_t pid, const std::string& name);
// Reads a whole file; "" when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// `text` with every place holder replaced by its value.
std::string filled(std::string text,
                   const std::vector<std::pair<std::string, std::string>>& values);
// Runs a tool to its end; fails the test with its output when it does not
// end with exit code 0.
bool run_ok(const std::vector<std::string>& argv, const std::string& cwd,
            std::string* output = nullptr);

// VORLAN installed under `prefix` as make install and the package install
// it (cmake --install of this build, its component), the wrappers told
// where everything went; the sysop's settings file, installed as a
// commented sample, then gets `settings` added, as a sysop edits it.
struct Installed {
    std::string prefix;
    std::string program() const { return prefix + "/bin/vorlan"; }
    std::string wrapper(const std::string& name) const {
        return prefix + "/share/vorlan/hosts/" + name;
    }
    std::string settings() const { return prefix + "/etc/vorlan/hosts.conf"; }
};
Installed install_vorlan(const std::string& prefix, const std::string& settings);

// Consecutive loopback ports, held for this run: a lock file per port keeps
// other runs of these tests off them, and nothing else listens on them when
// they are taken.
class PortBlock {
  public:
    explicit PortBlock(int count);
    ~PortBlock();
    PortBlock(const PortBlock&) = delete;
    PortBlock& operator=(const PortBlock&) = delete;
    int port(int i) const { return first_ + i; }

  private:
    int first_ = 0;
    std::vector<int> locks_;
};

// A host's server, started by the test, its output in a log; when the test
// ends, the server and everything it started are ended by their ids. The
// editors it runs are the processes of `program`.
class HostServer {
  public:
    HostServer(const Spawn& setup, const std::string& log, const std::string& program);
    ~HostServer();
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // Waits until the server itself listens on the loopback port.
    bool listening(int port);
    bool alive();
    std::string log() const;
    // The server's processes below it, and those of them running the built
    // editor.
    std::vector<pid_t> descendants() const;
    std::vector<pid_t> editors() const;
    // Ends the server and every process below it: SIGTERM, then SIGKILL.
    void end();

  private:
    pid_t pid_ = -1;
    std::string log_;
    std::string program_;
};

// The caller: Debian's telnet client on an 80 x `rows` tmux pane that
// speaks UTF-8, connected to the host on the loopback port; every bell it
// rings is counted. Enter goes out as telnet's CR NUL, or as CR LF, as
// SyncTERM and PuTTY send it.
enum class Enter { cr_nul, cr_lf };
class Caller {
  public:
    Caller(const ScratchDir& dir, int port, Enter enter, int rows = 25);
    bool started() const { return started_; }

    bool see(const std::string& text, int timeout_ms = WAIT_MS) {
        return tmux_.wait_for(text, timeout_ms);
    }
    void type(const std::string& text) { tmux_.text(text); }
    void keys(const std::vector<std::string>& names) { tmux_.keys(names); }
    void line(const std::string& text);  // the text, then Enter
    std::vector<std::string> screen() { return tmux_.screen(); }
    std::string dump() { return tmux_.dump(); }
    int bells() const;
    // Closes the connection from telnet's own command prompt, as a caller
    // who hangs up does.
    void hang_up();

  private:
    std::string bell_file_;
    Tmux tmux_;
    bool started_ = false;
};

// A test under a host: skipped when the host's sources are missing, failed
// when it was never built; a scratch directory for the board, a port of the
// run's own for its listener, and the server once it is started. A run in
// one of the host's modes sets the board up, starts it, and makes the
// caller's two calls, each step only when the one before went well.
class RealHostTest : public ::testing::Test {
  protected:
    explicit RealHostTest(const char* host) : host_(host) {}
    void SetUp() override {
        const HostState state = host_state(host_);
        if (state.skipped) GTEST_SKIP() << state.why;
        ASSERT_TRUE(state.built) << state.why;
    }

    void run(bool stdio) {
        make_board(stdio);
        if (HasFailure()) return;
        start_board();
        if (HasFatalFailure()) return;
        first_call(stdio);
        if (HasFatalFailure()) return;
        second_call(stdio);
    }
    virtual void make_board(bool stdio) = 0;
    virtual void start_board() = 0;
    virtual void first_call(bool stdio) = 0;
    virtual void second_call(bool stdio) = 0;

    ScratchDir dir;
    PortBlock ports{1};
    std::unique_ptr<HostServer> server;

  private:
    const char* host_;
};

// The message both tests post: a paragraph that wraps, and a short one
// that the reply quotes.
inline const std::string PARAGRAPH =
    "A message that is long enough to wrap: the editor moves the last word of the line "
    "down.";
inline const std::string SECOND = "Second paragraph, kept short.";

// The caller's steps in the editor, each with its checks (the test stops at
// a failed one; HasFatalFailure tells). The editor comes up: its opening
// screen for a new message or a reply, a key, then the status line, or
// with a draft of the caller's the question whether to take it back.
void enter_editor(Caller& caller, bool reply, bool draft = false);
// The one editor running under the host runs on `line` (a descriptor:
// "fd:" then a number and `line`) with VORLAN_HOST_ROWS `rows`.
void expect_editor_line(const HostServer& server, const std::string& line, bool descriptor,
                        const std::string& rows);
// "Quoting you:", then the quote window: SECOND marked (its place in the
// exchange file's quote lines) and inserted below; `quoted` is the line as
// it went in: SECOND, behind the initials of the author answered (" XX> ")
// as the wrappers have it from the host's MSGINF.
void insert_second_as_quote(Caller& caller, const std::string& exchange, std::string& quoted);
// Ctrl-K A, and yes to the question.
void abandon(Caller& caller);
// Some text (HALF), then the caller hangs up: the editor and everything the
// host started for the caller end.
inline const std::string HALF = "Half a message";
void hang_up_while_writing(Caller& caller, HostServer& server);

// The caller's second call, after the hang-up, once the editor asks
// (enter_editor with a draft): the caller takes back what the first call
// typed and writes on, in UTF-8 (an
// accented letter, UTF8_LINE) and line by line. The editor draws `rows`
// rows: the message fills rows 2 to `rows` with no scroll, and after more
// lines past the bottom every row from 2 to `rows` still shows the line of
// the message in its place, none left from before the scroll. `saved` is
// the message as VORLAN saves it, the letter in code page 437.
inline const std::string UTF8_LINE = "Caf\xC3\xA9 au lait.";
void take_back_and_write_on(Caller& caller, int rows, std::string& saved);

// The rows of a screen, for messages: "|row\n" each.
std::string rows_text(const std::vector<std::string>& rows);

// The text a caller types as one paragraph, as VORLAN saves it: the line is
// wrapped at its last blank before column 75, that blank written as the
// soft end 20h 8Dh. Holds for paragraphs of up to two screen lines.
std::string soft_wrapped(const std::string& paragraph);

// The lines of VORLAN's quote window for an exchange file: read as a DOS
// text file (CR LF as LF, 1Ah its end), in pieces of at most 77 characters
// up to a LF, a final LF or 8Dh of a piece dropped.
std::vector<std::string> quote_lines(const std::string& exchange);

}  // namespace vorlan::real

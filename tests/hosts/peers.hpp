// Real peers for the built program: processes started with a clean
// environment, a private tmux server driven with send-keys and read with
// capture-pane, pseudo-terminal pairs, loopback sockets and a scratch
// directory. Every wait has a timeout, so a fault shows as a failed check,
// never as a hung test; a tool that cannot be found fails the test.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launch.hpp"

namespace vorlan::peers {

using launch::base_environment;
using launch::ScratchDir;
using launch::set_env;
using launch::spawn;
using launch::TIMEOUT_MS;
using launch::wait_exit;
using Spawn = launch::Launch;
using PtyPair = launch::Pty;

// Runs a tool to its end; its standard output and error go into *output.
int run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::string* output = nullptr);

// Polls `done` every 20 ms until it holds or timeout_ms passes.
bool eventually(const std::function<bool()>& done, int timeout_ms = TIMEOUT_MS);

// A file's size and modification time, as a host that tests them sees them.
struct FileStamp {
    bool exists = false;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const FileStamp& o) const;
};
FileStamp stamp(const std::string& path);
// Sets the modification time an hour back, as when the host wrote it before.
void age(const std::string& path);

// A connected pair of stream sockets: ours and the child's.
struct SocketPair {
    SocketPair();
    ~SocketPair();
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
    void close_ours();
    void close_theirs();
    bool read_until(std::string& into, const std::string& text, int timeout_ms = TIMEOUT_MS);
    void write(const std::string& bytes);

    int ours = -1;
    int theirs = -1;
};

// A TCP listener on 127.0.0.1 at a port of the kernel's choosing.
class Listener {
  public:
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // The accepted connection, or -1 after timeout_ms.
    int accept_one(int timeout_ms = TIMEOUT_MS);
    int port = 0;

  private:
    int fd_ = -1;
};

// A tmux server of our own (tmux -L), 80 x 25, no status line, one pane.
class Tmux {
  public:
    // tmux: the tool's path as the build found it ("" or *-NOTFOUND: missing).
    Tmux(const std::string& tmux, const std::string& dir);
    ~Tmux();  // ends the server
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Starts the pane, 80 columns by `rows`, running `command` through sh
    // in `cwd`, with `env`.
    bool start(const std::string& command, const std::string& cwd,
               const std::vector<std::string>& env, int rows = 25);
    // The pane becomes 80 x rows: its program gets SIGWINCH.
    void resize(int rows);
    void keys(const std::vector<std::string>& names);  // send-keys, by key name
    void text(const std::string& literal);             // send-keys -l
    std::vector<std::string> screen();                 // capture-pane: every row
    std::string dump();                                // the rows joined, for messages
    // Waits until some row contains `text`.
    bool wait_for(const std::string& text, int timeout_ms = TIMEOUT_MS);
    // Row 1 to the pane's height of the last capture, trailing blanks
    // removed.
    std::string row(int n);
    int rows() const { return rows_; }
    // From now on every bell the pane rings appends a line to `file`.
    void record_bells(const std::string& file);

  private:
    int tmux(const std::vector<std::string>& args, std::string* output = nullptr);

    std::string tool_;
    std::string socket_;
    std::string config_;
    std::vector<std::string> env_;
    std::vector<std::string> last_;
    int rows_ = 25;
    bool started_ = false;
};

// A real telnet client in a tmux pane of its own (80 x rows), connected to
// a listener on 127.0.0.1: `socket` is the accepted connection, the end a
// BBS host holds and hands its editor.
struct TelnetCaller {
    TelnetCaller(const std::string& tmux_tool, const std::string& telnet_tool,
                 const std::string& dir, int rows = 25);
    ~TelnetCaller() { close_socket(); }
    TelnetCaller(const TelnetCaller&) = delete;
    TelnetCaller& operator=(const TelnetCaller&) = delete;

    bool connected() const { return socket >= 0; }
    // The program on the host's end as its fd 3 (VORLAN_PORT1=fd:3,options),
    // with these arguments, HOME=home, in cwd.
    pid_t start_editor(const std::string& program, const std::vector<std::string>& args,
                       const std::string& options, const std::string& home, const std::string& cwd);
    void close_socket();

    Listener listener;
    Tmux tmux;
    int socket = -1;
};

// A tool the build looked for; fails the running test when it was not found.
bool have_tool(const std::string& path, const char* name);

}  // namespace vorlan::peers

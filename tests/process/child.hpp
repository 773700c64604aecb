// The built program run as a child process in pseudo-terminals, the way a
// BBS host or a sysop's terminal runs it, started by the one launcher
// (launch.hpp) in a scratch directory of its own: bytes typed into the pty,
// bytes read back, the exit code waited for. Every wait has a generous
// timeout so that a fault shows as a failed check, never as a hung test.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launch.hpp"

namespace vorlan::test {

using launch::TIMEOUT_MS;
using Pty = launch::Pty;

struct ChildSpec {
    std::vector<std::string> args;                           // after the program name
    std::vector<std::pair<std::string, std::string>> env;    // on top of a clean one
    std::vector<std::pair<int, int>> fds;                    // child fd <- parent fd
    std::vector<std::pair<std::string, std::string>> files;  // in its directory at start
    std::vector<std::string> fifos;                          // named pipes made there at start
    int rows = 25;
    int columns = 80;
    // What runs: the program and what it runs under (qemu for a foreign
    // build); empty, the program built with the tests.
    std::vector<std::string> command;
};

class Child {
  public:
    explicit Child(const ChildSpec& setup);
    ~Child();  // kills the child if it is still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads the child's terminal until `text` has appeared in its output
    // (from the start); false on timeout.
    bool wait_for(const std::string& text, int timeout_ms = TIMEOUT_MS);
    // Reads the child's terminal until `done` holds; false on timeout.
    bool wait_until(const std::function<bool()>& done, int timeout_ms = TIMEOUT_MS);
    // Reads `fd` (another pty master or a socket, made non-blocking) into
    // `into` until `text` is in it.
    static bool wait_for_on(int fd, std::string& into, const std::string& text,
                            int timeout_ms = TIMEOUT_MS);
    void type(const std::string& bytes);
    void signal(int sig);
    // The exit code, -(signal) when killed, or -1000 on timeout (then the
    // child is killed).
    int wait_exit(int timeout_ms = TIMEOUT_MS);
    // Reads whatever the terminal and standard error have for up to ms.
    void settle(int ms);
    // User plus system CPU time so far, in clock ticks.
    long cpu_ticks() const;
    // True while the child sleeps in poll(), as its key wait does.
    bool sleeping_in_poll() const;

    pid_t pid() const { return pid_; }
    Pty& terminal() { return pty_; }
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }
    const std::string& dir() const { return dir_.path; }

  private:
    void pump(int timeout_ms);

    Pty pty_;
    launch::ScratchDir dir_;
    pid_t pid_ = -1;
    int err_fd_ = -1;
    int exit_code_ = -2000;
    std::string output_;
    std::string errors_;
};

}  // namespace vorlan::test

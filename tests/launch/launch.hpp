// The one launcher of the built program (and of the tools tests drive) for
// the tests and the benchmarks: a process started with a clean environment,
// its descriptors set as asked, waited for with a timeout, and watched
// through /proc; a scratch directory; the clock and the reads their waits
// use. Every wait has a timeout, so that a fault shows as a failed check or
// a missing figure, never as a hang.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorlan::launch {

constexpr int TIMEOUT_MS = 15000;

int64_t now_ms();  // monotonic
int64_t now_us();

// Appends what the non-blocking fd has now; false at end of file or error.
bool read_available(int fd, std::string& into);
// Appends what fd has until `text` is in `into`; false on timeout, or at
// the end of the file without it.
bool read_until(int fd, std::string& into, const std::string& text, int timeout_ms = TIMEOUT_MS);
// Writes all of bytes, waiting while fd is full; false on an error.
bool write_all(int fd, const std::string& bytes);

// The environment every process starts from: PATH, HOME, LC_ALL=C, and the
// sanitizer options of our own environment.
std::vector<std::string> base_environment(const std::string& home);
// Sets name=value in env, replacing an earlier value.
void set_env(std::vector<std::string>& env, const std::string& name, const std::string& value);

struct Launch {
    std::vector<std::string> argv;         // argv[0] is the path run
    std::vector<std::string> env;          // NAME=VALUE, the whole environment
    std::string cwd;                       // "" stays where we are
    int in = -1, out = -1, err = -1;       // the child's 0, 1 and 2; -1: /dev/null
    std::vector<std::pair<int, int>> fds;  // child fd <- parent fd
    bool controlling_tty = false;          // a session of its own with `in` as its terminal
    bool no_core_files = false;            // for runs that end by a fatal signal
    bool close_others = false;             // no descriptor but those above reaches the child
};

// Forks and executes; the process id, or -1 when the fork failed. A child
// that cannot change into cwd exits 126, one that cannot execute 127.
pid_t spawn(const Launch& setup);

// The exit code, -(signal) when killed by one, or -1000 when the process did
// not end within timeout_ms (it is then killed). `meanwhile` runs between
// looks (reading the child's output, say; it should wait a little), else
// the wait sleeps 10 ms between them. The child's resource use goes into
// *usage.
int wait_exit(pid_t pid, int timeout_ms = TIMEOUT_MS, const std::function<void()>& meanwhile = {},
              rusage* usage = nullptr);

// What /proc says of a running process.
bool sleeping_in_poll(pid_t pid);                 // in poll() or ppoll(), as the key wait sleeps
long cpu_ticks(pid_t pid);                        // user plus system time, in clock ticks
long status_field(pid_t pid, const char* field);  // a number of /proc/<pid>/status; -1 absent
struct Memory {                                   // as smaps_rollup counts it, in KiB
    long rss = 0;
    long pss = 0;
};
Memory memory(pid_t pid);
// The processes below a process (its children, theirs, and so on), from
// /proc: a program's helpers, to be ended by their ids with it.
std::vector<pid_t> descendants(pid_t pid);
// Resident KiB of the mappings that lie within [from, to): for a program
// run under qemu, its own address space without qemu's.
long rss_kib_within(pid_t pid, uint64_t from, uint64_t to);

// A pseudo-terminal pair of the given size; the master non-blocking, both
// ends closed on exec (a child gets the slave as one of its descriptors).
struct Pty {
    explicit Pty(int rows = 25, int columns = 80);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    termios modes() const;  // the slave's modes, read through the master
    // The modes every new pty starts with: what a child's terminal had before
    // the child could change them (reading its own pty after the start races
    // with the child).
    static termios first_modes();
    void close_master();  // the far end hangs up
    void close_slave();
    bool read_until(std::string& into, const std::string& text, int timeout_ms = TIMEOUT_MS) {
        return launch::read_until(master, into, text, timeout_ms);
    }
    void write(const std::string& bytes) { write_all(master, bytes); }

    int master = -1;
    int slave = -1;
    std::string slave_path;
};

// A directory under /tmp, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string operator/(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;  // "<none>" when missing
    bool exists(const std::string& name) const;
    void make_dir(const std::string& name) const;

    std::string path;
};

// A file's bytes, "<none>" when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace vorlan::launch

// Whole-process figures for the built program, run as a BBS runs it: in
// pseudo-terminals and on a socket line, in scratch directories. Start-up,
// peak memory, idle cost, bytes on the line (checked against the same
// session on the fakes), 200 editors at once, and a slow caller. Prints
// figures with the targets beside them; it never passes or fails on a time.
//
// A foreign build (arm64, armhf) runs under qemu-user, given with its
// options after --qemu. Times there are the emulator's, so only the
// instruction counts and the program's own memory are measured, in the
// same sessions as the native figures.
//
// Usage: process_bench [--qemu "QEMU OPTIONS"] PATH-TO-VORLAN [SECTION...]
//        (all sections by default; instructions and memory under qemu)
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor_process.hpp"
#include "harness.hpp"
#include "screen.hpp"

namespace vorlan::bench {
namespace {

using Files = std::map<std::string, std::string>;
using Keys = std::vector<std::string>;  // one keystroke each

constexpr const char* PROMPT = "Press any key ...";
constexpr const char* STATUS = "Insert : On";
constexpr int WAIT_MS = 30000;  // for anything that should take well under a second

// What every run needs: the program under measurement, and qemu with its
// options when the program is foreign.
struct Bench {
    std::string vorlan;             // absolute path: the runs happen in scratch directories
    std::vector<std::string> qemu;  // empty: the program runs here
    bool emulated() const { return !qemu.empty(); }
    // The command line; qemu_options go between qemu's own and the program.
    std::vector<std::string> program(const std::vector<std::string>& args,
                                     const std::vector<std::string>& qemu_options = {}) const {
        std::vector<std::string> argv = qemu;
        if (emulated()) argv.insert(argv.end(), qemu_options.begin(), qemu_options.end());
        argv.push_back(vorlan);
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
};

std::string ctrl(char letter) {
    return std::string(1, static_cast<char>(letter & 0x1F));
}

void add(Keys& keys, const std::string& text) {
    for (const char c : text) keys.emplace_back(1, c);
}

std::string joined(const Keys& keys) {
    std::string all;
    for (const std::string& k : keys) all += k;
    return all;
}

// Lines of prose in a fixed pseudo-random order of words, each as long as
// it can be up to `width` characters, ended by `end`.
std::string prose(int lines, size_t width, const std::string& end) {
    static const char* const WORDS[] = {
        "the",       "meeting", "will",    "cover",   "how",     "to",       "set",    "up",
        "a",         "small",   "weather", "station", "bring",   "notebook", "and",    "any",
        "questions", "you",     "have",    "been",    "saving",  "library",  "club",   "wiring",
        "diagram",   "posted",  "files",   "parking", "evening", "weekends", "coffee", "chairs"};
    uint32_t state = 2024;
    std::string text;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        for (;;) {
            state = state * 1103515245u + 12345u;
            const std::string word = WORDS[(state >> 16) % std::size(WORDS)];
            if (line.size() + word.size() + 1 > width) break;
            if (!line.empty()) line += ' ';
            line += word;
        }
        text += line + end;
    }
    return text;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void title(const char* text) {
    std::printf("\n-- %s\n", text);
}

void figure(const char* what, const std::string& value, const char* target = "") {
    std::printf("  %-52s %16s  %s\n", what, value.c_str(), target);
}

std::string fmt(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// ---------------------------------------------------------------------------
// The same session on the fakes, for the bytes the line must carry.

struct Expected {
    std::string stream;           // every byte the editor sent on the line
    std::vector<size_t> at_wait;  // stream size at each key wait, in order
    std::string msgtmp;           // MSGTMP afterwards
    int exit_code = -1;           // -1: the keys ran out
    size_t history_bytes = 0;     // the undo history's steps at the end
    size_t history_dropped = 0;   // steps it gave up for room
};

Expected in_process(const Files& files, const Keys& keys, const std::vector<std::string>& args,
                    const seam::Settings& settings = {}) {
    test::Start start;
    for (const auto& [name, bytes] : files) start.file(name, bytes);
    start.with(settings);
    test::Harness h(start);
    const test::Recording run = h.record(keys, args);
    Expected e;
    // Every chunk but the one after the last wait ends at a key wait.
    const size_t waits = run.chunks.size() - (run.exit_code >= 0 ? 1 : 0);
    size_t sent = 0;
    for (size_t i = 0; i < waits; ++i) {
        sent += run.chunks[i].size();
        e.at_wait.push_back(sent);
    }
    e.exit_code = run.exit_code;
    e.stream = h.line.output;
    e.history_bytes = h.session.history.bytes();
    e.history_dropped = h.session.history.dropped();
    const auto saved = h.files.files.find("MSGTMP");
    if (saved != h.files.files.end()) e.msgtmp = saved->second;
    return e;
}

// Where two streams part, for a report that shows what differs.
std::string first_difference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "none";
    return "at byte " + std::to_string(i);
}

// ---------------------------------------------------------------------------

struct StartUp {
    double wall_ms = -1;
    double cpu_ms = -1;
};

StartUp start_once(const Bench& b, const std::vector<std::string>& args, const Files& files) {
    ScratchDir dir;
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    EditorProcess p;
    const int64_t t0 = now_us();
    if (!p.start(Launch{b.program(args), {}, dir.path})) return {};
    StartUp s;
    if (p.wait_for(PROMPT, WAIT_MS)) {
        s.wall_ms = static_cast<double>(now_us() - t0) / 1000.0;
        s.cpu_ms = static_cast<double>(p.cpu_ns()) / 1e6;
    }
    ::kill(p.pid(), SIGTERM);
    p.wait_exit(WAIT_MS);
    return s;
}

void start_up(const Bench& b, const Files& reply) {
    title("Start-up to the first prompt (median of 15 runs; from fork to \"Press any key\")");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const Files* files;
    };
    const Files none;
    const Case cases[] = {
        {"remote on stdio, no MSGTMP", {"1", "38400", "60", "300"}, &none},
        {"remote on stdio, a reply of 150 quote lines", {"1", "38400", "60", "300"}, &reply},
        {"local console", {"1", "0", "60", "300"}, &none},
    };
    for (const Case& c : cases) {
        std::vector<double> wall, cpu;
        for (int i = 0; i < 15; ++i) {
            const StartUp s = start_once(b, c.args, *c.files);
            if (s.wall_ms < 0) continue;
            wall.push_back(s.wall_ms);
            cpu.push_back(s.cpu_ms);
        }
        std::printf("  %-52s wall %6.2f ms, CPU %6.3f ms (%zu runs)\n", c.what, median(wall),
                    median(cpu), wall.size());
    }
}

// ---------------------------------------------------------------------------

std::string valgrind_path() {
    for (const char* path : {"/usr/bin/valgrind", "/usr/local/bin/valgrind"})
        if (::access(path, X_OK) == 0) return path;
    return "";
}

// Under qemu, one instruction per translation block and every block's
// execution logged (-singlestep -d exec,nochain) make one log line per
// instruction executed: this counts the lines as qemu writes them into a
// FIFO, so that the log is never stored.
class TraceLines {
  public:
    explicit TraceLines(const std::string& fifo) {
        if (::mkfifo(fifo.c_str(), 0600) != 0) return;
        read_fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Held open until qemu has ended, so that the reader sees no end of
        // file before qemu has opened the log.
        hold_fd_ = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (read_fd_ < 0 || hold_fd_ < 0) return;
        ::fcntl(read_fd_, F_SETFL, ::fcntl(read_fd_, F_GETFL) & ~O_NONBLOCK);
        reader_ = std::thread([this] {
            char buffer[1 << 16];
            ssize_t n;
            while ((n = ::read(read_fd_, buffer, sizeof buffer)) > 0)
                lines_ += std::count(buffer, buffer + n, '\n');
        });
    }
    ~TraceLines() {
        finish();
        if (read_fd_ >= 0) ::close(read_fd_);
    }
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;
    // Once qemu has ended: the lines it logged, -1 when nothing could be read.
    long long finish() {
        if (hold_fd_ >= 0) ::close(hold_fd_);
        hold_fd_ = -1;
        if (!reader_.joinable()) return -1;
        reader_.join();
        return lines_;
    }

  private:
    int read_fd_ = -1;
    int hold_fd_ = -1;
    long long lines_ = 0;
    std::thread reader_;
};

// Instructions of a run with the keys typed one at a time, each after the
// editor has answered the one before: callgrind's count, or qemu's for a
// foreign program; -1 on failure.
long long instructions(const Bench& b, const std::vector<std::string>& args, const Files& files,
                       const Keys& keys, int* exit_code) {
    ScratchDir dir;
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    const Expected e = in_process(files, keys, args);
    std::vector<std::string> argv;
    std::unique_ptr<TraceLines> trace;
    if (b.emulated()) {
        const std::string fifo = dir.path + "/qemu-trace";
        trace = std::make_unique<TraceLines>(fifo);
        argv = b.program(args, {"-singlestep", "-d", "exec,nochain", "-D", fifo});
    } else {
        argv = {valgrind_path(), "--tool=callgrind", "--callgrind-out-file=/dev/null",
                "--log-file=" + dir.path + "/callgrind.log"};
        for (const std::string& a : b.program(args)) argv.push_back(a);
    }
    EditorProcess p;
    if (!p.start(Launch{argv, {}, dir.path})) return -1;
    if (!p.wait_for(PROMPT, 60000)) return -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        p.type(keys[i]);
        const size_t after = i + 1 < e.at_wait.size() ? e.at_wait[i + 1] : e.stream.size();
        if (!p.wait_for_size(after, 60000)) return -1;
    }
    *exit_code = p.wait_exit(120000);
    if (trace) return *exit_code == -1000 ? -1 : trace->finish();
    const std::string log = dir.read("callgrind.log");
    const size_t at = log.find("Collected : ");
    return at == std::string::npos ? -1 : std::atoll(log.c_str() + at + 12);
}

void instruction_counts(const Bench& b, const Files& reply) {
    if (b.emulated()) {
        title(("Instructions (" + b.qemu.front().substr(b.qemu.front().rfind('/') + 1) +
               ", every instruction executed counted; the whole process)")
                  .c_str());
    } else {
        title("Instructions (callgrind, the whole process)");
    }
    if (!b.emulated() && valgrind_path().empty()) {
        std::printf("  valgrind not installed: no instruction counts\n");
        return;
    }
    // An inactivity allowance of 0 ends the run at the first prompt's key
    // wait, within the second: start-up, one sleep, and the way out.
    int code = 0;
    const long long bare = instructions(b, {"1", "38400", "60", "0"}, {}, {}, &code);
    figure("start-up to the first prompt, and out (idle 0)", std::to_string(bare),
           b.emulated() ? "amd64 target: under 1,000,000"
                        : "target: under 1,000,000 (nano 5 M, joe 292 M)");
    const long long quoted = instructions(b, {"1", "38400", "60", "0"}, reply, {}, &code);
    figure("the same with a reply of 150 quote lines", std::to_string(quoted));
    // Typed keys, one at a time as a caller types, over the stdio line:
    // the same run with and without 1,000 of them.
    Keys none{"x"};
    Keys typed{"x"};
    add(typed, prose(1, 1000 * 2, "").substr(0, 1000));
    const Keys abandon{ctrl('K'), "a", "y"};
    none.insert(none.end(), abandon.begin(), abandon.end());
    typed.insert(typed.end(), abandon.begin(), abandon.end());
    const long long without = instructions(b, {"1", "38400", "60", "300"}, {}, none, &code);
    const long long with = instructions(b, {"1", "38400", "60", "300"}, {}, typed, &code);
    if (without > 0 && with > 0) {
        figure("per typed key, key wait and line writes included",
               std::to_string((with - without) / 1000),
               b.emulated() ? "amd64 target: under 3,000"
                            : "target: under 3,000 (joe 31 k, nano 87 k)");
    }
}

// ---------------------------------------------------------------------------

// Under qemu the program's address space is put at GUEST_BASE and kept
// within GUEST_SPAN bytes, so that its own pages can be told from qemu's in
// the process's mappings: -B places it, and -R bounds a 64-bit program's
// (a 32-bit one's cannot pass 4 GiB anyway, and qemu takes no -R that big).
constexpr uint64_t GUEST_BASE = 0x4000000000;
constexpr uint64_t GUEST_SPAN = 0x100000000;

std::vector<std::string> guest_placement(const std::string& program) {
    std::ostringstream base, span;
    base << "0x" << std::hex << GUEST_BASE;
    span << "0x" << std::hex << GUEST_SPAN;
    char header[5] = {};
    std::ifstream(program, std::ios::binary).read(header, sizeof header);
    const bool elf64 = header[4] == 2;  // EI_CLASS
    if (elf64) return {"-B", base.str(), "-R", span.str()};
    return {"-B", base.str()};
}

// With extended: VORLAN_KEYS=extended, and the undo history filled past
// its bound by deleting the whole message as a block and importing it again.
void peak_memory(const Bench& b, const Files& reply, const std::string& big, bool extended) {
    title(extended
              ? "Peak resident memory with VORLAN_KEYS=extended: a full message and a full undo "
                "history"
              : "Peak resident memory: a full 374-line message and a full 150-line quote buffer");
    Files files = reply;
    files["BIG.TXT"] = big;
    Keys keys{"x", ctrl('K'), "Q", " "};
    for (int i = 0; i < 7; ++i) keys.push_back(ctrl('C'));  // page through the quotes
    keys.push_back(ctrl('Q'));
    keys.insert(keys.end(), {ctrl('K'), "I"});
    add(keys, "BIG.TXT\r");
    keys.push_back(" ");  // the import's notice
    for (int i = 0; extended && i < 6; ++i) {
        // The import leaves the cursor on its last line.
        keys.insert(keys.end(), {ctrl('Q'), "R", ctrl('K'), "B", ctrl('Q'), "C", ctrl('X'),
                                 ctrl('Q'), "D", ctrl('K'), "K", ctrl('K'), "Y", ctrl('K'), "I"});
        add(keys, "BIG.TXT\r");
        keys.push_back(" ");
    }
    keys.insert(keys.end(), {ctrl('Q'), "C", ctrl('Q'), "R", ctrl('Q'), "F"});
    add(keys, "no such words\r");
    keys.push_back(" ");  // not found
    const std::vector<std::string> args{"-P[]", "1", "38400", "60", "300"};
    Keys flips;
    for (int i = 0; i < 4; ++i) flips.insert(flips.end(), {ctrl('R'), ctrl('C')});
    Keys all = keys;
    all.insert(all.end(), flips.begin(), flips.end());
    all.insert(all.end(), {ctrl('K'), "D"});
    seam::Settings settings;
    if (extended) settings.keys = seam::Settings::Keys::extended;
    const Expected e = in_process(files, all, args, settings);

    ScratchDir dir;
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    // wait4's figure cannot go below the pages the fork copied from this
    // benchmark: a run that ends at once, just before, shows that floor.
    EditorProcess floor_run;
    rusage floor{};
    if (!b.emulated() && floor_run.start(Launch{b.program({"--version"}), {}, dir.path}))
        floor_run.wait_exit(WAIT_MS, &floor);

    // The call on a socket with as little room in the kernel as it allows.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    const int small = 1;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    EditorProcess p;
    Launch launch{b.program(args, guest_placement(b.vorlan)), {{"VORLAN_PORT1", "fd:3"}}, dir.path};
    if (extended) launch.env.push_back({"VORLAN_KEYS", "extended"});
    launch.line_fd = pair[1];
    const bool started = p.start(launch);
    ::close(pair[1]);
    std::string seen;
    const auto read_to = [&](size_t size) {
        char buffer[16384];
        const int64_t end = now_us() + int64_t{WAIT_MS} * 1000;
        while (seen.size() < size && now_us() < end) {
            const ssize_t n = ::recv(pair[0], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) seen.append(buffer, static_cast<size_t>(n));
            if (n <= 0) ::usleep(1000);
        }
    };
    if (started) {
        const std::string typed = joined(keys);
        for (size_t sent = 0; sent < typed.size();) {
            const ssize_t n =
                ::send(pair[0], typed.data() + sent, typed.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<size_t>(n);
            read_to(seen.size() + 1);
        }
        read_to(e.at_wait[keys.size()]);
    }
    // Now the line is not read: a few page flips fill it, so that after the
    // save the editor waits in its exit flush, where its peak so far (the
    // save included) can still be read.
    const std::string last = joined(flips) + ctrl('K') + "D";
    ::send(pair[0], last.data(), last.size(), MSG_NOSIGNAL);
    const int64_t end = now_us() + int64_t{WAIT_MS} * 1000;
    while (now_us() < end && !(dir.read("MSGTMP") == e.msgtmp && p.sleeping_in_poll()))
        ::usleep(1000);
    // Under qemu, what the program's own pages hold at its peak: nothing
    // is given back after the save.
    const long hwm = b.emulated() ? p.rss_kib_within(GUEST_BASE, GUEST_BASE + GUEST_SPAN)
                                  : p.status_kib("VmHWM");
    read_to(e.stream.size());
    rusage ru{};
    const int code = p.wait_exit(WAIT_MS, &ru);
    ::close(pair[0]);
    const std::string saved = dir.read("MSGTMP");
    size_t lines = 0;
    for (size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at + 2))
        ++lines;

    figure(
        "exit code, lines saved, stream equals the fakes'",
        std::to_string(code) + ", " + std::to_string(lines) + (seen == e.stream ? ", yes" : ", NO"),
        "(0, 374, yes)");
    figure("saved file equals the session on the fakes", saved == e.msgtmp ? "yes" : "NO");
    if (extended) {
        figure("undo history at the save (KiB), steps dropped",
               std::to_string(e.history_bytes / 1024) + ", " + std::to_string(e.history_dropped),
               "its bound: 192 KiB");
    }
    if (b.emulated()) {
        figure("its own pages resident after the save (KiB)", std::to_string(hwm),
               "amd64 target: under 1,638 KiB (1.6 MiB)");
        return;  // the rest would be qemu's
    }
    figure("VmHWM, the save included (KiB)", std::to_string(hwm),
           "target: under 1,638 KiB (1.6 MiB)");
    figure("wait4 ru_maxrss (KiB)", std::to_string(ru.ru_maxrss), "nano 3.3 MiB, joe 6.8 MiB");
    figure("wait4 ru_maxrss of `vorlan --version` just before (KiB)",
           std::to_string(floor.ru_maxrss), "the fork's floor");
}

// ---------------------------------------------------------------------------

// Brings a started editor to its key wait in the message window.
bool into_editor(EditorProcess& p) {
    return p.wait_for(PROMPT, WAIT_MS) && p.type("x") && p.wait_for(STATUS, WAIT_MS) &&
           p.settle(200, WAIT_MS);
}

void idle(const Bench& b) {
    title("Idle in a key wait for 10 s, no limit near (idle allowance 300 s, 60 minutes)");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        bool socket;
    };
    const Case cases[] = {
        {"remote on stdio (a pty)", {"1", "38400", "60", "300"}, {}, false},
        {"remote on a socket (fd:3)",
         {"1", "38400", "60", "300"},
         {{"VORLAN_PORT1", "fd:3"}},
         true},
        {"local console", {"1", "0", "60", "300"}, {}, false},
    };
    struct Run {
        std::unique_ptr<ScratchDir> dir = std::make_unique<ScratchDir>();
        std::unique_ptr<EditorProcess> p = std::make_unique<EditorProcess>();
        int peer = -1;
        int64_t cpu = 0;
        long wakes = 0;
        bool ready = false;
    };
    std::vector<Run> runs(std::size(cases));
    for (size_t i = 0; i < runs.size(); ++i) {
        Launch launch{b.program(cases[i].args), cases[i].env, runs[i].dir->path};
        int pair[2] = {-1, -1};
        if (cases[i].socket && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
            launch.line_fd = pair[1];
            runs[i].peer = pair[0];
        }
        runs[i].p->start(launch);
        if (pair[1] >= 0) ::close(pair[1]);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& r = runs[i];
        if (r.peer >= 0) {
            // The socket is the line; the pty stays silent.
            std::string seen;
            char buffer[4096];
            const int64_t end = now_us() + int64_t{WAIT_MS} * 1000;
            bool typed = false;
            while (seen.find(STATUS) == std::string::npos && now_us() < end) {
                const ssize_t n = ::recv(r.peer, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) seen.append(buffer, static_cast<size_t>(n));
                if (!typed && seen.find(PROMPT) != std::string::npos)
                    typed = ::send(r.peer, "x", 1, MSG_NOSIGNAL) == 1;
                if (n <= 0) ::usleep(2000);
            }
            r.ready = seen.find(STATUS) != std::string::npos && r.p->settle(200, WAIT_MS);
        } else {
            r.ready = into_editor(*r.p);
        }
    }
    for (Run& r : runs) {
        r.cpu = r.p->cpu_ns();
        r.wakes = r.p->wakeups();
    }
    ::sleep(10);
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& r = runs[i];
        const double cpu_ms = static_cast<double>(r.p->cpu_ns() - r.cpu) / 1e6;
        const long wakes = r.p->wakeups() - r.wakes;
        std::printf("  %-52s %s CPU %.3f ms, %ld wake-ups   target: none, under 1 ms\n",
                    cases[i].what, r.ready ? "" : "(not ready)", cpu_ms, wakes);
        ::kill(r.p->pid(), SIGTERM);
        r.p->wait_exit(WAIT_MS);
        if (r.peer >= 0) ::close(r.peer);
    }
}

// ---------------------------------------------------------------------------

Keys fixed_session(std::string* msgtmp) {
    *msgtmp = prose(40, 74, "\r\n");
    Keys keys{"x"};
    add(keys, prose(12, 70, "\r"));
    add(keys, prose(1, 410, "\r"));  // a paragraph that wraps
    keys.insert(keys.end(), {ctrl('K'), "Q", " ", ctrl('X'), ctrl('X'), ctrl('X'), "\r", ctrl('X'),
                             ctrl('X'), "\r", ctrl('C'), ctrl('X'), "\r", ctrl('Q')});
    for (int i = 0; i < 6; ++i) keys.push_back("\x1b[A");
    for (int i = 0; i < 2; ++i) keys.push_back("\x1b[B");
    keys.insert(keys.end(),
                {ctrl('R'), ctrl('C'), ctrl('Q'), "R", ctrl('Q'), "C", ctrl('Y'), ctrl('Q'), "F"});
    add(keys, "weather\r");
    add(keys, "Changed. ");
    keys.insert(keys.end(), {ctrl('K'), "D"});
    return keys;
}

void bytes_on_the_line(const Bench& b) {
    title("Bytes on the line for a fixed editing session, the built program against the fakes");
    std::string msgtmp;
    const Keys keys = fixed_session(&msgtmp);
    const std::vector<std::string> args{"1", "38400", "60", "300"};
    const Expected e = in_process({{"MSGTMP", msgtmp}}, keys, args);
    ScratchDir dir;
    dir.write("MSGTMP", msgtmp);
    EditorProcess p;
    if (!p.start(Launch{b.program(args), {}, dir.path}) || !p.wait_for(PROMPT, WAIT_MS)) return;
    p.type(joined(keys));
    const int code = p.wait_exit(WAIT_MS);
    const std::string saved = dir.read("MSGTMP");
    figure("keystrokes (reply of 40 lines, typing, quoting, moves)", std::to_string(keys.size()));
    figure("bytes sent by the built program", std::to_string(p.output().size()));
    figure("bytes sent in-process on the fakes", std::to_string(e.stream.size()));
    figure("streams equal", p.output() == e.stream ? "yes" : "NO", "must be yes");
    if (p.output() != e.stream) figure("first difference", first_difference(p.output(), e.stream));
    figure("exit code, saved file equal",
           std::to_string(code) + (saved == e.msgtmp ? ", yes" : ", NO"));
}

// ---------------------------------------------------------------------------

void scale(const Bench& b, const Files& reply) {
    constexpr int EDITORS = 200;
    title("Scale: 200 editors started at once, each idle in a key wait (a reply of 150 lines)");
    ScratchDir dir;
    for (const auto& [name, bytes] : reply) dir.write(name, bytes);
    std::vector<std::unique_ptr<EditorProcess>> editors;
    const int64_t t0 = now_us();
    for (int i = 0; i < EDITORS; ++i) {
        auto p = std::make_unique<EditorProcess>();
        if (!p->start(Launch{b.program({"1", "38400", "60", "300"}), {}, dir.path})) break;
        editors.push_back(std::move(p));
    }
    const double forked_ms = static_cast<double>(now_us() - t0) / 1000.0;
    // All of them to their prompt, then into the editor.
    std::vector<int> stage(editors.size(), 0);
    size_t ready = 0;
    const int64_t end = now_us() + 120LL * 1000000;
    while (ready < editors.size() && now_us() < end) {
        for (size_t i = 0; i < editors.size(); ++i) {
            EditorProcess& p = *editors[i];
            p.pump(0);
            if (stage[i] == 0 && p.output().find(PROMPT) != std::string::npos) {
                p.type("x");
                stage[i] = 1;
            }
            if (stage[i] == 1 && p.output().find(STATUS) != std::string::npos) {
                stage[i] = 2;
                ++ready;
            }
        }
        ::usleep(1000);
    }
    const double ready_ms = static_cast<double>(now_us() - t0) / 1000.0;
    ::usleep(500 * 1000);
    size_t sleeping = 0;
    int64_t cpu0 = 0;
    long wakes0 = 0;
    Memory memory;
    for (auto& p : editors) {
        sleeping += p->sleeping_in_poll() ? 1 : 0;
        cpu0 += p->cpu_ns();
        wakes0 += p->wakeups();
        const Memory m = p->memory();
        memory.rss += m.rss;
        memory.pss += m.pss;
    }
    ::sleep(10);
    int64_t cpu1 = 0;
    long wakes1 = 0;
    for (auto& p : editors) {
        cpu1 += p->cpu_ns();
        wakes1 += p->wakeups();
    }
    int ended_with_2 = 0;
    double life_cpu_ms = 0;
    for (auto& p : editors) ::kill(p->pid(), SIGTERM);
    for (auto& p : editors) {
        rusage ru{};
        ended_with_2 += p->wait_exit(WAIT_MS, &ru) == 2 ? 1 : 0;
        life_cpu_ms += static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 +
                       static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
    }
    const double n = static_cast<double>(editors.size());
    figure("editors started, in the editor, asleep in poll()", std::to_string(editors.size()) +
                                                                   ", " + std::to_string(ready) +
                                                                   ", " + std::to_string(sleeping));
    figure("all forked, all in the editor (ms)",
           fmt("%.0f", forked_ms) + ", " + fmt("%.0f", ready_ms));
    figure("total CPU over 10 s idle (ms)", fmt("%.3f", static_cast<double>(cpu1 - cpu0) / 1e6),
           "target: none to speak of");
    figure("total wake-ups over 10 s idle", std::to_string(wakes1 - wakes0), "target: 0");
    figure("total RSS, per editor (KiB)",
           std::to_string(memory.rss) + ", " + fmt("%.0f", static_cast<double>(memory.rss) / n));
    figure("total PSS, per editor (KiB)",
           std::to_string(memory.pss) + ", " + fmt("%.0f", static_cast<double>(memory.pss) / n),
           "shared pages counted once");
    figure("CPU of each editor's whole life, mean (ms)", fmt("%.2f", life_cpu_ms / n));
    figure("ended with code 2 on SIGTERM", std::to_string(ended_with_2));
}

// ---------------------------------------------------------------------------

// The caller's side of a 2400 bit/s line: 240 bytes a second, with no
// credit saved up while nothing came; or, once told, as fast as it comes.
class SlowReader {
  public:
    explicit SlowReader(int fd) : fd_(fd), tick_(now_us()) {}
    // Reads what the rate allows by now; false at end of file.
    bool read(std::string& into) {
        const int64_t now = now_us();
        credit_ = std::min(credit_ + static_cast<double>(now - tick_) * 240 / 1e6, 24.0);
        tick_ = now;
        const size_t want = fast_ ? BUFFER : static_cast<size_t>(credit_);
        if (want == 0) return true;
        char buffer[BUFFER];
        const ssize_t n = ::recv(fd_, buffer, want, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) {
            // The line could take more but the editor had nothing out yet.
            if (watching_) starved_pending_ += now - last_try_;
        } else {
            into.append(buffer, static_cast<size_t>(n));
            credit_ -= static_cast<double>(n);
            if (credit_ < 0) credit_ = 0;
            last_us_ = now;
            starved_us_ += starved_pending_;
            starved_pending_ = 0;
        }
        last_try_ = now;
        return true;
    }
    void full_speed() { fast_ = true; }
    // From now on, count the time the line stood empty before a byte came.
    void watch() {
        watching_ = true;
        last_try_ = now_us();
    }
    int64_t last_us() const { return last_us_; }
    int64_t starved_us() const { return starved_us_; }

  private:
    static constexpr size_t BUFFER = 16384;
    int fd_;
    int64_t tick_;
    double credit_ = 0;
    bool fast_ = false;
    bool watching_ = false;
    int64_t last_try_ = 0;
    int64_t last_us_ = 0;
    int64_t starved_pending_ = 0;
    int64_t starved_us_ = 0;
};

// The screen a stream leaves, with the cursor, for streams that differ in
// their bytes (the lean option) but must show the same.
std::string rendered(const std::string& stream) {
    test::Screen screen;
    screen.feed(stream);
    return screen.dump() + "\ncursor " + std::to_string(screen.cursor_row()) + "," +
           std::to_string(screen.cursor_column());
}

// slow_ms < 0: the whole run at 2400 bit/s; else that long at 2400 bit/s
// after the paste, then as fast as the line goes.
void slow_caller_run(const Bench& b, const char* port, int slow_ms) {
    const bool exact = std::string(port).find("lean") == std::string::npos;
    std::string paste = prose(80, 72, "\r");
    paste.resize(5000);
    const std::vector<std::string> args{"1", "2400", "60", "300"};
    Keys keys{"x"};
    add(keys, paste);
    const Expected typed = in_process({}, keys, args);  // up to the paste's end
    keys.insert(keys.end(), {ctrl('K'), "D"});
    const Expected saved = in_process({}, keys, args);
    const size_t paste_bytes = typed.stream.size() - typed.at_wait[1];

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    // As little room in the kernel as it allows: the editor's own queue
    // holds what the caller has not read yet.
    const int small = 1;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ScratchDir dir;
    EditorProcess p;
    Launch launch{b.program(args), {{"VORLAN_PORT1", port}}, dir.path};
    launch.line_fd = pair[1];
    const bool started = p.start(launch);
    ::close(pair[1]);
    if (!started) return;
    SlowReader reader(pair[0]);
    std::string seen;
    const auto read_until = [&](const auto& done, int timeout_ms) {
        const int64_t end = now_us() + int64_t{timeout_ms} * 1000;
        while (!done() && now_us() < end) {
            if (!reader.read(seen)) break;
            ::usleep(2000);
        }
        return done();
    };
    const auto has = [&seen](const char* text) {
        return [&seen, text] { return seen.find(text) != std::string::npos; };
    };
    std::printf("  %s:\n", exact ? "plain line (fd:3)" : "lean line option (fd:3,lean)");
    if (!read_until(has(PROMPT), WAIT_MS)) {
        std::printf("    no prompt: exit code %d\n", p.wait_exit(WAIT_MS));
        return;
    }
    ::send(pair[0], "x", 1, MSG_NOSIGNAL);
    if (!read_until(has(STATUS), WAIT_MS)) return;

    reader.watch();
    size_t written = 0;
    while (written < paste.size()) {
        const ssize_t n =
            ::send(pair[0], paste.data() + written, paste.size() - written, MSG_NOSIGNAL);
        if (n > 0) written += static_cast<size_t>(n);
        reader.read(seen);
    }
    const int64_t last_key = now_us();
    const size_t seen_at_last_key = seen.size();
    // The editor has taken the whole paste once nothing it has not read
    // waits on its side and it sleeps in its key wait again.
    int64_t consumed = -1;
    long queued_then = 0;
    read_until(
        [&] {
            int unread = 0;
            ::ioctl(pair[0], SIOCOUTQ, &unread);
            if (unread != 0 || !p.sleeping_in_poll()) return false;
            consumed = now_us();
            int in_kernel = 0;
            ::ioctl(pair[0], SIOCINQ, &in_kernel);
            queued_then =
                static_cast<long>(typed.stream.size()) - static_cast<long>(seen.size()) - in_kernel;
            return true;
        },
        WAIT_MS);
    int samples = 0, in_poll = 0;
    size_t checked = SIZE_MAX;
    const std::string expected_screen = rendered(typed.stream);
    const size_t at_slow_end_goal = exact ? typed.stream.size() : SIZE_MAX;
    const int64_t slow_until = slow_ms < 0 ? INT64_MAX : last_key + int64_t{slow_ms} * 1000;
    // At 2400 bit/s, watching the editor as the line drains.
    read_until(
        [&] {
            ++samples;
            in_poll += p.sleeping_in_poll() ? 1 : 0;
            if (!exact && now_us() - reader.last_us() > 3000000 && checked != seen.size()) {
                checked = seen.size();  // quiet for 3 s: is the screen complete?
                if (rendered(seen) == expected_screen) return true;
            }
            return seen.size() >= at_slow_end_goal || now_us() >= slow_until;
        },
        900000);
    const size_t slow_bytes = seen.size() - seen_at_last_key;
    const int64_t slow_last = reader.last_us();
    reader.full_speed();
    if (exact) read_until([&] { return seen.size() >= typed.stream.size(); }, WAIT_MS);
    const bool upto_paste_equal =
        exact ? seen == typed.stream : rendered(seen) == rendered(typed.stream);
    ::send(pair[0],
           "\x0b"
           "D",
           2, MSG_NOSIGNAL);
    const int code = p.wait_exit(WAIT_MS);
    read_until([] { return false; }, 300);  // everything up to the end of file
    ::close(pair[0]);
    const bool whole_equal =
        exact ? seen == saved.stream : rendered(seen) == rendered(saved.stream);

    const bool all_slow = seen_at_last_key + slow_bytes >= typed.stream.size() || !exact;
    figure("  bytes the paste makes the editor send (plain stream)", std::to_string(paste_bytes));
    figure("  paste taken by the editor, after the last key (ms)",
           consumed < 0 ? "never" : fmt("%.1f", static_cast<double>(consumed - last_key) / 1000.0),
           "the editor keeps reading");
    if (exact)
        figure("  bytes then waiting in the editor's own queue", std::to_string(queued_then));
    figure("  asleep in poll() while the line drained (samples)",
           std::to_string(in_poll) + " of " + std::to_string(samples), "never blocked in a write");
    figure("  line empty while it could take more (ms)",
           fmt("%.0f", static_cast<double>(reader.starved_us()) / 1000.0), "after the last key");
    if (all_slow) {
        figure("  last key to last byte, all at 2400 bit/s (s)",
               fmt("%.2f", static_cast<double>(slow_last - last_key) / 1e6),
               exact
                   ? fmt("the bytes alone: %.2f s", static_cast<double>(paste_bytes) / 240).c_str()
                   : "");
        if (!exact)
            figure("  bytes the line carried after the last key", std::to_string(slow_bytes));
    } else {
        const double rate = static_cast<double>(slow_bytes) * 1e6 /
                            static_cast<double>(std::max<int64_t>(slow_last - last_key, 1));
        figure("  bytes carried in the first 20 s at 2400 bit/s",
               std::to_string(slow_bytes) + fmt(" (%.0f bytes/s)", rate));
        figure("  last key to last byte at 2400 bit/s, projected (s)",
               fmt("%.1f", static_cast<double>(paste_bytes) / 240),
               "then read at full speed to check every byte");
    }
    figure(exact ? "  stream up to the paste's end equals the fakes'"
                 : "  screen after the paste equals the fakes'",
           upto_paste_equal ? "yes" : "NO", "no output byte lost");
    if (exact && !upto_paste_equal)
        figure("  first difference", first_difference(seen, typed.stream));
    figure(exact ? "  whole stream equals the fakes'" : "  final screen equals the fakes'",
           whole_equal ? "yes" : "NO");
    figure("  exit code, MSGTMP holds the paste",
           std::to_string(code) + (dir.read("MSGTMP") == saved.msgtmp ? ", yes" : ", NO"),
           "no key lost");
}

void slow_caller(const Bench& b) {
    title("A slow caller: the line read at 2400 bit/s, a 5,000-character paste at full speed");
    // The plain stream of a paste is some 24 bytes a character: 8 minutes at
    // 2400 bit/s. It is watched for 20 s at that rate, then read out fast.
    slow_caller_run(b, "fd:3", 20000);
    slow_caller_run(b, "fd:3,lean", -1);
}

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    using namespace vorlan::bench;
    std::vector<std::string> qemu;
    if (argc > 2 && std::string(argv[1]) == "--qemu") {
        std::istringstream words(argv[2]);
        for (std::string word; words >> word;) qemu.push_back(word);
        argc -= 2;
        argv += 2;
    }
    if (argc < 2 || ::access(argv[1], R_OK) != 0) {
        std::fprintf(stderr,
                     "usage: process_bench [--qemu \"QEMU OPTIONS\"] PATH-TO-VORLAN [SECTION...]\n"
                     "sections: start-up instructions memory bytes idle scale slow-caller\n");
        return 2;
    }
    char* absolute = ::realpath(argv[1], nullptr);
    const Bench b{absolute, qemu};
    std::free(absolute);
    std::vector<std::string> only(argv + 2, argv + argc);
    if (b.emulated() && only.empty()) only = {"instructions", "memory"};
    const auto wanted = [&only](const char* name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
    const Files reply{{"MSGTMP", prose(150, 76, "\r\n")}};
    if (wanted("start-up")) start_up(b, reply);
    if (wanted("instructions")) instruction_counts(b, reply);
    if (wanted("memory")) {
        peak_memory(b, reply, prose(373, 76, "\r\n"), false);
        peak_memory(b, reply, prose(373, 76, "\r\n"), true);
    }
    if (wanted("bytes")) bytes_on_the_line(b);
    if (wanted("idle")) idle(b);
    if (wanted("scale")) scale(b, reply);
    if (wanted("slow-caller")) slow_caller(b);
    return 0;
}

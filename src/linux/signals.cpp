// Signal handlers and the little they may touch: flags, a self-pipe and the
// saved modes of the terminals.
#include "linux/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "bytes/ansi_codes.hpp"

namespace vorlan::os::signals {

namespace {

struct Guard {
    volatile sig_atomic_t armed = 0;
    volatile sig_atomic_t scroll_region = 0;
    int fd = -1;      // the tty whose modes go back
    int out_fd = -1;  // where the scrolling region is reset
    termios saved{};
};

struct State {
    volatile sig_atomic_t hangup = 0;
    volatile sig_atomic_t resumes = 0;  // SIGCONTs so far
    volatile sig_atomic_t winches = 0;  // SIGWINCHs so far
    int pipe_read = -1;
    int pipe_write = -1;
    Guard guards[GUARD_SLOTS];
    struct sigaction previous[NSIG] = {};
};

State state;  // reached by the signal handlers

constexpr int HANGUP_SIGNALS[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

void restore_terminals() {
    constexpr auto& RESET_REGION = bytes::ansi::RESET_REGION;  // the cursor kept
    for (Guard& g : state.guards) {
        if (!g.armed) continue;
        if (g.scroll_region && g.out_fd >= 0) {
            ssize_t ignored = ::write(g.out_fd, RESET_REGION, sizeof RESET_REGION - 1);
            (void)ignored;
        }
        ::tcsetattr(g.fd, TCSANOW, &g.saved);
        g.armed = 0;
    }
}

// Makes the self-pipe readable, so that a key wait sleeping in poll() wakes.
void wake_up() {
    if (state.pipe_write >= 0) {
        const char byte = 1;
        ssize_t ignored = ::write(state.pipe_write, &byte, 1);
        (void)ignored;
    }
}

void on_hangup(int) {
    const int saved_errno = errno;
    state.hangup = 1;
    wake_up();
    errno = saved_errno;
}

// SIGCONT and SIGWINCH: counted, so that each reader sees whether one came
// since it last looked.
void on_counted(int sig) {
    const int saved_errno = errno;
    volatile sig_atomic_t& count = sig == SIGCONT ? state.resumes : state.winches;
    count = count + 1;
    wake_up();
    errno = saved_errno;
}

void on_fatal(int sig, siginfo_t* info, void*) {
    restore_terminals();
    ::sigaction(sig, &state.previous[sig], nullptr);
    // A fault raised by an instruction happens again when the handler
    // returns, now under the previous action (the sanitizers' report, or the
    // default). One sent by kill() or abort() is sent again.
    if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

}  // namespace

void install() {
    if (state.pipe_read < 0) {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            state.pipe_read = fds[0];
            state.pipe_write = fds[1];
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // A write past the file-size limit then fails with EFBIG, and the save
    // reports it, instead of the process dying with the file cut short.
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction hang {};
    hang.sa_handler = on_hangup;
    sigemptyset(&hang.sa_mask);
    hang.sa_flags = SA_RESTART;
    for (int sig : HANGUP_SIGNALS) ::sigaction(sig, &hang, nullptr);

    struct sigaction counted {};
    counted.sa_handler = on_counted;
    sigemptyset(&counted.sa_mask);
    counted.sa_flags = SA_RESTART;
    ::sigaction(SIGCONT, &counted, nullptr);
    ::sigaction(SIGWINCH, &counted, nullptr);

    struct sigaction fatal {};
    fatal.sa_sigaction = on_fatal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_SIGINFO | SA_NODEFER;
    for (int sig : FATAL_SIGNALS) ::sigaction(sig, &fatal, &state.previous[sig]);
}

bool hangup() {
    return state.hangup != 0;
}

int resumes() {
    return state.resumes;
}

bool resumed_since(int& seen) {
    const int now = resumes();
    if (now == seen) return false;
    seen = now;
    return true;
}

int window_changes() {
    return state.winches;
}

int wake_fd() {
    return state.pipe_read;
}

void drain_wake() {
    if (state.pipe_read < 0) return;
    char buffer[64];
    while (::read(state.pipe_read, buffer, sizeof buffer) > 0) {
    }
}

void guard(int slot, int fd, const termios& saved) {
    Guard& g = state.guards[slot];
    g.armed = 0;
    g.fd = fd;
    g.saved = saved;
    g.scroll_region = 0;
    g.armed = 1;
}

void guard_scroll_region(int slot, bool set, int out_fd) {
    state.guards[slot].out_fd = out_fd;
    state.guards[slot].scroll_region = set ? 1 : 0;
}

void unguard(int slot) {
    state.guards[slot].armed = 0;
}

}  // namespace vorlan::os::signals

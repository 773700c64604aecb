// The Linux services put together: the clock, the key wait that sleeps in
// poll(), standard error for the start-up messages, and the one way out.
#include "linux/system.hpp"

#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bytes/cp437.hpp"
#include "linux/clock.hpp"
#include "linux/console.hpp"
#include "linux/dos_files.hpp"
#include "linux/draft_store.hpp"
#include "linux/host_files.hpp"
#include "linux/leftovers.hpp"
#include "linux/line.hpp"
#include "linux/signals.hpp"

namespace vorlan::os {

namespace {

constexpr int64_t CONSOLE_FLUSH_MS = 1000;  // at exit, for the local screen
constexpr int64_t LINE_FLUSH_MS = 3000;     // at exit, for the caller's line

class MonotonicClock : public seam::Clock {
  public:
    int32_t now() override { return monotonic_seconds(); }
};

class StderrDiagnostics : public seam::Diagnostics {
  public:
    void write(const char* text) override {
        size_t left = std::strlen(text);
        while (left > 0) {
            const ssize_t n = ::write(STDERR_FILENO, text, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            text += n;
            left -= static_cast<size_t>(n);
        }
    }
};

// Milliseconds poll() may sleep before `until` (monotonic ms); -1 for ever.
int timeout_until(int64_t until, int64_t now) {
    if (until < 0) return -1;
    if (until <= now) return 0;
    const int64_t ms = until - now;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

int64_t earlier(int64_t a, int64_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

class SleepingWaiter : public seam::Waiter {
  public:
    SleepingWaiter(LinuxLine& line, LinuxConsole& console, seam::Exit& exit)
        : line_(line), console_(console), exit_(exit) {}
    void wait(int32_t deadline) override;

  private:
    LinuxLine& line_;
    LinuxConsole& console_;
    seam::Exit& exit_;
    int window_changes_seen_ = 0;  // signals::window_changes() the last wait saw
};

class ProcessExit : public seam::Exit {
  public:
    ProcessExit(LinuxLine& line, LinuxConsole& console) : line_(line), console_(console) {}
    [[noreturn]] void end(int code) override;

  private:
    // Writes what is queued for the console or the line until it is out,
    // the far end is gone, or `until` (monotonic ms) has passed.
    void flush(bool line, int64_t until);

    LinuxLine& line_;
    LinuxConsole& console_;
};

void SleepingWaiter::wait(int32_t deadline) {
    const int64_t until_deadline = deadline == NO_DEADLINE ? -1 : int64_t{deadline} * 1000;
    for (;;) {
        // A terminal changed its size since the last wait looked: the key
        // wait follows it first.
        if (signals::window_changes() != window_changes_seen_) {
            window_changes_seen_ = signals::window_changes();
            return;
        }
        // In local mode a hang-up ends the key wait here; in remote mode the
        // key wait finds the carrier gone as soon as we return.
        if (signals::hangup() ||
            (console_.started() && !console_.remote() && console_.keyboard_lost())) {
            if (console_.started() && !console_.remote()) exit_.end(2);
            return;
        }
        line_.before_sleep();
        console_.before_sleep();
        if (line_.has_keys() || console_.has_key() || console_.repaint_due()) return;
        if (line_.is_open() && line_.gone()) return;

        pollfd fds[5];
        int count = 0;
        if (signals::wake_fd() >= 0) fds[count++] = pollfd{signals::wake_fd(), POLLIN, 0};
        line_.add_poll(fds, count);
        console_.add_poll(fds, count);
        const int64_t now = monotonic_ms();
        const int64_t until =
            earlier(until_deadline, earlier(line_.hold_until_ms(), console_.hold_until_ms()));
        const int ready = ::poll(fds, static_cast<nfds_t>(count), timeout_until(until, now));
        if (ready < 0 && errno != EINTR) return;
        signals::drain_wake();
        bool input = false;
        if (ready > 0) {
            input = line_.after_poll(fds);
            input = console_.after_poll(fds) || input;
        }
        const int64_t later = monotonic_ms();
        line_.tick(later);
        console_.tick(later);
        if (input || line_.has_keys() || console_.has_key() || console_.repaint_due()) return;
        if (until_deadline >= 0 && monotonic_seconds() >= deadline) return;
        // Only output moved on, or a delay ran out without a key: sleep again.
    }
}

void ProcessExit::flush(bool line, int64_t until) {
    for (;;) {
        pollfd fds[2];
        nfds_t count = 1;
        if (line) {
            // A hang-up signal now means that nobody reads the rest either.
            if (signals::hangup()) return;
            line_.drain();
            if (!line_.output_waiting() || line_.gone()) return;
            fds[0] = pollfd{line_.out_fd(), POLLOUT, 0};
            if (signals::wake_fd() >= 0) fds[count++] = pollfd{signals::wake_fd(), POLLIN, 0};
        } else {
            console_.drain();
            if (!console_.output_waiting()) return;
            if (console_.out_fd() < 0) return;
            fds[0] = pollfd{console_.out_fd(), POLLOUT, 0};
        }
        const int64_t now = monotonic_ms();
        if (now >= until) return;
        if (::poll(fds, count, timeout_until(until, now)) < 0 && errno != EINTR) return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    }
}

void ProcessExit::end(int code) {
    const int64_t start = monotonic_ms();
    console_.end_scroll_region();
    flush(false, start + CONSOLE_FLUSH_MS);
    console_.restore();
    if (line_.is_open()) {
        // Nobody reads a line whose carrier has gone: leave at once.
        if (line_.carrier()) {
            line_.before_sleep();
            line_.finish();
            flush(true, monotonic_ms() + LINE_FLUSH_MS);
        } else {
            line_.discard_output();
        }
        line_.restore();
    }
    ::_exit(code);
}

// A whole number from `lowest` to `highest` in the variable, else
// `otherwise` (and a line for the sysop when the variable is set to
// something else). Only the settings with a real bound name it.
constexpr long NO_BOUND = 99999;
int number_setting(const char* name, int otherwise, seam::Diagnostics& diagnostics, int lowest = 1,
                   long highest = NO_BOUND) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return otherwise;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end == '\0' && errno == 0 && value >= lowest && value <= highest)
        return static_cast<int>(value);
    std::string range = std::to_string(lowest);
    if (highest != NO_BOUND) range += " to " + std::to_string(highest);
    diagnostics.write((std::string("vorlan: ") + name + " is not a whole number from " + range +
                       "; it is left out\n")
                          .c_str());
    return otherwise;
}

// VORLAN_CHARSET, in the words hosts use for it (Synchronet's %>), in any
// case; anything else is left out, and said so.
seam::Settings::Charset charset_setting(seam::Diagnostics& diagnostics) {
    using Charset = seam::Settings::Charset;
    const char* name = std::getenv("VORLAN_CHARSET");
    if (name == nullptr || *name == '\0') return Charset::not_told;
    if (::strcasecmp(name, "utf-8") == 0 || ::strcasecmp(name, "utf8") == 0) return Charset::utf8;
    if (::strcasecmp(name, "cp437") == 0 || ::strcasecmp(name, "us-ascii") == 0)
        return Charset::cp437;
    if (::strcasecmp(name, "auto") == 0) return Charset::from_caller;
    diagnostics.write(
        "vorlan: VORLAN_CHARSET is not utf-8, cp437, us-ascii or auto; it is left out\n");
    return Charset::not_told;
}

// VORLAN_ROWS and the rest of the settings the program reads. A value that
// is not a number is not taken (and said so); nor is a height the program
// cannot draw for, which would otherwise stand in for what the line tells.
seam::Settings settings_from_environment(seam::Diagnostics& diagnostics,
                                         std::string& draft_directory) {
    seam::Settings settings;
    settings.rows =
        number_setting("VORLAN_ROWS", 0, diagnostics, seam::MIN_SCREEN_ROWS, seam::MAX_SCREEN_ROWS);
    settings.host_rows = number_setting("VORLAN_HOST_ROWS", 0, diagnostics, seam::MIN_SCREEN_ROWS,
                                        seam::MAX_SCREEN_ROWS);
    settings.draft_days = number_setting("VORLAN_DRAFT_DAYS", settings.draft_days, diagnostics, 1,
                                         seam::Settings::MAX_DRAFT_DAYS);
    settings.warn_seconds = number_setting("VORLAN_WARN", 0, diagnostics, 0);  // 0: none
    if (const char* caller = std::getenv("VORLAN_CALLER")) settings.caller = caller;
    // The name in the message's code page, from UTF-8 where the host gave that.
    if (const char* author = std::getenv("VORLAN_QUOTE_AUTHOR"))
        settings.quote_author = bytes::cp437::from_host_text(author);
    const char* keys = std::getenv("VORLAN_KEYS");
    if (keys != nullptr && ::strcasecmp(keys, "extended") == 0) {
        settings.keys = seam::Settings::Keys::extended;
    } else if (keys != nullptr && *keys != '\0') {
        diagnostics.write("vorlan: VORLAN_KEYS is not \"extended\"; it is left out\n");
    }
    settings.charset = charset_setting(diagnostics);
    const char* drafts = std::getenv("VORLAN_DRAFTS");
    if (drafts != nullptr && ::strcasecmp(drafts, "msgtmp") == 0) {
        settings.drafts = seam::Settings::Drafts::exchange_file;
    } else if (drafts != nullptr && *drafts != '\0') {
        settings.drafts = seam::Settings::Drafts::store;
        draft_directory = drafts;
    }
    return settings;
}

class System : public LinuxSystem {
  public:
    explicit System(const char* exchange_name)
        : settings_(settings_from_environment(diagnostics_, draft_directory_)),
          drafts_(draft_directory_, settings_.draft_days, diagnostics_),
          console_(diagnostics_),
          waiter_(line_, console_, host_exit_),
          exit_(line_, console_),
          host_files_(files_, HostSettings::from_environment(exchange_name)),
          host_exit_(exit_, host_files_),
          backends_{line_,      console_,     clock_,    waiter_, host_files_,
                    host_exit_, diagnostics_, settings_, drafts_} {
        console_.connect(waiter_, host_exit_);
        line_.tell_charset(settings_.charset);
        signals::install();
        remove_dead_replacements(host_files_.path_of(exchange_name));
    }
    seam::Backends& backends() override { return backends_; }

  private:
    MonotonicClock clock_;
    StderrDiagnostics diagnostics_;
    std::string draft_directory_;  // VORLAN_DRAFTS when it names a directory
    seam::Settings settings_;
    LinuxDraftStore drafts_;
    LinuxLine line_;
    LinuxConsole console_;
    SleepingWaiter waiter_;
    ProcessExit exit_;
    DosFileSystem files_;
    HostFiles host_files_;  // the host's file names and exchange file over files_
    HostExit host_exit_;    // VORLAN_ABORT=remove, then exit_
    seam::Backends backends_;
};

}  // namespace

std::unique_ptr<LinuxSystem> LinuxSystem::create(const char* exchange_name) {
    return std::make_unique<System>(exchange_name);
}

}  // namespace vorlan::os

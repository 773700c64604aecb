// Fakes for the platform services: scripted bytes and key words in, captured
// bytes out, a clock the test moves, in-memory files, and an exit that
// unwinds to the test with the code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "seam/backends.hpp"

namespace vorlan::test {

// Thrown by FakeExit::end: the program ended with this code.
struct ProcessEnded {
    int code;
};

// Thrown when the program waits for a key and the script has no more.
struct ScriptEnded {};

// Thrown when the key wait has run FakeWaiter::most_waits times: a wait
// that never sleeps ends the test instead of hanging it.
struct BusyLoop {};

// Called by a fake for every call a test watches, with the call's name and
// its value ("open", 3). The line's sends are not watched, so that the key
// path's benchmarks pay nothing for it: the line's output at a watched
// call tells what was sent before it.
using Watch = std::function<void(const char* call, uint32_t value)>;

class FakeClock : public seam::Clock {
  public:
    int32_t now() override { return seconds; }
    int32_t seconds = 1000;
};

// A byte or key word that becomes available at a clock second.
struct Scheduled {
    int32_t at;
    int value;
};

class FakeLine : public seam::Line {
  public:
    bool open(unsigned port) override {
        if (watch) watch("open", port);
        opened_port = port;
        return usable;
    }
    void set_rate(uint32_t bps) override {
        if (watch) watch("rate", bps);
        rate = bps;
    }
    int peek() override { return input.empty() ? -1 : input.front(); }
    int receive() override {
        if (input.empty()) return -1;
        const int b = input.front();
        input.pop_front();
        return b;
    }
    bool send(uint8_t byte) override {
        if (output.size() >= room) return false;
        output.push_back(static_cast<char>(byte));
        return true;
    }
    bool send_run(const uint8_t* bytes, size_t n) override {
        const size_t taken = output.size() >= room ? 0 : std::min(n, room - output.size());
        output.append(reinterpret_cast<const char*>(bytes), taken);
        return taken == n;
    }
    bool carrier() override { return has_carrier; }
    int caller_rows() override { return rows; }
    bool rows_from_caller() override { return rows_reported; }
    bool keeps_scroll_region() const override { return scroll_region; }
    void screen_rows(int r) override { drawn_rows = r; }
    void last_row_scrolls(bool scrolls) override { told_scrolls = scrolls ? 1 : 0; }
    bool key_pairs() const override { return pairs; }

    void type(const std::string& bytes) {
        for (char c : bytes) input.push_back(static_cast<unsigned char>(c));
    }

    int rows = 0;                // the caller's height as the line tells it; 0 not known
    bool rows_reported = true;   // rows is the caller's own report, not a tty's size
    bool scroll_region = false;  // a key option keeps a scrolling region of the rows drawn
    int drawn_rows = 0;          // what the program last said it draws for
    int told_scrolls = -1;       // last_row_scrolls() as the program last told it; -1 never
    bool pairs = false;          // a key option sends NUL and a scan code for some keys
    bool usable = true;
    bool has_carrier = true;
    size_t room = SIZE_MAX;  // output the line takes; beyond it, bytes are refused
    unsigned opened_port = 0;
    uint32_t rate = 0;
    std::deque<int> input;
    std::deque<Scheduled> later;  // released by the waiter when the clock reaches them
    std::string output;
    Watch watch;  // open and rate
};

class FakeConsole : public seam::Console {
  public:
    void start(bool is_remote) override {
        started = true;
        remote = is_remote;
    }
    void write(uint8_t byte) override {
        if (watch) watch("write", byte);
        output.push_back(static_cast<char>(byte));
    }
    int peek_key() override { return keys.empty() ? -1 : keys.front(); }
    int read_key() override {
        if (keys.empty()) throw ScriptEnded{};
        const int k = keys.front();
        keys.pop_front();
        return k;
    }
    bool screen_lost() override {
        const bool was = lost;
        lost = false;
        return was;
    }

    // Plain characters as key words (AL only).
    void type(const std::string& text) {
        for (char c : text) keys.push_back(static_cast<unsigned char>(c));
    }
    // An extended key: AL 0, AH the scan code.
    void press_extended(uint8_t scan_code) { keys.push_back(scan_code << 8); }

    int terminal_rows() override { return rows; }
    void screen_rows(int r) override { drawn_rows = r; }

    int rows = 0;        // the terminal's height; 0 not known
    int drawn_rows = 0;  // what the program last said it draws for
    bool started = false;
    bool remote = false;
    bool lost = false;  // the next key wait finds the screen lost
    std::deque<int> keys;
    std::deque<Scheduled> later;
    std::string output;
    Watch watch;  // write
};

// Moves the clock to the next scheduled input when it comes before the
// deadline; else ends the script, or with run_out_the_clock moves the clock
// to the deadline.
class FakeWaiter : public seam::Waiter {
  public:
    FakeWaiter(FakeClock& clock, FakeLine& line, FakeConsole& console)
        : clock_(clock), line_(line), console_(console) {}

    void wait(int32_t deadline) override {
        if (++waits > most_waits) throw BusyLoop{};
        last_deadline = deadline;
        const int line_rows = line_.rows;
        const int console_rows = console_.rows;
        if (before_wait) before_wait();
        // A lost screen wakes the wait, as input does: it is repainted now.
        if (!line_.input.empty() || !console_.keys.empty() || console_.lost) return;
        // So does a change of the screen's height, as the window-change
        // signal wakes the real wait.
        if (line_.rows != line_rows || console_.rows != console_rows) return;
        int32_t next = deadline;
        if (!line_.later.empty() && line_.later.front().at < next) next = line_.later.front().at;
        if (!console_.later.empty() && console_.later.front().at < next)
            next = console_.later.front().at;
        const bool scheduled = next != deadline;
        if (next == NO_DEADLINE || (!scheduled && !run_out_the_clock)) throw ScriptEnded{};
        if (next > clock_.seconds) clock_.seconds = next;
        while (!line_.later.empty() && line_.later.front().at <= clock_.seconds) {
            line_.input.push_back(line_.later.front().value);
            line_.later.pop_front();
        }
        while (!console_.later.empty() && console_.later.front().at <= clock_.seconds) {
            console_.keys.push_back(console_.later.front().value);
            console_.later.pop_front();
        }
    }

    int waits = 0;
    int most_waits = 1000000;  // far more than any run of a test waits
    int32_t last_deadline = 0;
    // false: a wait with no input and nothing scheduled ends the script;
    // true: the clock runs on to the deadline, so that limits can run out.
    bool run_out_the_clock = false;
    // Called first in every wait, when the program has no key: a test can
    // see the output so far and type the next key here.
    std::function<void()> before_wait;

  private:
    FakeClock& clock_;
    FakeLine& line_;
    FakeConsole& console_;
};

// In-memory files with the program's text-mode rules, and failures a test
// can ask for.
class FakeFiles : public seam::FileSystem {
  public:
    struct Faults {
        bool fail_open = false;
        int fail_write_after = -1;  // bytes accepted before writes fail; -1 never
        bool fail_close = false;
        int fail_read_after = -1;  // bytes read before reading fails; -1 never
    };

    std::unique_ptr<seam::TextStream> open_read(const std::string& name) override;
    std::unique_ptr<seam::TextStream> open_write(const std::string& name) override;
    // The old bytes stay until a close without a fault puts the new ones in.
    std::unique_ptr<seam::TextStream> open_replace(const std::string& name) override;
    bool remove(const std::string& name) override { return files.erase(name) > 0; }

    std::map<std::string, std::string> files;  // name -> bytes on disk
    std::map<std::string, Faults> faults;      // by name
    int opens = 0;
};

class FakeDiagnostics : public seam::Diagnostics {
  public:
    void write(const char* text) override { output += text; }
    std::string output;
};

class FakeExit : public seam::Exit {
  public:
    [[noreturn]] void end(int code) override {
        seam::EndingHook* told = hook;
        hook = nullptr;
        kept_exchange_file = told != nullptr && told->before_end(code);
        throw ProcessEnded{code};
    }
    void set_hook(seam::EndingHook* h) override { hook = h; }

    seam::EndingHook* hook = nullptr;
    bool kept_exchange_file = false;  // the hook wrote the exchange file at the end
};

// Drafts in memory, by the caller as their owner line names them.
class FakeDrafts : public seam::DraftStore {
  public:
    Found read(const seam::DraftOwner& owner, std::string& bytes) override {
        const auto it = drafts.find(owner.line);
        if (it == drafts.end()) return Found::none;
        bytes = it->second.substr(0, MAX_BYTES);
        return it->second.size() > MAX_BYTES ? Found::cut : Found::draft;
    }
    bool write(const seam::DraftOwner& owner, const std::string& bytes) override {
        drafts[owner.line] = bytes;
        return true;
    }
    void remove(const seam::DraftOwner& owner) override { drafts.erase(owner.line); }

    std::map<std::string, std::string> drafts;
};

}  // namespace vorlan::test

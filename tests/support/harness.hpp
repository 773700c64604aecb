// The one in-process harness of the unit tests, the fuzzers and the
// in-process benchmarks: a Session on the fakes, begun as a Start says,
// then driven by keys through the main loop, its output taken, rendered by
// libvterm or cut at every key wait.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control/session.hpp"
#include "fakes.hpp"
#include "screen.hpp"

namespace vorlan::test {

// Where the keys come from and the output goes: the caller's line, or the
// local keyboard and screen.
enum class Mode { remote, local };

// Where the cursor and the window stand.
struct Position {
    int16_t line = 0;
    int16_t column = 0;
    int16_t top = 0;
    uint16_t insert_mode = 1;
};

// How a run begins: nothing yet, the call's settings, a prepared state or
// a command line; remote or local; MSGTMP and the other files; the
// message's lines, cursor and window; the keys. Every choice has a value
// few tests change: remote, no files, the keys a start-up needs, the one
// empty line start-up leaves.
class Start {
  public:
    // Nothing has run: a fresh Session with its settings all zero and the
    // screen not cleared. The test runs the program (run, start, record)
    // or calls parts of it.
    Start() = default;
    // The call's settings as the command line leaves them, nothing sent:
    // port 1 at 2400 bit/s (local: rate 0), 45 minutes, 180 seconds, the
    // call starting now. The screen is not cleared yet.
    static Start settings();
    // The call's settings, then the screen as start-up leaves it (cleared,
    // row 1 drawn, the message's first line), without a command line, a
    // banner, MSGTMP or a key: single keys and operations can be checked
    // without start-up.
    static Start prepared();
    // Start-up from this command line (the arguments after the program
    // name), answered by the keys; the run then waits at the main loop.
    static Start command_line(std::vector<std::string> args);
    // Start-up from the usual call of the mode, "1 2400 45 180" (local:
    // "1 0 45 180"), after the option word when one is given.
    static Start call(std::string option_word = "");

    Start& mode(Mode m);
    // Typed before the run begins, on the mode's side. Unless given, a
    // start-up gets "x" for its "Press any key".
    Start& keys(std::string typed);
    Start& msgtmp(std::string bytes, FakeFiles::Faults faults = {});
    Start& file(std::string name, std::string bytes, FakeFiles::Faults faults = {});
    // Files other than the fakes (real ones, say): the Session's file
    // system instead of FakeFiles.
    Start& file_system(seam::FileSystem& other);
    // After a prepared state or a start-up: the message's lines, and where
    // the cursor and the window stand. Either one paints the window and row
    // 1 again; like the rest of the beginning, that output is left out of
    // the first take().
    Start& message(std::vector<std::string> lines);
    Start& at(Position where);
    // For settings() and prepared(): the allowances in seconds, option S.
    Start& allowances(int32_t time_allowed, int32_t idle_allowed);
    Start& show_local(bool on = true);
    // How the terminal of screen() clears.
    Start& terminal(Screen::Clears clears);
    // The caller's screen height as the line (remote) or the console
    // (local) tells it, and the height of screen().
    Start& rows(int height);
    // What the sysop or the host's wrapper set (VORLAN_... settings).
    Start& with(seam::Settings settings);

  private:
    friend class Harness;
    enum class Begin { nothing, settings, prepared, command_line };
    struct File {
        std::string bytes;
        FakeFiles::Faults faults;
    };

    Begin begin_ = Begin::nothing;
    std::optional<std::vector<std::string>> args_;  // none: the usual call of the mode
    std::string option_word_;
    Mode mode_ = Mode::remote;
    std::optional<std::string> keys_;
    std::map<std::string, File> files_;
    seam::FileSystem* file_system_ = nullptr;
    std::optional<std::vector<std::string>> message_;
    std::optional<Position> at_;
    int32_t time_allowed_ = 45 * 60;
    int32_t idle_allowed_ = 180;
    bool show_local_ = false;
    Screen::Clears clears_ = Screen::Clears::bbs;
    int rows_ = 0;
    seam::Settings settings_;
};

// A whole run cut at its key waits.
struct Recording {
    // chunks[i]: what the editor sent before its wait i; a last chunk holds
    // what it sent between its last wait and its exit.
    std::vector<std::string> chunks;
    int exit_code = -1;  // -1: the keys ran out
};

class Harness {
  public:
    Harness() : Harness(Start()) {}
    explicit Harness(const Start& how);
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The whole program with these arguments (after the program name): the
    // exit code, or -1 when it waited for a key that was not given.
    int run(const std::vector<std::string>& args);
    // The whole program on the usual call of the mode.
    int run();
    // Start-up alone: KEEP_EDITING once it waits at the main loop, the exit
    // code when it ended the process, or -1 when it waited for a key that
    // was not given.
    int start(const std::vector<std::string>& args);
    // The whole program on the caller's line, one keystroke typed at each
    // key wait (keys[0] answers "Press any key"), the output cut at every
    // wait.
    Recording record(const std::vector<std::string>& keys, const std::vector<std::string>& args);

    // Bytes from the caller (remote) or plain keys (local), handled as the
    // main loop handles them until none is left. The last CommandResult
    // (KEEP_EDITING when all were used), the exit code when the process
    // ended, or -1 when a command waited for a key that was not given.
    int press(const std::string& keys) {
        type(keys);
        return handle_keys();
    }
    // Local key words as the BIOS gives them (scan code << 8 for an
    // extended key), handled as press() handles keys.
    int press_words(std::initializer_list<int> words) {
        for (const int w : words) console.keys.push_back(w);
        return handle_keys();
    }
    // The terminal's get_key alone: the key, -2 - code when the process
    // ended, or -1 when the script ended first.
    int get_key();
    // Called after every key press() hands to the main loop.
    std::function<void()> after_key;

    // Everything sent: on the line in remote mode, to the local screen in
    // local mode.
    const std::string& output() const {
        return mode_ == Mode::remote ? line.output : console.output;
    }
    // The output since the last take(), or since the Start's beginning.
    std::string take();
    // Forgets the output so far and returns its size: for long runs that
    // only count it.
    size_t drop_output() {
        std::string& out = mode_ == Mode::remote ? line.output : console.output;
        const size_t n = out.size();
        out.clear();
        mark_ = 0;
        return n;
    }
    // All the output so far, rendered.
    Screen& screen();

    // The message's texts, in order.
    std::vector<std::string> texts() const;
    std::string text(int16_t index) const { return ws.table.lines[index]->text; }
    // Puts the cursor and the window there and paints the window and row 1
    // again, as a Start's at() does; that output is left out of take().
    void place(Position where);

    FakeClock clock;
    FakeLine line;
    FakeConsole console;
    FakeWaiter waiter;
    FakeFiles files;
    FakeExit exit;
    FakeDiagnostics diagnostics;
    seam::Settings settings;
    FakeDrafts drafts;
    seam::Backends backends;
    Session session;
    Terminal& term;
    Workspace& ws;
    Quotes& quotes;

  private:
    // The outcome of a part of the program: its own value, the exit code
    // when the process ended, or -1 when it waited for a key not given.
    template <typename Body>
    static int until_ended(Body body) {
        try {
            return body();
        } catch (const ProcessEnded& ended) {
            return ended.code;
        } catch (const ScriptEnded&) {
            return -1;
        }
    }
    // Inline, like press(): the key path's benchmarks run through them.
    void type(const std::string& keys) {
        if (mode_ == Mode::remote) {
            line.type(keys);
        } else {
            console.type(keys);
        }
    }
    bool pending() const {
        return mode_ == Mode::remote ? !line.input.empty() : !console.keys.empty();
    }
    int handle_keys() {
        return until_ended([&] {
            while (pending()) {
                const CommandResult r = handle_key(session);
                if (after_key) after_key();
                if (r != KEEP_EDITING) return int{r};
            }
            return int{KEEP_EDITING};
        });
    }
    static seam::FileSystem& file_system_of(const Start& how, FakeFiles& fakes);
    void write_settings(const Start& how);
    void draw_start_screen();

    Mode mode_;
    Screen::Clears clears_;
    int screen_rows_;
    size_t mark_ = 0;
    std::optional<Screen> screen_;
};

// Sets a line's text (cut at 79 characters) and its length.
void set_line_text(MessageLine& line, const std::string& text);

// n lines reading "line 0", "line 1", ...
std::vector<std::string> numbered_lines(int n);

// The bytes of a MSGTMP of n lines "quote 0", "quote 1", ... with CR LF.
std::string numbered_quotes(int n);

}  // namespace vorlan::test

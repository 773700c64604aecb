// A Session on fakes in the state the start-up sequence leaves it in, but
// with a message, cursor and window chosen by the test, so that single keys
// and operations can be checked without running start-up first.
//
// Remote mode (port 1, 2400 bit/s, 45 minutes, 180 s) or local mode. The
// screen is cleared and the window and status line painted as the editor
// would have them; that output stays in out() (so a Screen fed with all of
// it shows the whole picture) but is left out of the next take().
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.hpp"
#include "harness.hpp"
#include "message_text.hpp"
#include "screen.hpp"
#include "ui/status_line.hpp"

namespace vorlan::test {

class EditorFixture : public Harness {
  public:
    explicit EditorFixture(const std::vector<std::string>& lines = {""}, Position at = {},
                           Mode mode = Mode::remote)
        : ws(session.ws), term(session.term), mode_(mode) {
        CallSettings& cs = term.settings;
        if (mode == Mode::remote) {
            cs.port = 1;
            cs.rate = 2400;
            cs.remote = 1;
        }
        cs.time_allowed = 45 * 60;
        cs.idle_allowed = 180;
        cs.call_start = clock.seconds;
        for (const std::string& text : lines) {
            auto record = std::make_unique<MessageLine>();
            set_text(*record, text);
            ws.table.lines[ws.table.line_count++] = std::move(record);
        }
        ws.editor.current_line = at.line;
        ws.editor.current_column = at.column;
        ws.editor.window_top = at.top;
        ws.editor.insert_mode = at.insert_mode;
        apply_window_rule(ws);
        term.clear_screen();
        show_status_line(ws);  // as start-up leaves it: row 1 drawn, colour 36 set
        redraw_window(ws);
        mark_ = out().size();
    }

    // Everything sent so far: the line in remote mode, the local screen in
    // local mode.
    const std::string& out() const { return mode_ == Mode::remote ? line.output : console.output; }

    // Output since the last take() (or since the fixture was set up).
    std::string take() {
        std::string bytes = out().substr(mark_);
        mark_ = out().size();
        return bytes;
    }

    // Bytes from the caller (remote) or plain keys (local), handled as the
    // main loop handles them until none is left. Returns the last
    // CommandResult (4 when editing goes on), the exit code when the process
    // ended, or -1 when a command waited for a key that was not given.
    int press(const std::string& keys) {
        if (mode_ == Mode::remote) {
            line.type(keys);
        } else {
            console.type(keys);
        }
        return run_keys();
    }

    // Local key words as the BIOS gives them (scan code << 8 for an
    // extended key).
    int press_words(std::initializer_list<int> words) {
        for (int w : words) console.keys.push_back(w);
        return run_keys();
    }

    std::vector<std::string> texts() const { return message_texts(ws); }

    std::string text(int16_t index) const { return ws.table.lines[index]->text; }

    // The rendered screen of everything sent so far.
    void render(Screen& screen) const { screen.feed(out()); }

    static void set_text(MessageLine& line, const std::string& text) { set_line_text(line, text); }

    Workspace& ws;
    Terminal& term;

  private:
    bool pending() const {
        return mode_ == Mode::remote ? !line.input.empty() : !console.keys.empty();
    }

    int run_keys() {
        try {
            while (pending()) {
                const CommandResult r = handle_key(session);
                if (r != KEEP_EDITING) return r;
            }
        } catch (const ProcessEnded& ended) {
            return ended.code;
        } catch (const ScriptEnded&) {
            return -1;
        }
        return KEEP_EDITING;
    }

    Mode mode_;
    size_t mark_ = 0;
};

// The status line as show_status_line writes it, ending with the cursor at
// screen column `column`, row `row`.
inline std::string status_stream(bool insert, int column, int row) {
    return std::string("\x1b[37m\x1b[1;1H\x1b[KInsert : ") + (insert ? "On " : "Off") +
           "\x1b[36m\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

inline std::string goto_stream(int column, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace vorlan::test

// A program run on fakes that has passed start-up and holds a message of
// given lines, ready for keys: the caller is on port 1 at 2400 bit/s, and
// the output so far (banner, cleared screen, the window) is in line.output,
// so a Screen fed with all of it shows what the caller sees.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.hpp"
#include "harness.hpp"
#include "message_text.hpp"
#include "ui/status_line.hpp"

namespace vorlan::test {

class PreparedEditor {
  public:
    // option: the option word ("-P[secret]"), or nullptr for none.
    explicit PreparedEditor(const std::vector<std::string>& lines = {""},
                            const char* option = nullptr) {
        std::vector<const char*> argv{"vorlan"};
        if (option != nullptr) argv.push_back(option);
        for (const char* a : {"1", "2400", "45", "180"}) argv.push_back(a);
        h.line.type("x");  // the key at "Press any key"
        start_up(h.session, static_cast<int>(argv.size()), argv.data());
        set_text(ws.line(0), lines.empty() ? std::string() : lines[0]);
        for (size_t i = 1; i < lines.size(); ++i) append_line(ws, lines[i].c_str());
        place(0, 0);
    }

    // Makes line `current` current with the window starting at `top`, and
    // repaints the window as the editor would have it.
    void place(int16_t current, int16_t top, int16_t column = 0) {
        ws.editor.current_line = current;
        ws.editor.window_top = top;
        ws.editor.current_column = column;
        apply_window_rule(ws);
        redraw_window(ws);
        show_status_line(ws);
        h.take();
    }

    // Keys from the caller, handled as the main loop handles them until none
    // is left. Returns KEEP_EDITING (4) when all were used, the exit code
    // when the program ended, or -1 when it waited for a key not given.
    int press(const std::string& keys) {
        h.line.type(keys);
        try {
            while (!h.line.input.empty()) {
                const CommandResult r = handle_key(h.session);
                if (r != KEEP_EDITING) return r;
            }
        } catch (const ProcessEnded& ended) {
            return ended.code;
        } catch (const ScriptEnded&) {
            return -1;
        }
        return KEEP_EDITING;
    }

    // The message as texts, in order.
    std::vector<std::string> texts() const { return message_texts(ws); }

    static void set_text(MessageLine& line, const std::string& text) { set_line_text(line, text); }

    Harness h;
    Workspace& ws = h.session.ws;
};

}  // namespace vorlan::test

// A program run on fakes that has passed start-up with a given MSGTMP (or
// none), holding a message of given lines, ready for keys. The caller is on
// port 1 at 2400 bit/s, or, with Mode::local, keys come from the local
// keyboard and the output goes to the local screen. output() holds every
// byte since process start, so a Screen fed with it shows what is seen.
#pragma once

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor.hpp"
#include "harness.hpp"
#include "message_text.hpp"
#include "screen.hpp"
#include "ui/status_line.hpp"

namespace vorlan::test {

// How the session starts.
struct Start {
    std::optional<std::string> msgtmp;  // none: not a reply
    std::vector<std::string> message = {""};
    Mode mode = Mode::remote;
    FakeFiles::Faults msgtmp_faults = {};
    std::string keys = "x";                         // the key at "Press any key", and any before it
    std::map<std::string, std::string> files = {};  // other files, by name
};

class ReplySession {
  public:
    explicit ReplySession(const Start& start) : mode_(start.mode) {
        h.files.files = start.files;
        if (start.msgtmp) h.files.files["MSGTMP"] = *start.msgtmp;
        h.files.faults["MSGTMP"] = start.msgtmp_faults;
        const char* argv[] = {"vorlan", "1", mode_ == Mode::local ? "0" : "2400", "45", "180"};
        feed(start.keys);
        start_up(h.session, 5, argv);
        const std::vector<std::string>& message = start.message;
        for (size_t i = 0; i < message.size(); ++i) {
            if (i > 0) append_line(ws, "");
            set_text(ws.line(static_cast<int16_t>(i)), message[i]);
        }
        apply_window_rule(ws);
        redraw_window(ws);
        show_status_line(ws);
        mark_ = output().size();
    }
    explicit ReplySession(std::optional<std::string> msgtmp,
                          const std::vector<std::string>& message = {""})
        : ReplySession(Start{.msgtmp = std::move(msgtmp), .message = message}) {}

    // Keys, handled as the main loop handles them until none is left.
    // KEEP_EDITING (4) when all were used, the exit code when the program
    // ended, -1 when it waited for a key that was not given (for instance
    // inside the quote window).
    int press(const std::string& keys) {
        feed(keys);
        try {
            while (waiting()) {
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

    // A local extended key, by scan code (local mode only).
    void press_extended(uint8_t scan_code) { h.console.press_extended(scan_code); }

    const std::string& output() const {
        return mode_ == Mode::local ? h.console.output : h.line.output;
    }
    // Output since the message was first shown, or since the last call.
    std::string take_output() {
        std::string out = output().substr(mark_);
        mark_ = output().size();
        return out;
    }

    Screen& screen() {
        screen_.emplace();
        screen_->feed(output());
        return *screen_;
    }

    std::vector<std::string> texts() const { return message_texts(ws); }

    static void set_text(MessageLine& line, const std::string& text) { set_line_text(line, text); }

    Harness h;
    Workspace& ws = h.session.ws;
    Quotes& quotes = h.session.quotes;

  private:
    void feed(const std::string& keys) {
        if (mode_ == Mode::local) {
            h.console.type(keys);
        } else {
            h.line.type(keys);
        }
    }
    bool waiting() const {
        return mode_ == Mode::local ? !h.console.keys.empty() : !h.line.input.empty();
    }

    Mode mode_;
    size_t mark_ = 0;
    std::optional<Screen> screen_;
};

// What row 1 shows and sends: the indicator, then the cursor back at the
// editing position (column, row).
inline std::string status_bytes(int column = 1, int row = 2, bool insert = true) {
    return std::string("\x1b[37m\x1b[1;1H\x1b[KInsert : ") + (insert ? "On " : "Off") +
           "\x1b[36m\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}
// A notice or an error on row 1, its key, and the indicator again with the
// cursor back at (column, row).
inline std::string notice_bytes(const std::string& text, int column = 1, int row = 2) {
    return "\x1b[1;1H\x1b[K\x1b[33m" + text + status_bytes(column, row);
}
inline std::string error_bytes(const std::string& text, int column = 1, int row = 2) {
    return "\x1b[1;1H\x1b[K\x1b[31m" + text + "\a" + status_bytes(column, row);
}

}  // namespace vorlan::test

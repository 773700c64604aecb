// The editor under a caller's own terminal program: an Xvfb display of the
// test's own, the program on it (SyncTERM, PuTTY or xterm, each set up in a
// scratch HOME as a caller would set it up, with its cursor steady and its
// font a bitmap one, so that its pictures hold no blinking and no
// anti-aliasing), telnetting to the relay on 127.0.0.1, and the editor on
// the relay's line with the options the host recipes give that caller.
//
// The test drives the program as a caller does, through its window
// (xdotool), and looks at it as the caller does, in pictures of the window,
// each taken once everything has arrived and been drawn: the keys went out
// (the mark came back after them), the editor took them and is waiting for
// the next key with all its bytes sent, the program has taken those in
// (it answered the cursor question sent after them), and the picture has
// stopped changing. Every process the rig starts is ended by its id.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display.hpp"
#include "peers.hpp"
#include "picture.hpp"
#include "relay.hpp"
#include "screen.hpp"

namespace vorlan::terminals {

using peers::ScratchDir;

enum class Kind { syncterm, putty, xterm };

struct Terminal {
    Kind kind;
    const char* name;
    // The line option for this caller's keys that the recipes recommend,
    // and whether the editor sends it UTF-8 (xterm in a UTF-8 locale;
    // SyncTERM draws code page 437 itself, PuTTY is set to it).
    const char* keyboard;
    bool utf8;
    // The rows it reports in its window of 80 x 25 characters: SyncTERM's
    // status line takes the last one.
    int rows;
};

inline const Terminal SYNCTERM{Kind::syncterm, "SyncTERM", "bbs", false, 24};
inline const Terminal PUTTY{Kind::putty, "PuTTY", "vt", false, 25};
inline const Terminal XTERM{Kind::xterm, "xterm", "vt", true, 25};

// The options after fd:3 for this caller: telnet, utf8 where it speaks it,
// and `more` (e.g. "vt", "lean", "vt,lean").
std::string line_options(const Terminal& terminal, const std::string& more);

// What the program shows at one moment: its picture, where it says its
// cursor is, and how much it had been sent by then (for rendering the same
// bytes with libvterm).
struct Look {
    Picture picture;
    CursorReport cursor;
    size_t sent = 0;
};

// An editor for the rig: its options and settings, and the files in its
// directory (MSGTMP, the help files).
struct EditorSetup {
    std::string options;  // after fd:3,
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::pair<std::string, std::string>> files;
};

class Rig {
  public:
    explicit Rig(const Terminal& terminal, const std::string& test_name);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Whether the program is up and connected; a failure says why.
    bool ready() const { return ready_; }
    const Terminal& terminal() const { return terminal_; }
    const Grid& grid() const { return grid_; }
    Relay& relay() { return relay_; }
    const ScratchDir& dir() const { return dir_; }

    // The host's screen before the editor: cleared, the cursor home, and a
    // line of the host's in colours it leaves in force (bold yellow on
    // blue), which the editor knows nothing of.
    void host_screen();
    // Starts the editor in a fresh directory of its own on a new line.
    bool start_editor(const EditorSetup& setup);
    // Waits for the editor's end; its exit code, -1000 on timeout.
    int editor_ended(int timeout_ms = peers::TIMEOUT_MS);
    pid_t editor() const { return editor_; }
    std::string editor_file(const std::string& name) const;

    // Keys through the program, as xdotool names them; text typed through
    // it, a character a key, a line feed the Return key.
    void keys(const std::vector<std::string>& names);
    void type(const std::string& text);
    // Resizes the program's window to 80 x rows characters; true once the
    // program has reported the new height by telnet.
    bool resize(int rows);

    // The program's picture once everything has been drawn (see above);
    // fails the test and returns an empty picture when it never settles.
    Look look();
    // The cells of the terminal's rows where two looks differ. SyncTERM
    // draws its cursor some time after the screen, so its two rows of
    // pixels at each look's cursor are left out there (its place is in the
    // looks' cursors); PuTTY and xterm draw theirs at once, and their
    // cursor cells are compared whole.
    // With `rows`, only rows 1 to `rows` are compared.
    std::vector<CellAt> differences(const Look& a, const Look& b, int rows = 0) const;
    // The rows the terminal has, and the cells of its rows below `rows`
    // that do not show nothing.
    int rows() const;
    std::vector<CellAt> shown_below(const Look& look, int rows) const;

    // Draws the cells of a libvterm screen on the program, the test's own
    // way (every cell at its place, with its colours and glyph), and
    // returns the picture: the editor's picture must be this one. It sets
    // the program's pen, margins and wrapping anew: only for a picture
    // taken once the editor has ended.
    Look paint(const test::Screen& screen);
    // libvterm's rendering of what the program was sent from `from` to
    // `to`, telnet taken out, in the program's rows and character set.
    std::unique_ptr<test::Screen> rendering(size_t from, size_t to, int rows = 0);

    // Keeps the picture in the build tree for the reader, with the cells
    // framed; returns its path.
    std::string keep(const std::string& name, const Picture& picture,
                     const std::vector<CellAt>& framed = {});

  private:
    bool start_program();
    // Whether the editor still runs; its exit code is kept once it ended.
    bool editor_running();
    Grid grid_for(int width, int height) const;

    Terminal terminal_;
    std::string pictures_;
    ScratchDir dir_;
    Display display_;
    Relay relay_;
    pid_t program_ = -1;
    unsigned long window_ = 0;
    Grid grid_;
    int window_rows_ = 25;
    bool ready_ = false;
    bool keys_sent_ = false;
    int marks_sent_ = 0;
    pid_t editor_ = -1;
    static constexpr int NOT_ENDED = -2000;
    int exit_code_ = NOT_ENDED;
    int editors_ = 0;
};

// The bytes of a key for messages: "ESC [ 5 ~", "7F".
std::string key_bytes(const std::string& bytes);

}  // namespace vorlan::terminals

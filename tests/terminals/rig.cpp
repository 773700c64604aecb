// The rig's parts at work: each program started with its settings in the
// scratch HOME, the editor started on the relay's line, keys through
// xdotool, and the waits that make a picture one of a finished screen. The
// reference pictures are drawn by the test itself from libvterm's cells,
// glyphs encoded from a code page 437 table of the test's own, so that the
// editor's own conversion is checked against it, not with it.
#include "rig.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vorlan::terminals {

namespace {

using launch::now_ms;

// A hang guard: a loaded machine may take long for any of it.
constexpr int WAIT_MS = 30000;
// How long a picture must stay the same to be taken as drawn: the
// programs draw a little after they take bytes in (PuTTY on a timer,
// SyncTERM in a thread of its own).
constexpr int STEADY_MS = 150;

// The bitmap font of xfonts-base, 9 x 15 pixels, with the glyphs of code
// page 437: no anti-aliasing, no glyph reaching into the next cell. Bold
// shows as the bright colour only, in the same font: with a bold font,
// xterm draws a run of bold text holding a glyph the bold font lacks (the
// check mark) by overstriking the normal font instead, so that the same
// cells came out in two ways, depending on how the bytes that drew them
// were cut.
constexpr const char* FONT = "-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1";

// Code page 437 from 80h, as Unicode: the test's own table, for what an
// UTF-8 terminal must be sent to show each glyph.
constexpr char32_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// What the program shows of the bytes it was sent: telnet's commands and
// negotiations are its own, and a doubled FFh is one.
std::string without_telnet(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b != 0xFF || i + 1 == bytes.size()) {
            out += bytes[i];
            continue;
        }
        const auto command = static_cast<unsigned char>(bytes[++i]);
        if (command == 0xFF) {
            out += '\xFF';
        } else if (command >= 251) {
            ++i;  // WILL, WONT, DO, DONT and the option
        } else if (command == 250) {
            while (i + 1 < bytes.size() && !(static_cast<unsigned char>(bytes[i]) == 0xFF &&
                                             static_cast<unsigned char>(bytes[i + 1]) == 240))
                ++i;
            ++i;
        }
    }
    return out;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

int log_file(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

std::string line_options(const Terminal& terminal, const std::string& more) {
    std::string options = terminal.utf8 ? "telnet,utf8" : "telnet";
    return more.empty() ? options : options + "," + more;
}

std::string key_bytes(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        if (!text.empty()) text += ' ';
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) {
            text += "ESC";
        } else if (b > 0x20 && b < 0x7F) {
            text += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", b);
            text += hex;
        }
    }
    return text.empty() ? "nothing" : text;
}

Rig::Rig(const Terminal& terminal, const std::string& test_name)
    : terminal_(terminal),
      pictures_(std::string(VORLAN_PICTURES) + "/" + test_name),
      display_(VORLAN_XVFB) {
    std::error_code ignored;
    std::filesystem::remove_all(pictures_, ignored);
    window_rows_ = 25;
    if (!display_.ok()) {
        ADD_FAILURE() << "no X display: " << display_.why();
        return;
    }
    if (!start_program()) return;
    if (!relay_.accept(WAIT_MS)) {
        ADD_FAILURE() << terminal_.name << " did not connect to 127.0.0.1:" << relay_.port() << "\n"
                      << launch::read_file(dir_ / "program.log");
        return;
    }
    window_ = display_.wait_window(WAIT_MS);
    int width = 0, height = 0;
    if (window_ == 0 || !display_.size(window_, width, height)) {
        ADD_FAILURE() << terminal_.name << " showed no window";
        return;
    }
    grid_ = grid_for(width, height);
    display_.focus(window_);
    // The host's own telnet at the start of a call, as BBS hosts have it:
    // the host echoes, a character at a time, and would know the window's
    // size. Once the program answers where its cursor is, its terminal
    // takes in what it is sent.
    relay_.send(std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFD\x1F", 12));
    CursorReport where;
    if (!relay_.cursor(where, WAIT_MS)) {
        ADD_FAILURE() << terminal_.name << " does not answer on its connection";
        return;
    }
    ready_ = true;
}

Rig::~Rig() {
    if (editor_running()) {
        ::kill(editor_, SIGKILL);
        peers::wait_exit(editor_, 5000);
    }
    if (program_ > 0) {
        // The program and what it started (xterm's telnet), each by its id.
        std::vector<pid_t> tree = launch::descendants(program_);
        tree.push_back(program_);
        for (const pid_t p : tree) ::kill(p, SIGTERM);
        if (peers::wait_exit(program_, 5000) == -1000) peers::wait_exit(program_, 5000);
        for (const pid_t p : tree) {
            if (p != program_ && !peers::eventually([&] { return ::kill(p, 0) != 0; }, 5000))
                ::kill(p, SIGKILL);
        }
    }
}

bool Rig::start_program() {
    peers::Spawn s;
    s.env = peers::base_environment(dir_.path);
    peers::set_env(s.env, "DISPLAY", display_.name());
    s.cwd = dir_.path;
    const std::string port = std::to_string(relay_.port());
    switch (terminal_.kind) {
        case Kind::syncterm: {
            const std::string program =
                std::string(VORLAN_TERMINAL_BUILDS) + "/syncterm/build/syncterm";
            // A screen of 80 x 25 cells of 8 x 16 pixels, shown as they are
            // (no stretching to 4:3), its status line on, and a steady
            // underline cursor; nothing to ask at the end.
            write_text(dir_ / "syncterm.ini",
                       "[SyncTERM]\nScreenMode=Custom\nCustomColumns=80\nCustomRows=25\n"
                       "CustomFontHeight=16\nCustomAspectWidth=8\nCustomAspectHeight=5\n"
                       "OutputMode=X11\nScalingFactor=1\nDefaultCursor=SolidUnderline\n"
                       "PromptSave=false\nConfirmClose=false\n");
            s.argv = {program, "-n" + dir_ / "syncterm.ini", "-iX", "-q",
                      "telnet://127.0.0.1:" + port};
            break;
        }
        case Kind::putty: {
            if (!peers::have_tool(VORLAN_PUTTY, "putty")) return false;
            // The saved session a caller makes: telnet to the board, code
            // page 437, the bitmap font with bold as colour, a steady block
            // cursor.
            dir_.make_dir(".putty");
            dir_.make_dir(".putty/sessions");
            write_text(
                dir_ / ".putty/sessions/vorlan",
                "Protocol=telnet\nHostName=127.0.0.1\nPortNumber=" + port +
                    "\nTermWidth=80\nTermHeight=25\nFont=" + FONT +
                    "\nBoldAsColour=1\nLineCodePage=CP437\nCurType=0\nBlinkCur=0\nBlinkText=0\n"
                    "ScrollBar=0\nWindowBorder=1\nWarnOnClose=0\n");
            peers::set_env(s.env, "GDK_BACKEND", "x11");
            peers::set_env(s.env, "NO_AT_BRIDGE", "1");
            s.argv = {VORLAN_PUTTY, "-load", "vorlan"};
            break;
        }
        case Kind::xterm:
            if (!peers::have_tool(VORLAN_XTERM, "xterm") ||
                !peers::have_tool(VORLAN_TELNET, "telnet"))
                return false;
            // Debian's telnet in an xterm in a UTF-8 locale: the core bitmap
            // font, light grey on black, no scroll bar, a steady cursor, and
            // Alt sending ESC before the key as BBS callers set it.
            peers::set_env(s.env, "LC_ALL", "C.UTF-8");
            s.argv = {VORLAN_XTERM,
                      "-geometry",
                      "80x25+0+0",
                      "-fn",
                      FONT,
                      "-fb",
                      FONT,
                      "-fg",
                      "#c0c0c0",
                      "-bg",
                      "#000000",
                      "+sb",
                      "-u8",
                      "-xrm",
                      "XTerm*renderFont: false",
                      "-xrm",
                      "XTerm*boldMode: false",
                      "-xrm",
                      "XTerm*cursorBlink: false",
                      "-xrm",
                      "XTerm*metaSendsEscape: true",
                      "-e",
                      VORLAN_TELNET,
                      "127.0.0.1",
                      port};
            break;
    }
    const int log = log_file(dir_ / "program.log");
    s.out = s.err = log;
    program_ = peers::spawn(s);
    ::close(log);
    return program_ > 0;
}

Grid Rig::grid_for(int width, int height) const {
    Grid g;
    g.cell_width = terminal_.kind == Kind::syncterm ? 8 : 9;
    g.cell_height = terminal_.kind == Kind::syncterm ? 16 : 15;
    g.rows = height / g.cell_height;
    g.left = (width - g.columns * g.cell_width) / 2;
    g.top = (height - g.rows * g.cell_height) / 2;
    return g;
}

void Rig::host_screen() {
    relay_.send("\x1b[0m\x1b[r\x1b[2J\x1b[H\x1b[1;33;44mThe host starts the editor.\r\n");
}

bool Rig::start_editor(const EditorSetup& setup) {
    const std::string home = dir_ / ("editor-" + std::to_string(++editors_));
    std::filesystem::create_directories(home);
    for (const auto& [name, bytes] : setup.files) write_text(home + "/" + name, bytes);
    const int line = relay_.open_line();
    peers::Spawn s;
    s.argv = {VORLAN_BINARY, "1", "38400", "10", "300"};
    s.env = peers::base_environment(home);
    peers::set_env(s.env, "VORLAN_PORT1", "fd:3," + setup.options);
    for (const auto& [name, value] : setup.environment) peers::set_env(s.env, name, value);
    s.cwd = home;
    s.fds = {{3, line}};
    const int log = log_file(home + "/editor.log");
    s.err = log;
    editor_ = peers::spawn(s);
    exit_code_ = NOT_ENDED;
    ::close(log);
    ::close(line);
    keys_sent_ = false;
    return editor_ > 0;
}

bool Rig::editor_running() {
    if (editor_ <= 0 || exit_code_ != NOT_ENDED) return false;
    int status = 0;
    if (::waitpid(editor_, &status, WNOHANG) != editor_) return true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
}

int Rig::editor_ended(int timeout_ms) {
    if (editor_ <= 0) return -1000;
    const int code = exit_code_ != NOT_ENDED ? exit_code_ : peers::wait_exit(editor_, timeout_ms);
    editor_ = -1;
    exit_code_ = NOT_ENDED;
    // Its last bytes on their way to the program before anything else is.
    if (!peers::eventually([&] { return !relay_.line_open(); }, WAIT_MS))
        ADD_FAILURE() << "the editor's line stayed open after its end";
    return code;
}

std::string Rig::editor_file(const std::string& name) const {
    return launch::read_file(dir_ / ("editor-" + std::to_string(editors_)) + "/" + name);
}

void Rig::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"key", "--delay", "15"};
    args.insert(args.end(), names.begin(), names.end());
    xdotool(VORLAN_XDOTOOL, display_, args);
    keys_sent_ = true;
}

void Rig::type(const std::string& text) {
    // xdotool types a line feed as a line feed, and its "type" takes every
    // argument after it: each line is a run of its own, the Return key
    // ahead of the next line's text.
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::vector<std::string> args;
        if (at > 0) args = {"key", "Return"};
        if (end > at) args.insert(args.end(), {"type", "--delay", "8", text.substr(at, end - at)});
        if (!args.empty()) xdotool(VORLAN_XDOTOOL, display_, args);
        at = end + 1;
    }
    keys_sent_ = true;
}

bool Rig::resize(int rows) {
    int width = 0, height = 0;
    display_.size(window_, width, height);
    const int wanted = rows * grid_.cell_height + 2 * grid_.top;
    const int reports = relay_.reports_of_size();
    display_.resize(window_, width, wanted);
    peers::eventually([&] { return display_.size(window_, width, height) && height == wanted; },
                      WAIT_MS);
    grid_ = grid_for(width, height);
    // The program's terminal has the new size once it says so.
    return peers::eventually(
        [&] { return relay_.reports_of_size() > reports && relay_.reported_rows() == rows; },
        WAIT_MS);
}

Look Rig::look() {
    Look look;

    if (keys_sent_) {
        // The mark goes out after the keys: once it is back, they all are.
        xdotool(VORLAN_XDOTOOL, display_, {"key", "F12"});
        keys_sent_ = false;
        if (!relay_.wait_marks(++marks_sent_, WAIT_MS)) {
            ADD_FAILURE() << terminal_.name << " did not send the keys (no mark came back)";
            return look;
        }
    }
    if (editor_ > 0) {
        // Waiting for a key with all it had to send sent, or ended.
        const bool idle = peers::eventually(
            [&] {
                return relay_.line_drained() &&
                       (!editor_running() || launch::sleeping_in_poll(editor_)) &&
                       relay_.line_drained();
            },
            WAIT_MS);
        if (!idle) ADD_FAILURE() << "the editor did not come to wait for a key";
    }
    look.sent = relay_.sent_size();
    if (!relay_.cursor(look.cursor, WAIT_MS)) {
        ADD_FAILURE() << terminal_.name << " did not answer where its cursor is";
        return look;
    }
    // The picture once it has stopped changing, in what the comparisons
    // look at (not SyncTERM's status line, with its clock).
    look.picture = display_.capture(window_);
    int64_t steady_since = now_ms();
    const int64_t end = steady_since + WAIT_MS;
    while (now_ms() - steady_since < STEADY_MS) {
        if (now_ms() > end) {
            ADD_FAILURE() << terminal_.name << "'s picture never stopped changing";
            return look;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Look now{display_.capture(window_), look.cursor, look.sent};
        if (!differences(look, now).empty()) {
            look.picture = std::move(now.picture);
            steady_since = now_ms();
        }
    }
    return look;
}

int Rig::rows() const {
    // SyncTERM's status line, below the terminal's rows, is its own.
    return terminal_.kind == Kind::syncterm ? grid_.rows - 1 : grid_.rows;
}

std::vector<CellAt> Rig::differences(const Look& a, const Look& b, int rows) const {
    std::vector<Skip> skips;
    if (terminal_.kind == Kind::syncterm) {
        // Its solid underline cursor takes a cell's two last rows of pixels.
        for (const Look* look : {&a, &b})
            skips.push_back({{look->cursor.column, look->cursor.row}, 14, 15});
    }
    return differing_cells(a.picture, b.picture, grid_,
                           rows > 0 && rows < this->rows() ? rows : this->rows(), skips);
}

std::vector<CellAt> Rig::shown_below(const Look& look, int rows) const {
    return unblank_cells(look.picture, grid_, rows + 1, this->rows());
}

Look Rig::paint(const test::Screen& screen) {
    // Without wrapping at the last column, so that the last cell does not
    // scroll the screen; the pen and every cell set anew.
    std::string out = "\x1b[0m\x1b[r\x1b[?7l\x1b[2J";
    std::string pen;
    for (int r = 1; r <= screen.rows(); ++r) {
        out += "\x1b[" + std::to_string(r) + ";1H";
        for (int c = 1; c <= 80; ++c) {
            const test::Cell cell = screen.cell(c, r);
            std::string sgr = "\x1b[0";
            if (cell.bold) sgr += ";1";
            if (cell.underline) sgr += ";4";
            if (cell.blink) sgr += ";5";
            if (cell.reverse) sgr += ";7";
            sgr += cell.foreground < 0 ? ";39" : ";3" + std::to_string(cell.foreground);
            sgr += cell.background < 0 ? ";49m" : ";4" + std::to_string(cell.background) + "m";
            if (sgr != pen) out += pen = sgr;
            const unsigned ch = cell.ch == 0 ? ' ' : cell.ch;
            if (ch < 0x20 || ch == 0x7F) {
                ADD_FAILURE() << "a control glyph " << ch << " at " << c << "," << r;
                out += ' ';
            } else if (ch < 0x80 || !terminal_.utf8) {
                out += static_cast<char>(ch);
            } else {
                out += utf8(CP437_HIGH[ch - 0x80]);
            }
        }
    }
    out += "\x1b[?7h\x1b[" + std::to_string(screen.cursor_row()) + ";" +
           std::to_string(screen.cursor_column()) + "H";
    relay_.send(out);
    return look();
}

std::unique_ptr<test::Screen> Rig::rendering(size_t from, size_t to, int rows) {
    const std::string all = relay_.sent(from);
    auto screen = std::make_unique<test::Screen>(
        test::Screen::Clears::bbs, rows > 0 ? rows : terminal_.rows,
        terminal_.utf8 ? test::Screen::Speaks::utf8 : test::Screen::Speaks::cp437);
    screen->feed(without_telnet(all.substr(0, to - from)));
    return screen;
}

std::string Rig::keep(const std::string& name, const Picture& picture,
                      const std::vector<CellAt>& framed) {
    std::filesystem::create_directories(pictures_);
    const std::string path = pictures_ + "/" + name + ".png";
    if (!write_png(picture, path, grid_, framed)) return "(could not write " + path + ")";
    return path;
}

}  // namespace vorlan::terminals

// The lean stage against the plain stream: what it sends for a run cut at
// its key waits, and whether two rendered screens look the same to the
// caller: in every cell the same character with the same colours and
// attributes, and the cursor in the same place. A blank (empty or a space)
// without underline, blink or reverse shows only its background, so only
// that is compared for it.
#pragma once

#include <string>
#include <vector>

#include "lean/lean_stage.hpp"
#include "screen.hpp"

namespace vorlan::test {

// How the lean stage is set up: the caller's height, told before the
// first byte (the program tells it at its first key wait, after a banner
// that goes out as it comes anyway), and whether a line option (vt, bbs)
// named the caller's terminal.
struct LeanLine {
    int rows = 25;
    bool terminal_named = false;
};

// The bytes the lean stage sends for each chunk, flushed after each, as the
// Linux line flushes it before every sleep.
inline std::vector<std::string> through_lean(const std::vector<std::string>& chunks,
                                             LeanLine line = {}) {
    lean::LeanStage lean(line.terminal_named);
    if (line.rows != 25) lean.screen_rows(line.rows);
    std::vector<std::string> out;
    for (const std::string& chunk : chunks) {
        std::string sent;
        lean.send(chunk, sent);
        lean.flush(sent);
        out.push_back(std::move(sent));
    }
    return out;
}

// The sequences only a terminal a line option names is known to have:
// insert and delete line (ESC [ n L, ESC [ n M), reverse index (ESC M) and
// scrolling margins (ESC [ t ; b r). Empty when bytes hold none; else the
// first one.
inline std::string lines_sequence(const std::string& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') continue;
        if (bytes[i + 1] == 'M') return bytes.substr(i, 2);
        if (bytes[i + 1] != '[') continue;
        size_t j = i + 2;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
        if (j < bytes.size() && (bytes[j] == 'L' || bytes[j] == 'M' || bytes[j] == 'r')) {
            return bytes.substr(i, j + 1 - i);
        }
    }
    return {};
}

inline size_t total_size(const std::vector<std::string>& chunks) {
    size_t n = 0;
    for (const std::string& c : chunks) n += c.size();
    return n;
}

inline bool looks_blank(const Cell& c) {
    return (c.ch == 0 || c.ch == ' ') && !c.underline && !c.blink && !c.reverse;
}

inline bool same_look(const Cell& a, const Cell& b) {
    if (looks_blank(a) || looks_blank(b)) {
        return looks_blank(a) && looks_blank(b) && a.background == b.background;
    }
    const unsigned ach = a.ch == 0 ? ' ' : a.ch;
    const unsigned bch = b.ch == 0 ? ' ' : b.ch;
    return ach == bch && a.foreground == b.foreground && a.background == b.background &&
           a.bold == b.bold && a.underline == b.underline && a.blink == b.blink &&
           a.reverse == b.reverse;
}

inline std::string describe(const Cell& c) {
    std::string s = "'" + std::string(1, c.ch == 0 ? ' ' : static_cast<char>(c.ch)) + "'";
    s += " fg " + std::to_string(c.foreground) + " bg " + std::to_string(c.background);
    if (c.bold) s += " bold";
    if (c.underline) s += " underline";
    if (c.blink) s += " blink";
    if (c.reverse) s += " reverse";
    return s;
}

// Empty when both look the same; else the first difference and both screens.
inline std::string difference(const Screen& expected, const Screen& actual) {
    std::string why;
    for (int r = 1; r <= expected.rows() && why.empty(); ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Cell e = expected.cell(c, r);
            const Cell a = actual.cell(c, r);
            if (!same_look(e, a)) {
                why = "cell " + std::to_string(c) + "," + std::to_string(r) + ": " + describe(e) +
                      " expected, " + describe(a) + " shown";
                break;
            }
        }
    }
    if (why.empty() && (expected.cursor_row() != actual.cursor_row() ||
                        expected.cursor_column() != actual.cursor_column())) {
        why = "cursor at " + std::to_string(actual.cursor_column()) + "," +
              std::to_string(actual.cursor_row()) + ", expected " +
              std::to_string(expected.cursor_column()) + "," +
              std::to_string(expected.cursor_row());
    }
    if (why.empty()) return why;
    return why + "\nexpected:\n" + expected.dump() + "shown:\n" + actual.dump();
}

// A caller's terminal: how it clears, and what the host left in force
// before the program's first byte.
struct LeanTerminal {
    const char* name;
    Screen::Clears clears;
    const char* setup;
};

// A BBS terminal, a VT100, and a BBS terminal in colours the host left in
// force (bold yellow on blue), which neither stream knows.
inline const LeanTerminal CALLER_TERMINALS[] = {
    {"BBS", Screen::Clears::bbs, ""},
    {"VT", Screen::Clears::vt, ""},
    {"host-coloured BBS", Screen::Clears::bbs, "\x1b[1;33;44m"}};

// Empty when, on this terminal of `rows` rows, the lean chunks show after
// every chunk the screen the plain chunks show; else the wait and the
// first difference.
inline std::string lean_difference(const std::vector<std::string>& plain,
                                   const std::vector<std::string>& lean,
                                   const LeanTerminal& terminal, int rows) {
    Screen plain_screen(terminal.clears, rows);
    Screen lean_screen(terminal.clears, rows);
    plain_screen.feed(terminal.setup);
    lean_screen.feed(terminal.setup);
    for (size_t i = 0; i < plain.size(); ++i) {
        plain_screen.feed(plain[i]);
        lean_screen.feed(lean[i]);
        const std::string why = difference(plain_screen, lean_screen);
        if (!why.empty()) {
            return "at wait " + std::to_string(i) + " of " + std::to_string(plain.size()) + ": " +
                   why;
        }
    }
    return "";
}

}  // namespace vorlan::test

// The lean stage against the plain stream: what it sends for a run cut at
// its key waits (alone, or in the chain of stages a line's options build),
// and whether two rendered screens look the same to the caller: in every
// cell the same character with the same colours and attributes, and the
// cursor in the same place. A blank (empty or a space) without underline,
// blink or reverse shows only its background, so only that is compared for
// it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "bytes/stage_chain.hpp"
#include "lean/lean_stage.hpp"
#include "linux/line_stages.hpp"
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

// A caller's line as its options build it: the options (as they follow the
// line's name in VORLAN_PORT1), the height the program draws for (told at
// its first key wait, after the banner), whether a line feed at the last
// row drawn is known to scroll just those rows, and whether the program
// ended after the last chunk.
struct LineSetup {
    std::vector<std::string> options;
    int rows = 25;
    bool last_row_scrolls = true;
    bool ended = false;
};

// What the line sends for each chunk, as the Linux line passes it through
// the stages: the stages' first bytes ahead of the first chunk, each chunk
// flushed as before a key wait, and, when the program ended, the stages'
// last bytes after the last one. No options: the chunks as they are.
inline std::vector<std::string> through_line(const std::vector<std::string>& chunks,
                                             const LineSetup& setup) {
    bytes::StageChain chain;
    std::string why;
    if (!chain.build(setup.options, os::make_line_stage, &why)) throw std::invalid_argument(why);
    std::vector<std::string> out;
    for (size_t i = 0; i < chunks.size(); ++i) {
        std::string sent;
        if (i == 0) chain.start(sent);
        chain.send(chunks[i], sent);
        if (i == 0) {
            chain.screen_rows(setup.rows);
            chain.last_row_scrolls(setup.last_row_scrolls);
        }
        chain.flush(sent);
        if (setup.ended && i + 1 == chunks.size()) chain.finish(sent);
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
// On a taller actual screen the rows below the expected ones show nothing
// (in whatever background the clear left). Rows past `rows` (0: none) are
// not compared.
inline std::string difference(const Screen& expected, const Screen& actual, int rows = 0) {
    std::string why;
    const int last = rows > 0 && rows < actual.rows() ? rows : actual.rows();
    for (int r = 1; r <= last && why.empty(); ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Cell a = actual.cell(c, r);
            const Cell e = r <= expected.rows() ? expected.cell(c, r) : Cell{};
            if (r <= expected.rows() ? !same_look(e, a) : !looks_blank(a)) {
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

// What a host sends once the program has ended: text in whatever pen and
// from wherever the program left them, on past the last row of any screen,
// blanks included.
inline std::string host_text_after(int rows) {
    std::string text = "\r\nBack at the host. ";
    for (int i = 1; i <= rows + 5; ++i) text += "host line " + std::to_string(i) + "   \r\n";
    return text + "Command? ";
}

// A stream cut at the key waits, shown on a terminal that clears so and has
// so many rows.
struct Shown {
    const std::vector<std::string>& chunks;
    Screen::Clears clears;
    int rows;
};

// How two streams are compared: from the colours `setup` left in force; at
// the key waits rows 1 to `drawn` (0: all; below them a terminal may still
// show what a help put there); and when both runs ended, the host's next
// text after them.
struct Compared {
    const char* setup = "";
    int drawn = 0;
    bool ended = false;
};

// Empty when `actual` shows after every chunk the screen `expected` shows;
// else the wait and the first difference. On a taller actual terminal its
// rows below the expected ones stay blank. After an ending, the host's next
// text shows the same on both, or, on the taller terminal, reaches its last
// row.
inline std::string screens_difference(const Shown& expected, const Shown& actual,
                                      const Compared& how = {}) {
    const char* setup = how.setup;
    Screen expected_screen(expected.clears, expected.rows);
    Screen actual_screen(actual.clears, actual.rows);
    expected_screen.feed(setup);
    actual_screen.feed(setup);
    const size_t waits = expected.chunks.size();
    if (actual.chunks.size() != waits) return "not as many chunks";
    for (size_t i = 0; i < waits; ++i) {
        expected_screen.feed(expected.chunks[i]);
        actual_screen.feed(actual.chunks[i]);
        const std::string why = difference(expected_screen, actual_screen, how.drawn);
        if (!why.empty())
            return "at wait " + std::to_string(i) + " of " + std::to_string(waits) + ": " + why;
    }
    if (!how.ended) return "";
    const std::string host = host_text_after(actual.rows);
    expected_screen.feed(host);
    actual_screen.feed(host);
    if (expected.rows != actual.rows) {
        const std::string last = "host line " + std::to_string(actual.rows + 5);
        if (actual_screen.row(actual.rows - 1) == last &&
            actual_screen.row(actual.rows) == "Command?")
            return "";
        return "the host's text after the end does not reach the last row:\n" +
               actual_screen.dump();
    }
    const std::string why = difference(expected_screen, actual_screen);
    return why.empty() ? "" : "in the host's text after the end: " + why;
}

// Empty when, on this terminal of `rows` rows, the lean chunks show after
// every chunk the screen the plain chunks show; else the wait and the
// first difference.
inline std::string lean_difference(const std::vector<std::string>& plain,
                                   const std::vector<std::string>& lean,
                                   const LeanTerminal& terminal, int rows) {
    return screens_difference({plain, terminal.clears, rows}, {lean, terminal.clears, rows},
                              {terminal.setup});
}

}  // namespace vorlan::test

// The lean line stage on any stream at all, as a help file may send: the
// input's first byte picks the caller's height (24, 25 or 50 rows) and
// whether a line option names the terminal (insert and delete line,
// reverse index, margins); the rest is the stream, cut into key waits at
// every byte 1Fh. At every cut the plain stream and what lean makes of it,
// rendered by libvterm on the terminals below, must show the same screen.
// (lean_screen_fuzz drives the editor itself.)
//
// Built with the other fuzzers (make fuzz-build, or CXX=clang++ cmake
// -DVORLAN_FUZZ=ON); run: build-fuzz/tests/fuzz/lean_fuzz tests/fuzz/corpus/lean
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lean_compare.hpp"
#include "screen.hpp"

namespace {

using vorlan::test::LeanTerminal;
using vorlan::test::Screen;

// The callers' terminals, and a VT100 in newline mode.
const LeanTerminal TERMINALS[] = {vorlan::test::CALLER_TERMINALS[0],
                                  vorlan::test::CALLER_TERMINALS[1],
                                  {"VT in newline mode", Screen::Clears::vt, "\x1b[20h"},
                                  vorlan::test::CALLER_TERMINALS[2]};

void compare(const std::vector<std::string>& chunks, vorlan::test::LeanLine line) {
    const std::vector<std::string> lean = vorlan::test::through_lean(chunks, line);
    for (const LeanTerminal& terminal : TERMINALS) {
        const std::string why = vorlan::test::lean_difference(chunks, lean, terminal, line.rows);
        if (!why.empty()) {
            std::fprintf(stderr, "%d rows%s, %s terminal: screens differ %s\n", line.rows,
                         line.terminal_named ? ", terminal named" : "", terminal.name, why.c_str());
            std::abort();
        }
    }
}

std::vector<std::string> stream_chunks(const uint8_t* data, size_t size) {
    std::vector<std::string> chunks(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x1F) {
            chunks.emplace_back();
        } else {
            chunks.back().push_back(static_cast<char>(data[i]));
        }
    }
    return chunks;
}

// libvterm 0.1.4 can loop for ever on ESC [ ... b (repeat the last
// character), even with bytes between the ESC and the [, overruns its
// buffers on many parameters or sub-parameters (':'), and takes the colour
// of SGR 38 and 48 from the parameters of an earlier sequence when their
// own are missing; such inputs are left out.
bool breaks_libvterm(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '[') continue;
        size_t j = i + 1;
        int separators = 0;
        int value = 0;
        bool extended_colour = false;
        while (j < size && (data[j] <= 0x3F || data[j] == 0x7F)) {  // controls act inside
            if (data[j] == ':') return true;
            if (data[j] >= '0' && data[j] <= '9') {
                value = std::min(value * 10 + (data[j] - '0'), 1000);
            } else if (data[j] == ';') {
                extended_colour = extended_colour || value == 38 || value == 48;
                value = 0;
                ++separators;
            }
            ++j;
        }
        extended_colour = extended_colour || value == 38 || value == 48;
        if (separators > 12 || j - i > 40) return true;
        if (j < size && (data[j] == 'b' || (data[j] == 'm' && extended_colour))) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192 || breaks_libvterm(data, size)) return 0;
    constexpr int HEIGHTS[] = {24, 25, 50};
    const vorlan::test::LeanLine line{HEIGHTS[data[0] % 3], (data[0] / 3) % 2 == 1};
    compare(stream_chunks(data + 1, size - 1), line);
    return 0;
}

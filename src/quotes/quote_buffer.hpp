// The quote records: the lines of the message being answered, read once at
// start-up, and the quote window's position and marks.
#pragma once

#include <cstdint>
#include <string>

namespace vorlan {

constexpr int16_t MAX_QUOTE_LINES = 150;
constexpr int16_t MAX_MARKED = 150;
constexpr int16_t QUOTE_LINE_CAPACITY = 77;
constexpr uint8_t MARK_CHAR = 0xFB;  // the check mark of code page 437

struct QuoteBuffer {
    char lines[MAX_QUOTE_LINES][QUOTE_LINE_CAPACITY + 1] = {};  // zero-terminated
    int16_t quote_count = 0;                                    // filled slots, in file order
    // 1: the piece ended without a line end (cut at its size, or at a soft
    // end 8Dh), so the next one goes on with the same paragraph.
    uint8_t continues[MAX_QUOTE_LINES] = {};
    uint16_t not_a_reply = 1;  // 0 once MSGTMP opened at start-up
};

struct QuoteView {
    int16_t quote_cursor = 0;  // the current quote line
    int16_t quote_top = 0;     // the quote line on screen row 2
    int16_t quote_bottom = 0;  // the last quote line shown
};

struct MarkList {
    int16_t entries[MAX_MARKED] = {};  // quote indices, each at most once
    int16_t marked_count = 0;
};

struct Quotes {
    QuoteBuffer buffer;
    QuoteView view;
    MarkList marks;
    std::string prefix;  // " XX> " before each inserted line; empty: lines go in as they are
};

}  // namespace vorlan

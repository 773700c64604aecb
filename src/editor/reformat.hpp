// Text wrapped again as typing wraps it, and Ctrl-B: the paragraph from the
// cursor line to its hard end joined and wrapped again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/lines.hpp"
#include "message/message.hpp"

namespace vorlan {

// A text cut into lines of at most `column` characters by the typing wrap
// (wrap_cut): every line but the last ends soft, the last with last_end.
struct Wrapped {
    PlainLines lines;
    std::vector<size_t> starts;  // where each line begins in the text
    // The line and column of a place in the text; a dropped blank goes to
    // the end of the line before it.
    TextPlace place_of(size_t offset) const;
};
Wrapped wrap_text(const std::string& text, int16_t column, uint16_t last_end);

// Lines first .. last joined as their soft ends say: each soft end is one
// blank.
std::string joined_paragraph(const Workspace& ws, int16_t first, int16_t last);
// The last line of the paragraph that holds `line`: the first line from it
// on with a hard end, or the message's last line.
int16_t paragraph_end(const Workspace& ws, int16_t line);

// Ctrl-B.
void reformat_paragraph(Workspace& ws);

}  // namespace vorlan

// The message's lines as plain strings, for the fixtures that set up a
// message and read it back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "message/message.hpp"

namespace vorlan::test {

// The message as texts, in order.
inline std::vector<std::string> message_texts(const Workspace& ws) {
    std::vector<std::string> out;
    for (int16_t i = 0; i < ws.table.line_count; ++i) out.emplace_back(ws.table.lines[i]->text);
    return out;
}

// Sets a line's text (cut at 79 characters) and its length.
inline void set_line_text(MessageLine& line, const std::string& text) {
    const size_t n = text.size() < 79 ? text.size() : 79;
    std::memcpy(line.text, text.data(), n);
    line.text[n] = '\0';
    line.length = static_cast<int16_t>(n);
}

}  // namespace vorlan::test

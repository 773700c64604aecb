// Search for text and go to a line number (Ctrl-Q F, Ctrl-Q G).
#pragma once

#include <cstdint>

#include "message/message.hpp"

namespace vorlan {

constexpr int16_t NOT_FOUND = 2000;

struct SearchState {
    char search_string[160] = {};  // the latest search text, at most 80 characters
};

// The column of the first occurrence of s in t, or NOT_FOUND.
int16_t find_in_line(const char* t, const char* s);
void search_text(Workspace& ws, SearchState& search);
void goto_line(Workspace& ws);

}  // namespace vorlan

// Search for text and go to a line number (Ctrl-Q F, Ctrl-Q G).
#pragma once

#include <cstdint>

#include "message/message.hpp"

namespace vorlan {

constexpr int16_t NOT_FOUND = 2000;
constexpr int16_t SEARCH_LIMIT = 80;  // the characters of a search text
// The search's question and its answer when nothing is found, asked and
// given by the replace too.
constexpr const char* SEARCH_QUESTION = "String to search for : ";
constexpr const char* NOT_FOUND_NOTICE = "String Not Found, Press a key ...";

struct SearchState {
    enum class Last { none, search, replace };
    char search_string[160] = {};   // the latest search text, at most 80 characters
    char replace_string[160] = {};  // the latest replacement, at most 79 characters
    Last last = Last::none;         // what Ctrl-L repeats
    TextPlace resume;               // where Ctrl-L goes on from ...
    TextPlace left;                 // ... while the cursor is where that command left it
};

// The column of the first occurrence of s in t, or NOT_FOUND.
int16_t find_in_line(const char* t, const char* s);
void search_text(Workspace& ws, SearchState& search);
// The first occurrence of s at or behind (line, column), to the message's
// end; false when there is none.
bool find_from(const Workspace& ws, const char* s, TextPlace from, TextPlace& found);
// The cursor to a found place: the window centred on it when it lies below
// the window, else only the cursor moved.
void go_to_match(Workspace& ws, TextPlace found);
// The search text's first occurrence from `from` on: the cursor goes there
// and Ctrl-L goes on behind it; with none, "String Not Found".
void search_from(Workspace& ws, SearchState& search, TextPlace from);
void goto_line(Workspace& ws);

}  // namespace vorlan

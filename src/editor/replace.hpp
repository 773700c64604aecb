// Ctrl-Q A, search and replace, and Ctrl-L, which repeats the last search or
// replace from where it stopped. A replacement that makes a line longer than
// 79 characters wraps it as typing would; nothing is cut.
#pragma once

#include "editor/search.hpp"
#include "message/message.hpp"

namespace vorlan {

void replace_text(Workspace& ws, SearchState& search);
// False when there is nothing to repeat yet.
bool repeat_search(Workspace& ws, SearchState& search);

}  // namespace vorlan

// Quoting: loading MSGTMP into the quote buffer at start-up, and the modal
// window in which the caller marks quote lines for the message.
//
// Quote lines come from a file someone else wrote; on the screen each byte
// below 20h in them goes out as a stand-in (Terminal::put_text). The lines
// themselves, and what is inserted into the message, keep every byte.
#pragma once

#include <span>

#include "editor/keys.hpp"
#include "message/message.hpp"
#include "quotes/quote_buffer.hpp"

namespace vorlan {

constexpr const char* QUOTE_HELP_MISSING =
    "Cannot open QVORLHLP.TXT ... Please notify SysOp.  Press a key ...";

// Start-up: fills the buffer from MSGTMP and writes the reply line.
void load_quotes(Workspace& ws, Quotes& quotes);

// Ctrl-K Q: the window's own key loop, until Ctrl-Q. With the extended keys
// the marked lines that do not fit in the message make one error.
void quote_window(Workspace& ws, Quotes& quotes, bool extended_keys);
// The window's map of local extended keys (any other rings the bell).
const LocalKeyMap& quote_keys();

// One key of the window, as read_key() gives it with quote_keys(): a
// control code or a character, with what it does. A key not in
// quote_window_keys() rings the bell.
struct QuoteRun;
struct QuoteKey {
    KeyCode key;
    const char* description;
    bool (*action)(QuoteRun&);  // false: the window closes
};
std::span<const QuoteKey> quote_window_keys();

// Repaints rows 2 to the last from quote_top; the cursor goes to the current
// quote line.
void draw_quotes(Workspace& ws, Quotes& quotes);

}  // namespace vorlan

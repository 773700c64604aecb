// Quoting: loading MSGTMP into the quote buffer at start-up, and the modal
// window in which the caller marks quote lines for the message.
//
// Quote lines come from a file someone else wrote; on the screen each byte
// below 20h in them goes out as a stand-in (Terminal::put_text). The lines
// themselves, and what is inserted into the message, keep every byte.
#pragma once

#include "editor/keys.hpp"
#include "message/message.hpp"
#include "quotes/quote_buffer.hpp"

namespace vorlan {

constexpr const char* QUOTE_HELP_MISSING =
    "Cannot open QVORLHLP.TXT ... Please notify SysOp.  Press a key ...";

// Start-up: fills the buffer from MSGTMP and writes the reply line.
void load_quotes(Workspace& ws, Quotes& quotes);
// Takes one piece read from MSGTMP (at most 77 characters), less one final
// LF or 8Dh. Not 0 to go on reading; 0 when the buffer is full (reported).
int accept_quote_line(Workspace& ws, QuoteBuffer& buffer, char* piece);

// Ctrl-K Q: the window's own key loop, until Ctrl-Q.
void quote_window(Workspace& ws, Quotes& quotes);
// The window's map of local extended keys (any other rings the bell).
const LocalKeyMap& quote_keys();

// Repaints rows 2 to 25 from quote_top; the cursor goes to the current
// quote line.
void draw_quotes(Workspace& ws, Quotes& quotes);
// The quote help file, then draw_quotes. 0 when the file did not open.
int show_quote_help(Workspace& ws, Quotes& quotes);

int16_t is_marked(const MarkList& marks, int16_t index);
void quote_up(Workspace& ws, Quotes& quotes);
void quote_down(Workspace& ws, Quotes& quotes);
void quote_page_up(Workspace& ws, Quotes& quotes);
void quote_page_down(Workspace& ws, Quotes& quotes);
void mark_quote(Workspace& ws, Quotes& quotes);
void unmark_quote(Workspace& ws, Quotes& quotes);
void sort_marks(MarkList& marks);
// The marked lines, in quote order, below the current line; empties the
// marks.
void insert_marked_quotes(Workspace& ws, Quotes& quotes);

}  // namespace vorlan

// Quoting: loading MSGTMP into the quote buffer at start-up, and the modal
// window in which the caller marks quote lines for the message.
#pragma once

#include "editor/message.hpp"
#include "quotes/quote_buffer.hpp"

namespace vorlan {

void load_quotes(Workspace& ws, Quotes& quotes);
void quote_window(Workspace& ws, Quotes& quotes);
void draw_quotes(Workspace& ws, Quotes& quotes);
int show_quote_help(Workspace& ws, Quotes& quotes);

}  // namespace vorlan

// The quote buffer's one writer: MSGTMP as the BBS left it, read once at
// start-up in pieces of at most 77 characters. Whether the message is a
// reply depends only on whether the file opened. Reading stops at the 151st
// piece, so a huge file is never read further than that.
#include <cstring>
#include <memory>

#include "files/message_file.hpp"
#include "quotes/quote_window.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

// Takes one piece read from MSGTMP (at most 77 characters), less one final
// LF or 8Dh. Not 0 to go on reading; 0 when the buffer is full (reported).
int accept_quote_line(Workspace& ws, QuoteBuffer& buffer, char* piece) {
    const size_t n = std::strlen(piece);
    const bool line_end = n >= 1 && piece[n - 1] == '\n';
    if (n >= 1 && (line_end || static_cast<uint8_t>(piece[n - 1]) == 0x8D)) {
        piece[n - 1] = '\0';
    }
    if (buffer.quote_count == MAX_QUOTE_LINES) {
        show_error(ws, "Too many lines in Quote file ... Truncating.  Press a key...");
        return 0;
    }
    buffer.continues[buffer.quote_count] = line_end ? 0 : 1;
    char* slot = buffer.lines[buffer.quote_count];
    std::memcpy(slot, piece, std::strlen(piece) + 1);
    ++buffer.quote_count;
    return 1;
}

}  // namespace

void load_quotes(Workspace& ws, Quotes& quotes) {
    QuoteBuffer& buffer = quotes.buffer;
    std::unique_ptr<seam::TextStream> file = ws.files.open_read(MESSAGE_FILE);
    if (!file) {
        ws.term.put_string("Not a Reply -- No Quotes in Quote buffer.\n\r");
        buffer.not_a_reply = 1;
        return;
    }
    char piece[QUOTE_LINE_CAPACITY + 1];
    // A read error ends the file like its end: what was read stays.
    while (read_piece(*file, piece, QUOTE_LINE_CAPACITY) > 0) {
        if (accept_quote_line(ws, buffer, piece) == 0) break;
    }
    file->close();
    ws.term.put_string("This is a Reply -- Quotes in Quote buffer.\n\r");
    buffer.not_a_reply = 0;
}

}  // namespace vorlan

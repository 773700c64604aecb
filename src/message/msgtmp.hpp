// MSGTMP, the exchange file with the BBS, both ways: its name, how it is
// read (in pieces, for the quote buffer and for an import) and the form in
// which a message is written: each line's text, then its end, a hard end
// (Enter) as LF, which the text stream puts on disk as CR LF, a soft end
// (word wrap) as the two bytes 20h 8Dh. Nothing is trimmed or translated.
#pragma once

#include <cstdint>

#include "message/message.hpp"
#include "seam/backends.hpp"

namespace vorlan {

constexpr const char* MESSAGE_FILE = "MSGTMP";
constexpr uint8_t SOFT_END[] = {0x20, 0x8D};
constexpr uint8_t HARD_END[] = {'\n'};

// Reads the next piece of a file: up to and including a LF, at most
// max_chars characters, zero-terminated in buffer (max_chars + 1 bytes).
// Returns the number of characters read; 0 when none was left.
int read_piece(seam::TextStream& stream, char* buffer, int max_chars);

// Writes every line of the table with its end. False at the first byte the
// stream refuses (what came before it is written).
bool write_message(seam::TextStream& stream, const LineTable& table);

}  // namespace vorlan

// MSGTMP: the exchange file with the BBS. Read at start-up for the quotes,
// written by Ctrl-K D with hard ends CR LF and soft ends 20h 8Dh.
#pragma once

#include <cstdint>

#include "message/message.hpp"
#include "seam/backends.hpp"

namespace vorlan {

constexpr const char* MESSAGE_FILE = "MSGTMP";

// Reads the next piece of a file: up to and including a LF, at most
// max_chars characters, zero-terminated in buffer (max_chars + 1 bytes).
// Returns the number of characters read; 0 when none was left.
int read_piece(seam::TextStream& stream, char* buffer, int max_chars);

// 1 when the whole message was written and the file closed; 0 after the
// failure has been reported on row 1.
int save_message(Workspace& ws);

}  // namespace vorlan

// The one-line input on row 1: a prompt, then a field the user types into
// until Enter, with the keys of the main loop.
#pragma once

#include <cstdint>

#include "message/message.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

void prompt_input(Workspace& ws, char* buffer, int16_t limit, Echo echo, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// buffer holds limit + 1 bytes; it is not cleared first. Leaves the cursor
// behind the typed text.
void read_field(Workspace& ws, char* buffer, int16_t limit, Echo echo);

}  // namespace vorlan

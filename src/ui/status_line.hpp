// Screen row 1: the insert-mode indicator, and the notices, errors,
// questions and one-line input that every other subsystem uses to talk to
// the user. Each operation but read_field ends with the indicator redrawn,
// colour 36 set and the cursor at the editing position.
//
// Formats are always fixed texts of the program; anything typed or named by
// the user is passed as an argument, never as the format.
#pragma once

#include <cstdint>

#include "message/message.hpp"

namespace vorlan {

constexpr int STATUS_BUFFER_SIZE = 80;

enum class Echo { plain, masked };

void show_status_line(Workspace& ws);
void show_notice(Workspace& ws, const char* format, ...) __attribute__((format(printf, 2, 3)));
void show_error(Workspace& ws, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 1 for y or Y, 0 for n, N or Enter.
int confirm(Workspace& ws, const char* format, ...) __attribute__((format(printf, 2, 3)));
void prompt_input(Workspace& ws, char* buffer, int16_t limit, Echo echo, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// buffer holds limit + 1 bytes; it is not cleared first.
void read_field(Workspace& ws, char* buffer, int16_t limit, Echo echo);

}  // namespace vorlan

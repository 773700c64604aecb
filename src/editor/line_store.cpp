// Adding and removing message lines. Each line is its own fixed-size record,
// so adding or removing one moves only the references in the table. The two
// adding operations report their refusals each with texts of their own.
#include <cstring>
#include <new>

#include "editor/editor.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

// Each adding operation words its refusals its own way.
constexpr const char* APPEND_TOO_LONG = "Internal Error : Line to long.";
constexpr const char* APPEND_MESSAGE_FULL = "Message too large you must save or abort";
constexpr const char* INSERT_TOO_LONG = "Internal Error : Line too long";
constexpr const char* INSERT_OUT_OF_MEMORY = "Out Of File Storage Memory.  Press any key.";

}  // namespace

// Keeps the message as a table of owned records, with slots 0 to line_count - 1 filled. Adding
// gets its record first and only then shifts the table, so a refusal leaves the lines untouched.
// The records themselves stay put, which is why a caller may go on using a reference to a line
// across an insertion, as the word wrap does.
std::unique_ptr<MessageLine> allocate_line_record(LineTable& table) {
    if (table.allocations_left == 0) return nullptr;
    // Zero refuses, a positive count is used up one by one, and a negative count sets no limit.
    if (table.allocations_left > 0) --table.allocations_left;
    return std::unique_ptr<MessageLine>(new (std::nothrow) MessageLine);
}

// The terminator goes to text[n], so n must leave room for it.
void fill_line(MessageLine& line, const char* text, size_t n, uint16_t soft_break) {
    std::memcpy(line.text, text, n);
    line.text[n] = '\0';
    line.length = static_cast<int16_t>(n);
    line.soft_break = soft_break;
}

int append_line(Workspace& ws, const char* text) {
    LineTable& table = ws.table;
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(QUIET_LINE_LIMIT)) {
        show_error(ws, "%s", APPEND_TOO_LONG);
        return 0;
    }
    if (table.line_count == MAX_LINES) {
        show_error(ws, "%s", APPEND_MESSAGE_FULL);
        return 0;
    }
    std::unique_ptr<MessageLine> line = allocate_line_record(table);
    if (!line) {
        show_error(ws, "%s", OUT_OF_MEMORY);
        ws.term.get_key();
        return 0;
    }
    fill_line(*line, text, n, 0);
    table.lines[table.line_count] = std::move(line);
    ++table.line_count;
    return 1;
}

int insert_line(Workspace& ws, const char* text, int16_t after) {
    LineTable& table = ws.table;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(QUIET_LINE_LIMIT)) show_error(ws, "%s", INSERT_TOO_LONG);
    if (after == table.line_count) return append_line(ws, text);
    if (table.line_count == MAX_LINES) {
        show_error(ws, "%s", MESSAGE_FULL);
        return 0;
    }
    std::unique_ptr<MessageLine> line = allocate_line_record(table);
    if (!line) {
        show_error(ws, "%s", INSERT_OUT_OF_MEMORY);
        ws.term.get_key();
        return 0;
    }
    if (n > LINE_CAPACITY) n = LINE_CAPACITY;  // callers never pass more; the record holds 79
    fill_line(*line, text, n, 0);
    for (int16_t i = table.line_count - 1; i > after; --i)
        table.lines[i + 1] = std::move(table.lines[i]);
    table.lines[after + 1] = std::move(line);
    ++table.line_count;
    return 1;
}

void remove_line(Workspace& ws, int16_t index) {
    LineTable& table = ws.table;
    table.lines[index].reset();
    // Here the order is upward, and the last slot ends up empty because its record was moved out.
    for (int16_t i = index; i + 1 < table.line_count; ++i)
        table.lines[i] = std::move(table.lines[i + 1]);
    --table.line_count;
}

}  // namespace vorlan

// Ctrl-K I of any file into a message of any size, with the line store's
// memory and the file's reading failing where the input says. The first
// four bytes choose the message, the current line, the allocations left and
// where reading fails; the rest is the file. The message must end up as the
// old lines with the file's pieces below the current line, as many as fit,
// with the one row-1 text that the ending calls for, the message rules
// holding after every key and nothing of the file acting on the terminal.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.hpp"
#include "read_model.hpp"
#include "stream_check.hpp"

using vorlan::test::Harness;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void check_rules(const vorlan::Workspace& ws) {
    if (const char* broken = vorlan::check_message_rules(ws)) fail(std::string("rule ") + broken);
}

constexpr int16_t SIZES[] = {1, 2, 30, 200, 372, 373, 374};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int16_t lines = SIZES[data[0] % (sizeof SIZES / sizeof SIZES[0])];
    const auto current = static_cast<int16_t>(data[1] % lines);
    const int32_t allocations = data[2] < 0x80 ? data[2] % 8 : -1;
    const int fail_read_after = data[3] < 0x40 ? data[3] * 3 : -1;
    const std::string disk(reinterpret_cast<const char*>(data) + 4, size - 4);

    // What the import must do.
    const std::string text = vorlan::fuzz::text_mode(disk);
    const bool read_error =
        fail_read_after >= 0 && static_cast<size_t>(fail_read_after) <= text.size();
    std::vector<std::string> file_lines;
    for (const std::string& piece : vorlan::fuzz::pieces(
             read_error ? text.substr(0, static_cast<size_t>(fail_read_after)) : text)) {
        std::string line = vorlan::fuzz::up_to_zero(piece);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        file_lines.push_back(line);
    }
    const size_t room = static_cast<size_t>(vorlan::MAX_LINES - lines);
    size_t fits = room;
    if (allocations >= 0 && static_cast<size_t>(allocations) < fits)
        fits = static_cast<size_t>(allocations);
    const bool refused = file_lines.size() > fits;
    const size_t imported = refused ? fits : file_lines.size();
    std::string message;  // the row-1 text that ends the import
    std::string keys;     // the keys that its wait takes
    if (refused && fits == room) {
        message = "Message too large.  You must save or abort.";
        keys = "k";
    } else if (refused) {
        message = "Out Of File Storage Memory.  Press any key.";
        keys = "kk";
    } else if (read_error) {
        message = "Error reading disk file, IMPORT.TXT, Truncating.  Press a key ...";
        keys = "k";
    } else {
        message = "File, IMPORT.TXT, imported successfully.  Press a key ...";
        keys = "k";
    }

    // The message: start-up's empty line, then "line 1", "line 2", ...
    std::vector<std::string> before{""};
    for (int16_t i = 1; i < lines; ++i) before.push_back("line " + std::to_string(i));
    const auto top = static_cast<int16_t>(current > 5 ? current - 5 : 0);
    Harness h(vorlan::test::Start::call("-P[]")
                  .file("IMPORT.TXT", disk, {.fail_read_after = fail_read_after})
                  .message(before)
                  .at({.line = current, .top = top}));
    vorlan::Workspace& ws = h.ws;
    check_rules(ws);
    ws.table.allocations_left = allocations;
    h.after_key = [&ws] { check_rules(ws); };
    const int result = h.press("\x0bIIMPORT.TXT\r" + keys);
    if (result == -1) fail("waited for a key more: " + message);
    if (result != vorlan::KEEP_EDITING) fail("editing ended with " + std::to_string(result));

    std::vector<std::string> expected = before;
    expected.insert(expected.begin() + current + 1, file_lines.begin(),
                    file_lines.begin() + static_cast<std::ptrdiff_t>(imported));
    if (ws.line_count() != static_cast<int16_t>(expected.size())) fail("line count");
    for (int16_t i = 0; i < ws.line_count(); ++i) {
        if (ws.line(i).text != expected[static_cast<size_t>(i)]) fail("line " + std::to_string(i));
        if (ws.line(i).soft_break != 0) fail("soft break on line " + std::to_string(i));
    }
    const int16_t last = static_cast<int16_t>(current + static_cast<int>(imported));
    const int16_t now_current = last > 0 ? static_cast<int16_t>(last - 1) : 0;
    if (ws.editor.current_line != now_current) fail("current line");
    if (h.line.output.find(message) == std::string::npos) fail("no \"" + message + "\"");
    const std::string why = vorlan::fuzz::stream_fault(h.line.output);
    if (!why.empty()) fail("line stream: " + why);
    return 0;
}

// MSGTMP, both ways. Reading cuts the file into pieces the way the quote
// buffer takes them; writing stores every message line with its own line
// end: a hard end as LF (CR LF on disk, by the text stream), a soft end as
// 20h 8Dh. Nothing is trimmed or translated.
//
// A save is only reported as done when every byte was accepted and the
// close succeeded: the stream may hold the whole message in its buffer
// until then, so a failing close is a failed save like a failing write.
#include "files/message_file.hpp"

#include <memory>

#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr const char* SAVE_FAILED =
    "Unable to save your message ( CTRL-K A to abort ) Press a key ...";
constexpr const char* OPEN_FAILED_NOTICE = "Please Notify Sysop. Press a key ...";
constexpr const char* WRITE_FAILED_NOTICE = "Please notify Sysop.  Press a key ...";

constexpr uint8_t SOFT_END[] = {0x20, 0x8D};
constexpr uint8_t HARD_END[] = {'\n'};

// Writes bytes until one is refused. false at the first refused byte.
bool write_bytes(seam::TextStream& stream, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        if (!stream.put(bytes[i])) return false;
    }
    return true;
}

int report_write_failure(Workspace& ws) {
    show_error(ws, "%s", SAVE_FAILED);
    show_notice(ws, "%s", WRITE_FAILED_NOTICE);
    return 0;
}

}  // namespace

int read_piece(seam::TextStream& stream, char* buffer, int max_chars) {
    int count = 0;
    while (count < max_chars) {
        const int c = stream.get();
        if (c < 0) break;  // end of file, a 1Ah, or a read error
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[count] = '\0';
    return count;
}

int save_message(Workspace& ws) {
    std::unique_ptr<seam::TextStream> file = ws.files.open_write(MESSAGE_FILE);
    if (!file) {
        show_error(ws, "%s", SAVE_FAILED);
        show_notice(ws, "%s", OPEN_FAILED_NOTICE);
        return 0;
    }
    bool failed = false;
    for (int16_t i = 0; i < ws.line_count() && !failed; ++i) {
        const MessageLine& line = ws.line(i);
        const auto* text = reinterpret_cast<const uint8_t*>(line.text);
        failed = !write_bytes(*file, text, line.length) || file->error();
        if (failed) break;
        failed = line.soft_break != 0 ? !write_bytes(*file, SOFT_END, sizeof SOFT_END)
                                      : !write_bytes(*file, HARD_END, sizeof HARD_END);
    }
    // The line end of the last line counts like every other byte, and so
    // does the close: it is where a short message first reaches the disk.
    if (failed || file->error()) {
        file->close();
        return report_write_failure(ws);
    }
    if (!file->close()) return report_write_failure(ws);
    return 1;
}

}  // namespace vorlan

// Ctrl-K D: the message into MSGTMP in its written form (message/msgtmp).
//
// A save is only reported as done when every byte was accepted and the
// close succeeded: the stream may hold the whole message in its buffer
// until then, so a failing close is a failed save like a failing write.
// The message replaces the file whole or not at all, so that a failed save
// leaves the host's MSGTMP (the message being answered) as it was.
#include "files/message_file.hpp"

#include <memory>

#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr const char* SAVE_FAILED =
    "Unable to save your message ( CTRL-K A to abort ) Press a key ...";
constexpr const char* OPEN_FAILED_NOTICE = "Please Notify Sysop. Press a key ...";
constexpr const char* WRITE_FAILED_NOTICE = "Please notify Sysop.  Press a key ...";

int report_write_failure(Workspace& ws) {
    show_error(ws, "%s", SAVE_FAILED);
    show_notice(ws, "%s", WRITE_FAILED_NOTICE);
    return 0;
}

}  // namespace

int save_message(Workspace& ws) {
    std::unique_ptr<seam::TextStream> file = ws.files.open_replace(MESSAGE_FILE);
    if (!file) {
        show_error(ws, "%s", SAVE_FAILED);
        show_notice(ws, "%s", OPEN_FAILED_NOTICE);
        return 0;
    }
    // The last line's end counts like every other byte, and so does the
    // close: it is where a short message first reaches the disk.
    if (!write_message(*file, ws.table) || file->error()) {
        file->close();
        return report_write_failure(ws);
    }
    if (!file->close()) return report_write_failure(ws);
    return 1;
}

}  // namespace vorlan

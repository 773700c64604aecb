// Sysop access. Ctrl-K P asks for the password the BBS gave on the command
// line; once it was given, Ctrl-K I reads a text file into the message below
// the current line and Ctrl-K E writes the message out as plain lines.
//
// The password is echoed as asterisks, compared without regard to the case
// of its letters, and wiped from the answer buffer after every try; a wrong
// answer says only that it was wrong. File names are the sysop's own and go
// into row-1 texts only as arguments, cut at 79 characters by the status
// line.
#include "files/sysop.hpp"

#include <cstring>
#include <memory>

#include "editor/blocks.hpp"
#include "editor/editor.hpp"
#include "editor/prompt.hpp"
#include "files/message_file.hpp"
#include "seam/backends.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr int16_t IMPORT_NAME_LIMIT = 65;
constexpr int16_t EXPORT_NAME_LIMIT = 64;
constexpr int IMPORT_PIECE = 77;
constexpr int PASSWORD_TRIES = 3;
// An export that failed on the way, or at its end.
constexpr const char* EXPORT_FAILED = "Error righting file, %s.  Press a key ...";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Same length, and every byte equal once A to Z are taken as a to z.
bool same_password(const char* answer, const char* password) {
    for (; *answer != '\0' && *password != '\0'; ++answer, ++password) {
        if (lower(*answer) != lower(*password)) return false;
    }
    return *answer == '\0' && *password == '\0';
}

// Through a volatile pointer, so that the compiler keeps the stores.
void wipe(char* buffer, size_t size) {
    volatile char* p = buffer;
    for (size_t i = 0; i < size; ++i) p[i] = '\0';
}

// The line made current after an import: the one above k, the next free
// place. Before line 0 there is none; line 0 then stays current.
int16_t line_after_import(int16_t k) {
    return k > 0 ? static_cast<int16_t>(k - 1) : 0;
}

}  // namespace

void cut_at_newline(char* text) {
    char* lf = std::strchr(text, '\n');
    if (lf != nullptr) *lf = '\0';
}

void sysop_login(Workspace& ws, SysopAccess& sysop) {
    if (sysop.password_given == 0) {
        show_notice(ws, "No password apecified, access denied.  Press a key ...");
        return;
    }
    char answer[PASSWORD_LIMIT + 1];
    for (int tries = 0; tries < PASSWORD_TRIES; ++tries) {
        wipe(answer, sizeof answer);
        prompt_input(ws, answer, PASSWORD_LIMIT, Echo::masked, "Please Enter Password : ");
        const bool right = same_password(answer, sysop.sysop_password);
        wipe(answer, sizeof answer);
        if (right) {
            sysop.sysop_access = 1;
            return;
        }
        show_error(ws, "Invalid Password.  Press a key ...");
    }
    ws.term.end_process(2, Ending::password);
}

void import_file(Workspace& ws) {
    char name[IMPORT_NAME_LIMIT + 1] = {};
    prompt_input(ws, name, IMPORT_NAME_LIMIT, Echo::plain, "File to Import : ");
    if (name[0] == '\0') return;
    std::unique_ptr<seam::TextStream> file = ws.files.open_read(name);
    if (!file) {
        show_error(ws, "Unable to open file, %s.  Press any key ...", name);
        return;
    }
    int16_t k = ws.editor.current_line;
    BlockFollow follow(ws);
    char piece[IMPORT_PIECE + 1];
    // One piece at a time, so a huge file is read only as far as the
    // message has room for it.
    while (read_piece(*file, piece, IMPORT_PIECE) > 0) {
        cut_at_newline(piece);
        if (insert_line(ws, piece, k) == 0) {
            // The line store has told the user why; the import ends here.
            file->close();
            center_on_line(ws, line_after_import(k));
            follow.done();
            return;
        }
        ++k;
        follow.lines_inserted(k, 1);
    }
    if (file->error()) {
        show_error(ws, "Error reading disk file, %s, Truncating.  Press a key ...", name);
    } else {
        show_notice(ws, "File, %s, imported successfully.  Press a key ...", name);
    }
    file->close();
    center_on_line(ws, line_after_import(k));
    follow.done();
}

void export_file(Workspace& ws) {
    char name[EXPORT_NAME_LIMIT + 1] = {};
    prompt_input(ws, name, EXPORT_NAME_LIMIT, Echo::plain, "Fine name to export to : ");
    if (name[0] == '\0') return;
    seam::FileSystem& files = ws.files;
    std::unique_ptr<seam::TextStream> file = files.open_write(name);
    if (!file) {
        show_error(ws, "Cannot create file, %s.  Press a key ...", name);
        return;
    }
    for (int16_t i = 0; i < ws.line_count(); ++i) {
        for (const char* c = ws.line(i).text; *c != '\0'; ++c) {
            if (!file->put(static_cast<uint8_t>(*c))) break;
        }
        if (file->error()) {
            show_error(ws, EXPORT_FAILED, name);
            file->close();
            files.remove(name);
            return;
        }
        file->put('\n');
    }
    // The last line end and whatever the stream still buffers reach the
    // disk only now: a failure here is a failed export too, and the success
    // notice waits until the file is known to be whole.
    const bool written = !file->error();
    const bool closed = file->close();
    if (!written || !closed) {
        show_error(ws, EXPORT_FAILED, name);
        files.remove(name);
        return;
    }
    show_notice(ws, "File, %s, Exported successfully.  Press a key ...", name);
}

}  // namespace vorlan

// When drafts are written and removed, and the offer of one at start-up
// with its question.
#include "control/drafts.hpp"

#include <memory>
#include <string>
#include <vector>

#include "editor/editor.hpp"
#include "editor/keys.hpp"
#include "message/draft.hpp"
#include "message/msgtmp.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

using Drafts = seam::Settings::Drafts;

// The question on row 1, answered by the first key pressed once it shows:
// what was typed before it came is no answer, and a key sequence (an arrow)
// is one key that answers neither way.
KeyCode ask(Workspace& ws, const char* question) {
    ws.term.discard_typed_ahead();
    write_row_one(ws, PROMPT_COLOUR, question);
    KeyCode key = 0;
    {
        RowOneScreen screen(ws, PROMPT_COLOUR, question);
        key = read_whole_key(ws);
    }
    show_status_line(ws);
    return key;
}

// The lines of a draft become the message, the cursor at its end.
void take_back(Workspace& ws, const std::vector<DraftLine>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // The message already has its first line when offer() runs, so three draft lines take two
        // appends.
        if (i > 0 && append_line(ws, "") == 0) break;  // refused: reported, the rest stays out
        const std::string& text = lines[i].text;
        fill_line(ws.line(static_cast<int16_t>(i)), text.data(), text.size(),
                  lines[i].soft_break ? 1 : 0);
    }
    EditorState& e = ws.editor;
    e.current_line = static_cast<int16_t>(ws.line_count() - 1);
    e.current_column = ws.current().length;
    e.window_top = static_cast<int16_t>(e.current_line - ws.window_span());
    if (e.window_top < 0) e.window_top = 0;
    apply_window_rule(ws);
    redraw_window(ws);
    show_status_line(ws);
}

}  // namespace

bool DraftKeeper::before_end(int code) {
    const seam::Settings& settings = backends_.settings;
    if (settings.drafts == Drafts::off) return false;
    const Ending why = ws_.term.ending();
    const bool in_store = settings.drafts == Drafts::store && !settings.caller.empty();
    if (why == Ending::saved || why == Ending::abandoned) {
        if (in_store && !left_standing_) backends_.drafts.remove(draft_owner(settings.caller));
        return false;
    }
    if (code != 2 || why == Ending::password || !holds_text(ws_.table)) return false;
    if (settings.drafts == Drafts::exchange_file) {
        // As a save writes it, but only whole: the old file stays otherwise.
        std::unique_ptr<seam::TextStream> file = ws_.files.open_replace(MESSAGE_FILE);
        if (!file) return false;
        const bool written = write_message(*file, ws_.table) && !file->error();
        return file->close() && written;
    }
    // A draft that cannot be written is said on standard error by the store.
    if (in_store)
        backends_.drafts.write(draft_owner(settings.caller),
                               draft_bytes(ws_.table, settings.caller));
    return false;
}

void DraftKeeper::offer() {
    const seam::Settings& settings = backends_.settings;
    if (settings.drafts != Drafts::store || settings.caller.empty()) return;
    std::string bytes;
    const seam::DraftOwner owner = draft_owner(settings.caller);
    const seam::DraftStore::Found found = backends_.drafts.read(owner, bytes);
    if (found == seam::DraftStore::Found::none) return;
    std::vector<DraftLine> lines;
    DraftRead read = read_draft(bytes, settings.caller, lines);
    if (read == DraftRead::other_caller) return;  // not this caller's: left alone
    // What cannot be read stays in the store as it is, for the sysop, until
    // this caller's next save, abandon or kept draft takes its place.
    if (read == DraftRead::unreadable) {
        show_error(ws_, "A kept draft of yours could not be read.  Press a key ...");
        return;
    }
    if (found == seam::DraftStore::Found::cut) read = DraftRead::partial;
    const KeyCode answer = ask(ws_, "Your last message was not saved.  Take it back? [y/N] ");
    if (answer == 'y' || answer == 'Y') {
        take_back(ws_, lines);
        if (read == DraftRead::partial)
            show_error(ws_, "Your draft was damaged: only part of it came back.  Press a key ...");
    } else if (answer == 'n' || answer == 'N') {
        backends_.drafts.remove(owner);
    } else {
        left_standing_ = true;  // asked again at the next call
    }
}

}  // namespace vorlan

// The replace asks on row 1 in the search's style: the text, the
// replacement, then at each occurrence whether to replace it (Y), leave it
// (N), replace it and all the rest (A), or stop (Esc).
#include "editor/replace.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "editor/blocks.hpp"
#include "editor/editor.hpp"
#include "editor/keys.hpp"
#include "editor/lines.hpp"
#include "editor/prompt.hpp"
#include "editor/reformat.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr int16_t REPLACE_LIMIT = LINE_CAPACITY;
constexpr const char* QUESTION = "Replace? (Y/N/A/Esc) ";

enum class Answer { yes, no, all, stop };

Answer ask(Workspace& ws) {
    write_row_one(ws, PROMPT_COLOUR, QUESTION);
    put_cursor_back(ws);  // on the occurrence, for the caller to see
    Answer answer = Answer::stop;
    {
        RowOneScreen screen(ws, PROMPT_COLOUR, QUESTION);
        screen.cursor_in_text();
        for (bool asked = true; asked;) {
            asked = false;
            // A whole key: an arrow or another key sequence is no answer,
            // and nothing of it is typed once the question is gone.
            switch (read_whole_key(ws)) {
                case 'y':
                case 'Y':
                    answer = Answer::yes;
                    break;
                case 'n':
                case 'N':
                case KEY_ENTER:
                    answer = Answer::no;
                    break;
                case 'a':
                case 'A':
                    answer = Answer::all;
                    break;
                case KEY_ESC:
                    answer = Answer::stop;
                    break;
                default:
                    asked = true;
                    break;
            }
        }
    }
    show_status_line(ws);
    return answer;
}

// Replaces the occurrence at `found`; false when the message has no room
// for the lines a wrap needs (reported). `after` is where the replacement
// ends.
bool replace_at(Workspace& ws, const SearchState& search, TextPlace found, TextPlace& after) {
    const MessageLine& line = ws.line(found.line);
    const std::string replacement = search.replace_string;
    const auto column = static_cast<size_t>(found.column);
    const std::string text = std::string(line.text, column) + replacement +
                             std::string(line.text + column + std::strlen(search.search_string));
    const Wrapped wrapped = text.size() > static_cast<size_t>(LINE_CAPACITY)
                                ? wrap_text(text, WRAP_COLUMN, line.soft_break)
                                : Wrapped{PlainLines{PlainLine{trimmed(text), line.soft_break}},
                                          std::vector<size_t>{0}};
    const WindowPicture before(ws);
    BlockFollow follow(ws);
    const Refusal refused = replace_lines(ws, found.line, 1, wrapped.lines);
    if (refused == Refusal::lines) show_error(ws, "%s", MESSAGE_FULL);
    if (refused != Refusal::none) return false;
    // The marks behind the occurrence move with the text there.
    const auto shift = static_cast<int16_t>(replacement.size() - std::strlen(search.search_string));
    if (wrapped.lines.size() == 1) {
        follow.text_changed(found.line, found.column, shift);
    } else {
        follow.lines_remade(
            found.line, found.line, static_cast<int16_t>(wrapped.lines.size()),
            [&](TextPlace mark) {
                const int16_t moved =
                    mark.column > found.column
                        ? std::max(found.column, static_cast<int16_t>(mark.column + shift))
                        : mark.column;
                const TextPlace place = wrapped.place_of(static_cast<size_t>(moved));
                return TextPlace{static_cast<int16_t>(found.line + place.line), place.column};
            });
    }
    const TextPlace place = wrapped.place_of(column + replacement.size());
    after = {static_cast<int16_t>(found.line + place.line), place.column};
    ws.editor.current_line = after.line;
    ws.editor.current_column = after.column > LAST_COLUMN ? LAST_COLUMN : after.column;
    settle_window(ws);
    before.repaint_changes(ws);
    follow.done();
    return true;
}

void run_replace(Workspace& ws, SearchState& search, TextPlace from) {
    bool all = false;
    bool found_any = false;
    TextPlace at = from;
    for (;;) {
        TextPlace found;
        if (!find_from(ws, search.search_string, at, found)) {
            if (!found_any) show_notice(ws, "%s", NOT_FOUND_NOTICE);
            break;
        }
        found_any = true;
        go_to_match(ws, found);
        const Answer answer = all ? Answer::yes : ask(ws);
        if (answer == Answer::stop) {
            at = found;
            break;
        }
        if (answer == Answer::no) {
            at = {found.line, static_cast<int16_t>(found.column + 1)};
            continue;
        }
        all = all || answer == Answer::all;
        if (!replace_at(ws, search, found, at)) break;
    }
    search.resume = at;
    search.left = cursor_place(ws);
}

}  // namespace

void replace_text(Workspace& ws, SearchState& search) {
    prompt_input(ws, search.search_string, SEARCH_LIMIT, Echo::plain, "%s", SEARCH_QUESTION);
    if (search.search_string[0] == '\0') return;  // nothing to replace
    prompt_input(ws, search.replace_string, REPLACE_LIMIT, Echo::plain, "Replace with : ");
    search.last = SearchState::Last::replace;
    run_replace(ws, search, {ws.editor.current_line, 0});
}

bool repeat_search(Workspace& ws, SearchState& search) {
    if (search.last == SearchState::Last::none) return false;
    // The stored place counts only while the cursor has not moved since; otherwise the search
    // starts at the cursor.
    const TextPlace from = cursor_place(ws) == search.left ? search.resume : cursor_place(ws);
    if (search.last == SearchState::Last::replace) {
        // Uses the stored texts without prompting, but asks at each occurrence again even if A was
        // chosen before.
        run_replace(ws, search, from);
        return true;
    }
    search_from(ws, search, from);
    return true;
}

}  // namespace vorlan

// Ctrl-B and the rewrap the replace and the quote prefix use: one wrap rule
// for all of them, the one typing uses (wrap_cut).
#include "editor/reformat.hpp"

#include <algorithm>

#include "editor/blocks.hpp"
#include "editor/editor.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

TextPlace Wrapped::place_of(size_t offset) const {
    size_t i = 0;
    while (i + 1 < starts.size() && starts[i + 1] <= offset) ++i;
    const size_t column = offset - starts[i];
    const size_t length = lines[i].text.size();
    return {static_cast<int16_t>(i), static_cast<int16_t>(column < length ? column : length)};
}

Wrapped wrap_text(const std::string& text, int16_t column, uint16_t last_end) {
    Wrapped out;
    size_t at = 0;
    // A line as it stands when the character behind the wrap column is
    // typed: one more than the column.
    const auto reach = static_cast<size_t>(column) + 1;
    while (text.size() - at > static_cast<size_t>(column)) {
        const auto [cut, dropped] = wrap_cut(text.data() + at, static_cast<int16_t>(reach), column);
        out.starts.push_back(at);
        out.lines.push_back({trimmed(text.substr(at, static_cast<size_t>(cut))), 1});
        at += static_cast<size_t>(cut + dropped);
    }
    out.starts.push_back(at);
    out.lines.push_back({trimmed(text.substr(at)), last_end});
    return out;
}

int16_t paragraph_end(const Workspace& ws, int16_t line) {
    int16_t last = line;
    while (last < ws.line_count() - 1 && ws.table.lines[last]->soft_break != 0) ++last;
    return last;
}

std::string joined_paragraph(const Workspace& ws, int16_t first, int16_t last) {
    std::string text;
    for (int16_t i = first; i <= last; ++i) {
        if (i > first) text += ' ';
        text.append(ws.table.lines[i]->text, static_cast<size_t>(ws.table.lines[i]->length));
    }
    return text;
}

void reformat_paragraph(Workspace& ws) {
    EditorState& e = ws.editor;
    const int16_t first = e.current_line;
    const int16_t last = paragraph_end(ws, first);
    const std::string text = joined_paragraph(ws, first, last);
    const int16_t length = ws.line(first).length;
    const auto offset = static_cast<size_t>(e.current_column < length ? e.current_column : length);
    const Wrapped wrapped = wrap_text(text, WRAP_COLUMN, ws.line(last).soft_break);
    const auto count = static_cast<int16_t>(last - first + 1);
    const bool same = copy_lines(ws, first, count) == wrapped.lines;
    // A mark goes where its character went in the joined text, one at a
    // line's end (or past it) to the blank its soft end became.
    std::vector<size_t> starts;
    size_t at = 0;
    for (int16_t i = 0; i < count; ++i) {
        starts.push_back(at);
        at += static_cast<size_t>(ws.line(static_cast<int16_t>(first + i)).length) + 1;
    }
    auto rewrapped = [&](TextPlace mark) {
        const auto i = static_cast<size_t>(mark.line - first);
        const size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
        const TextPlace place =
            wrapped.place_of(std::min(starts[i] + static_cast<size_t>(mark.column), end));
        return TextPlace{static_cast<int16_t>(first + place.line), place.column};
    };
    const WindowPicture before(ws);
    BlockFollow follow(ws);
    const Refusal refused = replace_lines(ws, first, count, wrapped.lines);
    if (refused == Refusal::lines) {
        show_error(ws, "%s", MESSAGE_FULL);
        return;
    }
    if (refused != Refusal::none) return;
    if (!same)
        follow.lines_remade(first, last, static_cast<int16_t>(wrapped.lines.size()), rewrapped);
    const TextPlace place = wrapped.place_of(offset);
    // The cursor stays where it was unless its text moved.
    if (e.current_column < length || place.line != 0) {
        e.current_line = static_cast<int16_t>(first + place.line);
        e.current_column = place.column;
    }
    settle_window(ws);
    before.repaint_changes(ws);
    follow.done();
}

}  // namespace vorlan

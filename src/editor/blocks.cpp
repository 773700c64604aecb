// The block commands work on a copy of the message as plain lines, check
// the message's limits on the result, and only then put it in, so that a
// refusal leaves everything as it was. The repaint sends the rows whose text
// or colour changed. Below them, how the marks follow the other edits.
#include "editor/blocks.hpp"

#include <algorithm>

#include "editor/editor.hpp"
#include "editor/lines.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr const char* NO_BLOCK = "No block is marked (Ctrl-K B, Ctrl-K K).  Press a key ...";
constexpr const char* TOO_MANY_LINES =
    "Block too large : the message would pass 374 lines.  Press a key ...";
constexpr const char* TOO_LONG =
    "Block too large : a line would pass 79 characters.  Press a key ...";
constexpr const char* INTO_ITSELF = "The cursor is inside the block.  Press a key ...";

// A mark as it applies to the text now: on a line of the message, at most
// at the line's end.
TextPlace clamped(const PlainLines& lines, TextPlace place) {
    const auto last = static_cast<int16_t>(lines.size() - 1);
    if (place.line > last) place = {last, static_cast<int16_t>(lines.back().text.size())};
    const auto length = static_cast<int16_t>(lines[static_cast<size_t>(place.line)].text.size());
    if (place.column > length) place.column = length;
    return place;
}

// The characters from `from` up to `to`; each line end between them keeps
// its kind. The last piece's end means nothing.
PlainLines cut_out(const PlainLines& lines, TextPlace from, TextPlace to) {
    const PlainLine& first = lines[static_cast<size_t>(from.line)];
    if (from.line == to.line) {
        return {{first.text.substr(static_cast<size_t>(from.column),
                                   static_cast<size_t>(to.column - from.column)),
                 0}};
    }
    PlainLines out{{first.text.substr(static_cast<size_t>(from.column)), first.soft_break}};
    for (int16_t i = static_cast<int16_t>(from.line + 1); i < to.line; ++i)
        out.push_back(lines[static_cast<size_t>(i)]);
    out.push_back(
        {lines[static_cast<size_t>(to.line)].text.substr(0, static_cast<size_t>(to.column)), 0});
    return out;
}

void erase(PlainLines& lines, TextPlace from, TextPlace to) {
    PlainLine& first = lines[static_cast<size_t>(from.line)];
    const PlainLine& last = lines[static_cast<size_t>(to.line)];
    first = {trimmed(first.text.substr(0, static_cast<size_t>(from.column)) +
                     last.text.substr(static_cast<size_t>(to.column))),
             last.soft_break};
    lines.erase(lines.begin() + from.line + 1, lines.begin() + to.line + 1);
}

// Puts the pieces in at `at` (a column past the line's end pads with
// blanks); returns where they end.
TextPlace insert(PlainLines& lines, TextPlace at, const PlainLines& pieces) {
    PlainLine& target = lines[static_cast<size_t>(at.line)];
    std::string left =
        target.text.substr(0, std::min(target.text.size(), static_cast<size_t>(at.column)));
    left.resize(static_cast<size_t>(at.column), ' ');
    const std::string right = static_cast<size_t>(at.column) < target.text.size()
                                  ? target.text.substr(static_cast<size_t>(at.column))
                                  : "";
    const uint16_t end = target.soft_break;
    if (pieces.size() == 1) {
        target.text = trimmed(left + pieces[0].text + right);
        return {at.line,
                static_cast<int16_t>(at.column + static_cast<int16_t>(pieces[0].text.size()))};
    }
    PlainLines made{{trimmed(left + pieces[0].text), pieces[0].soft_break}};
    made.insert(made.end(), pieces.begin() + 1, pieces.end() - 1);
    made.push_back({trimmed(pieces.back().text + right), end});
    lines.erase(lines.begin() + at.line);
    lines.insert(lines.begin() + at.line, made.begin(), made.end());
    return {static_cast<int16_t>(at.line + static_cast<int16_t>(pieces.size()) - 1),
            static_cast<int16_t>(pieces.back().text.size())};
}

// The lines in, when they keep the message's limits (else the refusal is
// reported and nothing changes); then the block's marks and the cursor set
// and the rows that changed repainted.
void put_in(Workspace& ws, const PlainLines& lines, TextPlace begin, TextPlace end,
            TextPlace cursor) {
    const WindowPicture before(ws);
    const Refusal refused = replace_message(ws, lines);
    if (refused == Refusal::lines) show_error(ws, "%s", TOO_MANY_LINES);
    if (refused == Refusal::length) show_error(ws, "%s", TOO_LONG);
    if (refused != Refusal::none) return;
    ws.block.begin = begin;
    ws.block.end = end;
    ws.editor.current_line = cursor.line;
    ws.editor.current_column = cursor.column > LAST_COLUMN ? LAST_COLUMN : cursor.column;
    settle_window(ws);
    before.repaint_changes(ws);
}

// A place as it stands once the text from `from` up to `to` is taken out:
// one inside goes to `from`, one behind moves up with the text.
TextPlace after_erase(TextPlace place, TextPlace from, TextPlace to) {
    if (!(from < place)) return place;
    if (!(to < place)) return from;
    if (place.line == to.line)
        return {from.line, static_cast<int16_t>(from.column + place.column - to.column)};
    return {static_cast<int16_t>(place.line - (to.line - from.line)), place.column};
}

// The block's marks on the text of now, or false (reported) when no block
// shows.
bool block_of(Workspace& ws, const PlainLines& lines, TextPlace& from, TextPlace& to) {
    if (!ws.block.shown()) {
        show_notice(ws, "%s", NO_BLOCK);
        return false;
    }
    from = clamped(lines, ws.block.begin);
    to = clamped(lines, ws.block.end);
    if (!(from < to)) {
        show_notice(ws, "%s", NO_BLOCK);
        return false;
    }
    return true;
}

void mark(Workspace& ws, TextPlace& which) {
    const WindowPicture before(ws);
    const int16_t length = ws.current().length;
    which = cursor_place(ws);
    if (which.column > length) which.column = length;
    ws.block.hidden = false;
    before.repaint_changes(ws);
}

}  // namespace

void mark_block_begin(Workspace& ws) {
    mark(ws, ws.block.begin);
}

void mark_block_end(Workspace& ws) {
    mark(ws, ws.block.end);
}

void hide_block(Workspace& ws) {
    const WindowPicture before(ws);
    ws.block.hidden = !ws.block.hidden;
    before.repaint_changes(ws);
}

void copy_block(Workspace& ws) {
    PlainLines lines = copy_lines(ws, 0, ws.line_count());
    TextPlace from, to;
    if (!block_of(ws, lines, from, to)) return;
    const TextPlace at = cursor_place(ws);
    const TextPlace end = insert(lines, at, cut_out(lines, from, to));
    put_in(ws, lines, at, end, at);  // the copy is the block now
}

void move_block(Workspace& ws) {
    PlainLines lines = copy_lines(ws, 0, ws.line_count());
    TextPlace from, to;
    if (!block_of(ws, lines, from, to)) return;
    const TextPlace cursor = cursor_place(ws);
    if (from < cursor && cursor < to) {
        show_notice(ws, "%s", INTO_ITSELF);
        return;
    }
    const PlainLines pieces = cut_out(lines, from, to);
    erase(lines, from, to);
    const TextPlace at = after_erase(cursor, from, to);
    const TextPlace end = insert(lines, at, pieces);
    put_in(ws, lines, at, end, at);
}

void delete_block(Workspace& ws) {
    PlainLines lines = copy_lines(ws, 0, ws.line_count());
    TextPlace from, to;
    if (!block_of(ws, lines, from, to)) return;
    erase(lines, from, to);
    // The cursor keeps its place in the text that stays.
    put_in(ws, lines, {}, {}, after_erase(cursor_place(ws), from, to));
}

void BlockFollow::changed(int16_t first, int16_t last) {
    first_changed_ = std::min(first_changed_, first);
    last_changed_ = std::max(last_changed_, last);
}

void BlockFollow::move_with_text(int16_t line, int16_t at, int16_t shift) {
    for (TextPlace* mark : {&marks_.begin, &marks_.end}) {
        if (mark->line == line && mark->column > at)
            mark->column = std::max(at, static_cast<int16_t>(mark->column + shift));
    }
    changed(line, line);
}

void BlockFollow::line_split(int16_t line, int16_t column) {
    if (!marked_) return;
    for (TextPlace* mark : {&marks_.begin, &marks_.end}) {
        if (mark->line > line) {
            ++mark->line;
        } else if (mark->line == line && mark->column >= column) {
            *mark = {static_cast<int16_t>(line + 1), static_cast<int16_t>(mark->column - column)};
        }
    }
    changed(line, static_cast<int16_t>(line + 1));
}

void BlockFollow::line_joined(int16_t line, int16_t column, int16_t length) {
    if (!marked_) return;
    for (TextPlace* mark : {&marks_.begin, &marks_.end}) {
        if (mark->line == line + 1) {
            *mark = {line, static_cast<int16_t>(mark->column + column)};
        } else if (mark->line > line + 1) {
            --mark->line;
        }
    }
    // An empty line joined leaves the line above as it was: only a line went.
    if (length == 0) {
        changed(static_cast<int16_t>(line + 1), line);
    } else {
        changed(line, line);
    }
}

void BlockFollow::lines_inserted(int16_t at, int16_t count) {
    if (!marked_) return;
    for (TextPlace* mark : {&marks_.begin, &marks_.end}) {
        if (mark->line >= at) mark->line = static_cast<int16_t>(mark->line + count);
    }
    changed(at, static_cast<int16_t>(at + count - 1));
}

void BlockFollow::lines_removed(int16_t at, int16_t count) {
    if (!marked_) return;
    const int16_t last = static_cast<int16_t>(ws_.line_count() - 1);
    const TextPlace goes_on =
        at <= last ? TextPlace{at, 0} : TextPlace{last, ws_.line(last).length};
    for (TextPlace* mark : {&marks_.begin, &marks_.end}) {
        if (mark->line >= at + count) {
            mark->line = static_cast<int16_t>(mark->line - count);
        } else if (mark->line >= at) {
            *mark = goes_on;
        }
    }
    changed(at, static_cast<int16_t>(at - 1));
}

void BlockFollow::lines_remade(int16_t first, int16_t last, int16_t count,
                               const std::function<TextPlace(TextPlace)>& place) {
    if (!marked_) return;
    for (TextPlace* mark : {&marks_.begin, &marks_.end}) {
        if (mark->line > last) {
            mark->line = static_cast<int16_t>(mark->line + count - (last - first + 1));
        } else if (mark->line >= first) {
            *mark = place(*mark);
        }
    }
    changed(first, static_cast<int16_t>(first + count - 1));
}

void BlockFollow::lines_replaced(int16_t first, int16_t before, int16_t after) {
    if (!marked_) return;
    for (TextPlace* mark : {&marks_.begin, &marks_.end}) {
        if (mark->line < first) continue;  // also a mark not set
        if (mark->line >= first + before) {
            mark->line = static_cast<int16_t>(mark->line + after - before);
        } else if (after == 0) {
            *mark = {first, 0};
        } else if (mark->line >= first + after) {
            mark->line = static_cast<int16_t>(first + after - 1);
        }
    }
    changed(first, static_cast<int16_t>(first + after - 1));
}

void BlockFollow::apply() {
    if (!marked_) return;
    ws_.block.begin = marks_.begin;
    ws_.block.end = marks_.end;
}

void BlockFollow::show_moved() {
    const Block was = ws_.block;
    apply();
    const Block& now = ws_.block;
    if ((was.shown() || now.shown()) && (was.begin != now.begin || was.end != now.end)) {
        repaint_lines(ws_, std::min({first_changed_, was.begin.line, now.begin.line}),
                      std::max({last_changed_, was.end.line, now.end.line}));
    }
}

}  // namespace vorlan

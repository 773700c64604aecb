// Ctrl-T and Ctrl-Q Y: deletes within the cursor line, repainted from the
// cursor on. At or behind the line's end they do nothing.
#include <cstring>

#include "editor/blocks.hpp"
#include "editor/editor.hpp"

namespace vorlan {

namespace {

void delete_to(Workspace& ws, int16_t to) {
    MessageLine& line = ws.current();
    const int16_t col = ws.editor.current_column;
    const int16_t length = line.length;
    BlockFollow follow(ws);
    std::memmove(line.text + col, line.text + to, static_cast<size_t>(line.length - to + 1));
    line.length = static_cast<int16_t>(line.length - (to - col));
    trim_line(line);
    redraw_line_tail(ws, col);
    follow.text_changed(ws.editor.current_line, col, static_cast<int16_t>(line.length - length));
    follow.done();
}

}  // namespace

void delete_word(Workspace& ws) {
    const MessageLine& line = ws.current();
    int16_t i = ws.editor.current_column;
    if (i >= line.length) return;
    while (i < line.length && line.text[i] != ' ') ++i;
    while (i < line.length && line.text[i] == ' ') ++i;
    delete_to(ws, i);
}

void delete_line_end(Workspace& ws) {
    if (ws.editor.current_column >= ws.current().length) return;
    delete_to(ws, ws.current().length);
}

}  // namespace vorlan

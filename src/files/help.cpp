// The help screens. A help file is the sysop's own text, shown as it is:
// colours and cursor sequences in it reach the terminal unchanged; only a
// line feed becomes "\n\r" so that every line starts in column 1. The whole
// file goes out in one stream (a long one scrolls), then a prompt and one
// key, and the caller repaints what the help covered.
#include "files/help.hpp"

#include <memory>

#include "editor/editor.hpp"
#include "seam/backends.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

int page_help_file(Workspace& ws, const char* name) {
    Terminal& t = ws.term;
    std::unique_ptr<seam::TextStream> file = ws.files.open_read(name);
    if (!file) return 0;
    t.clear_screen();  // the caller's ANSI terminal homes the cursor on ESC [ 2 J
    // The stream gives -1 at the end of the file, at a 1Ah and after a read
    // error alike: a help file that cannot be read to its end is shown up to
    // where reading stopped, and the prompt and the repaint follow as usual.
    for (int c = file->get(); c >= 0; c = file->get()) {
        if (c == '\n') {
            t.put_string("\n\r");
        } else {
            t.put_char(c);
        }
    }
    file->close();
    t.put_string("\nPress any key to return ... ");
    t.get_key();
    return 1;
}

int show_help(Workspace& ws, bool extended) {
    if (page_help_file(ws, EDITOR_HELP_FILE) == 0) return 0;
    if (extended) page_help_file(ws, EXTENDED_HELP_FILE);  // none: the sysop took it away
    redraw_window(ws);
    show_status_line(ws);
    return 1;
}

}  // namespace vorlan

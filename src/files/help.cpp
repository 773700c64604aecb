// The help screens. A help file is the sysop's own text, shown as it is:
// colours and cursor sequences in it reach the terminal unchanged; only a
// line feed becomes "\n\r" so that every line starts in column 1. The whole
// file goes out in one stream (a long one scrolls), then a prompt and one
// key, and the caller repaints what the help covered.
//
// The file is read whole before it is shown, so that a page the terminal
// lost, or one whose height changed while it waited, is shown again as it
// was, in front of the screen it covers.
#include "files/help.hpp"

#include <memory>
#include <string>
#include <utility>

#include "editor/editor.hpp"
#include "seam/backends.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

class HelpPage : public ScreenOwner {
  public:
    HelpPage(Workspace& ws, std::string text)
        : ws_(ws),
          text_(std::move(text)),
          foreground_(ws.term.state.foreground),
          scope_(ws.term, *this) {}

    // The file's text, then the prompt.
    void show() {
        Terminal& t = ws_.term;
        for (const char c : text_) {
            if (c == '\n') {
                t.put_string("\n\r");
            } else {
                t.put_char(static_cast<unsigned char>(c));
            }
        }
        t.put_string("\nPress any key to return ... ");
    }
    void follow_height() override { scope_.follow_covered(); }
    void repaint() override {
        follow_height();
        ws_.term.clear_for_repaint();
        ws_.term.set_attribute(static_cast<int16_t>(30 + foreground_));  // the page's first colour
        show();
    }

  private:
    Workspace& ws_;
    const std::string text_;
    const uint16_t foreground_;
    ScreenOwnerScope scope_;
};

}  // namespace

int page_help_file(Workspace& ws, const char* name) {
    Terminal& t = ws.term;
    std::unique_ptr<seam::TextStream> file = ws.files.open_read(name);
    if (!file) return 0;
    // The stream gives -1 at the end of the file, at a 1Ah and after a read
    // error alike: a help file that cannot be read to its end is shown up to
    // where reading stopped, and the prompt and the repaint follow as usual.
    std::string text;
    for (int c = file->get(); c >= 0; c = file->get()) text += static_cast<char>(c);
    file->close();
    HelpPage page(ws, std::move(text));
    t.clear_screen();  // the caller's ANSI terminal homes the cursor on ESC [ 2 J
    page.show();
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

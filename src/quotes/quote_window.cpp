// The quote window: a modal view over the quote buffer on rows 2 to the
// last, with its own keys, in which the caller marks lines and Ctrl-Q
// copies the marked ones into the message below the current line, in quote
// order.
//
// Row 1 keeps the editor's indicator and carries the window's notices.
// A marked line shows in yellow with MARK_CHAR over its first column; the
// text in the buffer is never changed. The view starts afresh at every
// opening and the marks never outlive one visit.
#include "quotes/quote_window.hpp"

#include "editor/blocks.hpp"
#include "editor/editor.hpp"
#include "editor/keys.hpp"
#include "files/help.hpp"
#include "quotes/quote_prefix.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr int16_t COLOUR_YELLOW = 33;
constexpr int16_t COLOUR_CYAN = 36;
constexpr uint16_t FOREGROUND_CYAN = 6;

constexpr LocalKey QUOTE_KEYS[] = {
    {SCAN_UP, "Up", CTRL_E, nullptr},
    {SCAN_PAGE_UP, "PgUp", CTRL_R, nullptr},
    {SCAN_DOWN, "Down", CTRL_X, nullptr},
    {SCAN_PAGE_DOWN, "PgDn", CTRL_C, nullptr},
};

// Any other extended key gives 0, which rings the bell in the window.
constexpr LocalKeyMap QUOTE_MAP{QUOTE_KEYS, 0};

int16_t row_of(const QuoteView& v, int16_t index) {
    return static_cast<int16_t>(index - v.quote_top + 2);
}

void put_cursor_on_quote(Workspace& ws, const QuoteView& v) {
    ws.term.goto_xy(1, row_of(v, v.quote_cursor));
}

// quote_bottom follows quote_top: a window's worth, or up to the last line.
void apply_quote_window_rule(const Workspace& ws, Quotes& q) {
    QuoteView& v = q.view;
    v.quote_bottom = static_cast<int16_t>(v.quote_top + ws.window_span());
    if (v.quote_bottom > q.buffer.quote_count - 1) {
        v.quote_bottom = static_cast<int16_t>(q.buffer.quote_count - 1);
    }
}

// Keeps the cursor's offset from the top across a page move.
void move_page(Workspace& ws, Quotes& q, int16_t new_top) {
    QuoteView& v = q.view;
    const int16_t offset = static_cast<int16_t>(v.quote_cursor - v.quote_top);
    v.quote_top = new_top;
    apply_quote_window_rule(ws, q);
    v.quote_cursor = static_cast<int16_t>(v.quote_top + offset);
    if (v.quote_cursor > v.quote_bottom) v.quote_cursor = v.quote_bottom;
    draw_quotes(ws, q);
}

// The quote window over the editing screen, drawn again whole when the
// terminal has lost it or changed its height. The editing screen under it
// follows the height too, for the redraw when the window closes.
class QuoteScreen : public ScreenOwner {
  public:
    QuoteScreen(Workspace& ws, Quotes& q) : ws_(ws), q_(q), scope_(ws.term, *this) {}
    void follow_height() override {
        scope_.follow_covered();
        // The view keeps its cursor.
        QuoteView& v = q_.view;
        apply_quote_window_rule(ws_, q_);
        if (q_.buffer.quote_count > 0 && v.quote_cursor > v.quote_bottom) {
            v.quote_top = static_cast<int16_t>(v.quote_cursor - ws_.window_span());
            apply_quote_window_rule(ws_, q_);
        }
    }
    void repaint() override {
        follow_height();
        ws_.term.clear_for_repaint();
        show_status_line(ws_);
        draw_quotes(ws_, q_);
    }

  private:
    Workspace& ws_;
    Quotes& q_;
    ScreenOwnerScope scope_;
};

}  // namespace

namespace {

int16_t is_marked(const MarkList& marks, int16_t index) {
    for (int16_t i = 0; i < marks.marked_count; ++i) {
        if (marks.entries[i] == index) return 1;
    }
    return 0;
}

}  // namespace

void draw_quotes(Workspace& ws, Quotes& q) {
    Terminal& t = ws.term;
    const QuoteView& v = q.view;
    int16_t i = 0;
    for (; i <= ws.window_span(); ++i) {
        const int16_t k = static_cast<int16_t>(v.quote_top + i);
        if (k > v.quote_bottom) break;
        const int16_t row = static_cast<int16_t>(i + 2);
        const bool marked = is_marked(q.marks, k) != 0;
        if (marked) t.set_attribute(COLOUR_YELLOW);
        t.goto_xy(1, row);
        t.put_text(q.buffer.lines[k]);
        t.erase_to_end();
        if (marked) {
            t.goto_xy(1, row);
            t.put_char(MARK_CHAR);
        }
        if (t.state.foreground != FOREGROUND_CYAN) t.set_attribute(COLOUR_CYAN);
    }
    for (; i <= ws.window_span(); ++i) {
        t.goto_xy(1, static_cast<int16_t>(i + 2));
        t.erase_to_end();
    }
    put_cursor_on_quote(ws, v);
}

namespace {

void quote_up(Workspace& ws, Quotes& q) {
    QuoteView& v = q.view;
    if (v.quote_cursor == 0) return;
    --v.quote_cursor;
    if (v.quote_cursor < v.quote_top) {
        --v.quote_top;
        apply_quote_window_rule(ws, q);
        draw_quotes(ws, q);
    } else {
        put_cursor_on_quote(ws, v);
    }
}

void quote_down(Workspace& ws, Quotes& q) {
    QuoteView& v = q.view;
    if (v.quote_cursor >= q.buffer.quote_count - 1) return;
    ++v.quote_cursor;
    if (v.quote_cursor > v.quote_bottom) {
        ++v.quote_top;
        apply_quote_window_rule(ws, q);
        // One line feed at the bottom row scrolls the whole screen, row 1
        // included; the new line comes in plain, without its mark. Where the
        // caller's terminal may have rows below it, the window is drawn again.
        Terminal& t = ws.term;
        if (!t.last_row_scrolls()) {
            draw_quotes(ws, q);
            return;
        }
        t.goto_xy(1, ws.window_span() + 2);
        t.put_char('\n');
        t.put_text(q.buffer.lines[v.quote_bottom]);
        t.erase_to_end();
        show_status_line(ws);
    }
    put_cursor_on_quote(ws, v);
}

void quote_page_up(Workspace& ws, Quotes& q) {
    const QuoteView& v = q.view;
    if (v.quote_top == 0) return;
    int16_t top = static_cast<int16_t>(v.quote_top - ws.window_span());
    if (top < 0) top = 0;
    move_page(ws, q, top);
}

void quote_page_down(Workspace& ws, Quotes& q) {
    const QuoteView& v = q.view;
    if (v.quote_bottom >= q.buffer.quote_count - 1) return;
    move_page(ws, q, v.quote_bottom);  // the last line shown becomes the first
}

void mark_quote(Workspace& ws, Quotes& q) {
    const QuoteView& v = q.view;
    MarkList& marks = q.marks;
    // An empty window has no line to mark: slot 0 would be inserted as a
    // phantom empty line.
    if (q.buffer.quote_count == 0) return;
    if (is_marked(marks, v.quote_cursor)) {
        show_notice(ws, "That Quote is already marked for retrieval.  Press a key ...");
        return;
    }
    if (marks.marked_count >= MAX_MARKED) {
        show_notice(ws, "Too many Marked Quotes ... Come back for more.  Press a key ...");
        return;
    }
    marks.entries[marks.marked_count] = v.quote_cursor;
    Terminal& t = ws.term;
    const int16_t row = row_of(v, v.quote_cursor);
    t.goto_xy(1, row);
    t.set_attribute(COLOUR_YELLOW);
    t.put_text(q.buffer.lines[v.quote_cursor]);
    t.goto_xy(1, row);
    t.put_char(MARK_CHAR);
    t.set_attribute(COLOUR_CYAN);
    t.goto_xy(1, row);
    ++marks.marked_count;
}

void unmark_quote(Workspace& ws, Quotes& q) {
    const QuoteView& v = q.view;
    MarkList& marks = q.marks;
    int16_t p = 0;
    while (p < marks.marked_count && marks.entries[p] != v.quote_cursor) ++p;
    if (p == marks.marked_count) {
        show_notice(ws, "The current Quote is not marked.  Press a key ...");
        return;
    }
    Terminal& t = ws.term;
    const int16_t row = row_of(v, v.quote_cursor);
    t.goto_xy(1, row);
    t.put_text(q.buffer.lines[v.quote_cursor]);
    t.erase_to_end();
    for (int16_t i = p; i + 1 < marks.marked_count; ++i) marks.entries[i] = marks.entries[i + 1];
    --marks.marked_count;
    t.goto_xy(1, row);
}

void sort_marks(MarkList& marks) {
    for (int16_t b = 0; b + 1 < marks.marked_count; ++b) {
        for (int16_t i = static_cast<int16_t>(b + 1); i < marks.marked_count; ++i) {
            if (marks.entries[b] > marks.entries[i]) {
                const int16_t held = marks.entries[b];
                marks.entries[b] = marks.entries[i];
                marks.entries[i] = held;
            }
        }
    }
}

// one_error: the lines that do not fit are told of in one error, with how
// many went in, instead of one error for each; after the line store refuses
// one for want of memory the rest are not offered. Each line that goes in is
// told to the block's marks.
void insert_marked_quotes(Workspace& ws, Quotes& q, bool one_error, BlockFollow& follow) {
    MarkList& marks = q.marks;
    sort_marks(marks);
    // Each line goes below the one inserted before it. Counting only the
    // lines that went in keeps the position within the message when one is
    // refused (a full message, no memory), and the rest stay in order.
    int16_t inserted = 0;
    int16_t offered = 0;
    bool full = false;
    bool stopped = false;
    auto put = [&](const char* text) {
        ++offered;
        if (stopped) return;
        if (one_error && ws.line_count() == MAX_LINES) {
            full = stopped = true;
            return;
        }
        const int16_t after = static_cast<int16_t>(ws.editor.current_line + inserted);
        if (insert_line(ws, text, after) != 0) {
            ++inserted;
            follow.lines_inserted(static_cast<int16_t>(after + 1), 1);
        } else {
            stopped = one_error;
        }
    };
    if (q.prefix.empty()) {
        for (int16_t i = 0; i < marks.marked_count; ++i) put(q.buffer.lines[marks.entries[i]]);
    } else {
        for (const PlainLine& line : prefixed_quotes(q)) put(line.text.c_str());
    }
    apply_window_rule(ws);
    marks.marked_count = 0;
    if (full) {
        show_error(ws, "Message too large : %d of %d quoted lines went in.  Press a key ...",
                   inserted, offered);
    }
}

int show_quote_help(Workspace& ws, Quotes& q) {
    if (page_help_file(ws, QUOTE_HELP_FILE) == 0) return 0;
    draw_quotes(ws, q);
    return 1;
}

void run_help(Workspace& ws, Quotes& q) {
    if (show_quote_help(ws, q) == 0) show_error(ws, "%s", QUOTE_HELP_MISSING);
}

}  // namespace

struct QuoteRun {
    Workspace& ws;
    Quotes& q;
    bool extended_keys;
};

namespace {

template <void (*Command)(Workspace&, Quotes&)>
bool run(QuoteRun& r) {
    Command(r.ws, r.q);
    return true;
}

bool help(QuoteRun& r) {
    run_help(r.ws, r.q);
    return true;
}

bool help_after_k(QuoteRun& r) {
    const auto second = static_cast<uint8_t>(r.ws.term.get_key() & 0xFF);
    if (second == '?' || second == '/') run_help(r.ws, r.q);
    return true;  // any other second key is dropped without a sound
}

bool leave(QuoteRun& r) {
    BlockFollow follow(r.ws);
    insert_marked_quotes(r.ws, r.q, r.extended_keys, follow);
    redraw_window(r.ws);
    show_status_line(r.ws);
    follow.done();
    return false;
}

constexpr QuoteKey QUOTE_WINDOW_KEYS[] = {
    {CTRL_C, "Ctrl-C: page down", run<quote_page_down>},
    {CTRL_E, "Ctrl-E: line up", run<quote_up>},
    {CTRL_K, "Ctrl-K ?, Ctrl-K /: help", help_after_k},
    {CTRL_M, "Ctrl-M, Enter: mark the line", run<mark_quote>},
    {CTRL_Q, "Ctrl-Q: leave, the marked lines inserted", leave},
    {CTRL_R, "Ctrl-R: page up", run<quote_page_up>},
    {CTRL_U, "Ctrl-U: unmark the line", run<unmark_quote>},
    {CTRL_X, "Ctrl-X: line down", run<quote_down>},
    {'?', "?: help", help},
};

}  // namespace

const LocalKeyMap& quote_keys() {
    return QUOTE_MAP;
}

std::span<const QuoteKey> quote_window_keys() {
    return QUOTE_WINDOW_KEYS;
}

void quote_window(Workspace& ws, Quotes& q, bool extended_keys) {
    Terminal& t = ws.term;
    if (q.buffer.not_a_reply != 0) {
        show_notice(ws, "This is Not a Reply ... No Quotes to Retrieve.  Press a key ...");
        return;
    }
    show_notice(ws, "Press CTRL-K ? for Help. Press a key ...");
    q.view = QuoteView{};
    q.marks.marked_count = 0;
    apply_quote_window_rule(ws, q);
    draw_quotes(ws, q);
    QuoteScreen screen(ws, q);
    QuoteRun run{ws, q, extended_keys};
    for (bool open = true; open;) {
        const KeyCode key = read_key(ws, QUOTE_MAP);
        const QuoteKey* row = nullptr;
        for (const QuoteKey& k : QUOTE_WINDOW_KEYS) {
            if (k.key == key) row = &k;
        }
        if (row != nullptr) {
            open = row->action(run);
        } else {
            t.put_char(7);
        }
    }
}

}  // namespace vorlan

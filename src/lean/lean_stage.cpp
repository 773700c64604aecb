// The stage: the editor's bytes, step by step from the parser, change the
// desired picture only where the picture can follow them; at a key wait,
// or before bytes that must go out as they came, the painter brings the
// terminal's picture to the desired one.
//
// Which steps the desired picture follows, and why:
// - A line feed away from column 1 may also return the carriage on some
//   terminals (newline mode); one that a carriage return follows does not
//   matter, so it is held until the next step shows which it is.
// - Writing into the last column, the form feed, other control bytes and
//   sequences, and a position off the screen are sent as they came, after
//   the terminal is brought up to date; what they may have changed is
//   forgotten in both pictures until a position and a clear or a repaint
//   make it known again. After a step that may last (a mode, a character
//   set), nothing is modelled any more and every byte passes as it comes.
// - Insert and delete line, reverse index and scrolling margins, on a
//   terminal known to have them, are sent as they came and followed in
//   both pictures; inside margins the moves up and down that terminals stop
//   at a margin or not are sent as they came, and the row is forgotten.
//   Other terminals may or may not take margins, so margins short of the
//   whole screen end the savings there for good (those of the whole screen
//   are the same either way), and the line moves are unmodelled.
// - A line feed at the last row, where the terminal may have rows below
//   it, may scroll the screen or go on below it: sent as it came, and
//   the screen forgotten.
// - Colours the terminal had before the program started are the start
//   pen, the same for both pictures; those that an unmodelled sequence set
//   are values nobody knows. The desired picture is painted before the
//   editor's pen leaves one, since the painter can no longer set it
//   afterwards.
// The stage knows the caller's screen size; the parser knows no screen, and
// the painter no bytes but its own.
#include "lean/lean_stage.hpp"

#include <algorithm>
#include <string>

#include "lean/painter.hpp"
#include "lean/parser.hpp"
#include "lean/picture.hpp"

namespace vorlan::lean {

namespace {

// The caller's screen, until the program draws for another height.
constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

// Insert (insert) or delete lines at the cursor, within full margins.
void move_lines(Picture& p, int n, bool insert) {
    if (insert) {
        p.scroll_down(p.row, p.rows(), n, p.pen);
    } else {
        p.scroll_up(p.row, p.rows(), n, p.pen);
    }
    // The column stays on some terminals, goes to the margin on others.
    if (p.column != 1) p.column = 0;
}

// A line feed at the cursor of picture p is known to scroll its rows from
// the top margin to the bottom one: the cursor is at the bottom margin, and
// that margin ends short of the last row, or the terminal has no rows below
// it (bottom_scrolls).
bool line_feed_scrolls(const Picture& p, bool bottom_scrolls) {
    return p.row == p.bottom() && (bottom_scrolls || p.bottom() < p.rows());
}

// What an unmodelled or uncertain byte does to a picture, the same for the
// terminal's and the desired one: the bytes were sent as they came.
// bottom_scrolls as for line_feed_scrolls().
void apply_as_sent(Picture& p, const Op& op, const Pen& fresh, bool bottom_scrolls) {
    switch (op.kind) {
        case Kind::print:
            if (p.cursor_known()) {
                p.write(p.column, p.row, op.byte, p.pen);
                if (p.column < p.columns()) {
                    ++p.column;
                } else {
                    if (p.row == p.bottom() || p.row == p.rows()) p.forget_content();
                    p.forget_cursor();
                }
            } else {
                // Anywhere on a row, and a wrap may take it to the next.
                p.forget_content();
                p.forget_cursor();
            }
            break;
        case Kind::carriage_return:
            p.column = 1;
            break;
        case Kind::line_feed:
            if (p.row == 0) {
                p.forget_content();
            } else if (p.row == p.bottom() && !line_feed_scrolls(p, bottom_scrolls)) {
                // It scrolled the screen, or went on to a row below it.
                p.forget_content();
                p.forget_cursor();
                return;
            } else if (p.row == p.bottom()) {
                p.scroll_up(p.top(), p.bottom(), 1, p.pen);
            } else if (p.row < p.rows()) {
                ++p.row;
            }
            if (p.column != 1) p.column = 0;
            break;
        case Kind::backspace:
            p.column = p.column > 1 ? p.column - 1 : 0;
            break;
        case Kind::position:
            p.forget_cursor();
            break;
        case Kind::up:
        case Kind::down:
            if (op.count == 0 || p.row == 0 || !p.full_margins()) {
                p.row = 0;
            } else if (op.kind == Kind::up) {
                p.row = std::max(1, p.row - op.count);
            } else {
                p.row = std::min(p.rows(), p.row + op.count);
            }
            break;
        case Kind::right:
            p.column =
                op.count == 0 || p.column == 0 ? 0 : std::min(p.columns(), p.column + op.count);
            break;
        case Kind::left:
            p.column = op.count == 0 || p.column == 0 ? 0 : std::max(1, p.column - op.count);
            break;
        case Kind::erase_line:
            if (p.cursor_known()) {
                p.erase(p.column, p.row, p.pen);
            } else if (p.row != 0) {
                p.forget_row(p.row);
            } else {
                p.forget_content();
            }
            break;
        case Kind::erase_screen:
            p.erase_all(p.pen);
            if (p.column != 1 || p.row != 1) p.forget_cursor();
            break;
        case Kind::unknown_attributes:
            p.pen = fresh;
            break;
        case Kind::insert_lines:
        case Kind::delete_lines:
            move_lines(p, op.count, op.kind == Kind::insert_lines);
            break;
        case Kind::reverse_index:
            if (p.row > 1) {
                --p.row;
            } else {
                p.scroll_down(1, p.rows(), 1, p.pen);
            }
            break;
        case Kind::margins:
            p.set_margins(op.top == 0 ? 1 : op.top, op.bottom == 0 ? p.rows() : op.bottom);
            p.forget_cursor();  // home on most terminals, but not known on all
            break;
        case Kind::form_feed:
            p.forget_content();
            p.forget_cursor();
            break;
        case Kind::other:
        case Kind::lasting:
            p.forget_content();
            p.forget_cursor();
            p.pen = fresh;
            break;
        case Kind::bell:
        case Kind::inert:
        case Kind::attributes:
            break;
    }
}

}  // namespace

struct LeanStage::Model {
    Picture known{COLUMNS, ROWS};    // what the caller's terminal shows
    Picture desired{COLUMNS, ROWS};  // what it would show with the editor's bytes as written
    Scrolls scrolls;                 // line feeds at the bottom margin in desired, not yet sent
    Vocabulary vocabulary;
    Trials trials;
    bool held_line_feed = false;  // a line feed away from column 1, CR may follow
    bool transparent = false;     // after a lasting change: nothing is modelled any more
    Unknowns unknowns;
    Parser parser;
    std::string* out = nullptr;

    Model() {
        known.pen = Pen::start();
        desired.pen = Pen::start();
    }

    // Paints desired onto the terminal; with place_cursor the cursor too.
    void update(bool place_cursor) {
        paint(known, desired, scrolls, vocabulary, place_cursor, *out, trials);
        desired.clear_changes();
        scrolls = Scrolls{};
    }

    // The terminal is made to show the desired picture, with the cursor and
    // the pen in force, so that bytes can be sent as they came.
    void bring_up_to_date() {
        if (desired.cursor_known()) update(true);
        paint_pen(known, desired.pen, *out);
    }

    // A pen nobody knows; when they have all been handed out, no cell may
    // keep one any more and they start again.
    Pen fresh_pen() {
        if (unknowns.exhausted()) {
            known.forget_content();
            desired.forget_content();
            unknowns.restart();
        }
        return unknowns.fresh_pen();
    }

    // Sent as it came, and followed in both pictures as kind does.
    void send_as(const Op& op, Kind kind) {
        bring_up_to_date();
        *out += op.bytes;
        const bool unknown_pen =
            kind == Kind::other || kind == Kind::unknown_attributes || kind == Kind::lasting;
        const Pen fresh = unknown_pen ? fresh_pen() : Pen{};
        Op as = op;
        as.kind = kind;
        apply_as_sent(known, as, fresh, vocabulary.bottom_scrolls);
        apply_as_sent(desired, as, fresh, vocabulary.bottom_scrolls);
    }

    void send_as_is(const Op& op) { send_as(op, op.kind); }

    // A line feed now may scroll the screen or go below it: it is sent as it
    // comes, and what it did is forgotten.
    bool at_unsure_bottom() const {
        return desired.row == desired.bottom() &&
               !line_feed_scrolls(desired, vocabulary.bottom_scrolls);
    }

    void line_feed_in_desired() {
        Picture& d = desired;
        if (d.row == d.bottom()) {
            d.scroll_up(d.top(), d.bottom(), 1, d.pen);
            scrolls.add(d.pen, d.rows());
        } else if (d.row < d.rows()) {
            ++d.row;
        }
    }

    // The program draws for another height from here on: what the terminal
    // shows is not known any more (its size changed under it), so bytes go
    // as they come until a clear or a repaint makes the screen known again.
    // Margins set may or may not survive a change of size.
    void resize(int rows) {
        if (held_line_feed) send_held_line_feed();
        if (!known.full_margins()) transparent = true;
        for (Picture* p : {&known, &desired}) {
            Picture fresh{p->columns(), rows};
            fresh.pen = p->pen;
            *p = std::move(fresh);
        }
        scrolls = Scrolls{};
    }

    // No carriage return came after the line feed held back.
    void send_held_line_feed() {
        held_line_feed = false;
        Op lf;
        lf.kind = Kind::line_feed;
        lf.bytes = "\n";
        send_as_is(lf);
    }

    // Insert and delete line, reverse index and margins: followed where the
    // terminal is known to have them, from a known cursor inside full
    // margins; otherwise sent as unmodelled.
    void handle_lines(const Op& op) {
        const Picture& d = desired;
        if (op.kind == Kind::margins) {
            // Margins of the whole screen are the same on every terminal,
            // whether it has margins or not; only the cursor may have gone
            // home.
            const int top = op.top == 0 ? 1 : op.top;
            const int bottom = op.bottom == 0 ? d.rows() : op.bottom;
            const bool whole = top == 1 && bottom == d.rows();
            if (whole || (vocabulary.line_sequences && top < bottom && bottom <= d.rows())) {
                send_as_is(op);
            } else {
                send_as(op, Kind::lasting);
                transparent = true;
            }
            return;
        }
        if (!vocabulary.line_sequences || d.row == 0 || !d.full_margins()) {
            send_as(op, Kind::other);
            return;
        }
        send_as_is(op);
    }

    void handle(const Op& op) {
        if (held_line_feed) {
            if (op.kind == Kind::carriage_return && !at_unsure_bottom()) {
                held_line_feed = false;
                line_feed_in_desired();
                desired.column = 1;
                return;
            }
            send_held_line_feed();
        }
        Picture& d = desired;
        const bool placed = d.cursor_known();
        switch (op.kind) {
            case Kind::bell:
            case Kind::inert:
                *out += op.bytes;
                return;
            case Kind::print:
                if (!placed || d.column == d.columns()) break;
                d.write(d.column, d.row, op.byte, d.pen);
                ++d.column;
                return;
            case Kind::carriage_return:
                if (!placed) break;
                d.column = 1;
                return;
            case Kind::line_feed:
                if (!placed || at_unsure_bottom()) break;
                if (d.column == 1) {
                    line_feed_in_desired();
                } else {
                    held_line_feed = true;
                }
                return;
            case Kind::backspace:
                if (!placed || d.column == 1) break;
                --d.column;
                return;
            case Kind::up:
            case Kind::down:
                // Inside margins some terminals stop at them and some not.
                if (!placed || op.count == 0 || !d.full_margins()) break;
                if (op.kind == Kind::up) d.row = std::max(1, d.row - op.count);
                if (op.kind == Kind::down) d.row = std::min(d.rows(), d.row + op.count);
                return;
            case Kind::right:
            case Kind::left:
                if (!placed || op.count == 0) break;
                if (op.kind == Kind::right) d.column = std::min(d.columns(), d.column + op.count);
                if (op.kind == Kind::left) d.column = std::max(1, d.column - op.count);
                return;
            case Kind::position:
                if (op.row < 1 || op.row > d.rows() || op.column < 1 || op.column > d.columns())
                    break;
                d.row = op.row;
                d.column = op.column;
                return;
            case Kind::erase_line:
                if (!placed) break;
                d.erase(d.column, d.row, d.pen);
                return;
            case Kind::erase_screen:
                if (!placed || d.column != 1 || d.row != 1) break;
                d.erase_all(d.pen);
                return;
            case Kind::attributes: {
                Pen next = d.pen;
                for (size_t i = 0; i < op.code_count; ++i) next = with_code(next, op.codes[i]);
                // Cells still to paint may need the unknown value.
                if (placed && leaves_unknown(d.pen, next)) update(false);
                d.pen = next;
                return;
            }
            case Kind::insert_lines:
            case Kind::delete_lines:
            case Kind::reverse_index:
            case Kind::margins:
                handle_lines(op);
                return;
            case Kind::lasting:
                // The picture cannot follow the terminal any more: from here
                // on every byte passes as it comes.
                send_as_is(op);
                transparent = true;
                return;
            case Kind::form_feed:
            case Kind::unknown_attributes:
            case Kind::other:
                break;
        }
        send_as_is(op);
    }

    // The program ends: the terminal is left with the pen the editor's
    // bytes left, for the host's next text.
    void finish() {
        flush();
        if (!transparent) paint_pen(known, desired.pen, *out);
    }

    void flush() {
        // Half a sequence at a key wait: some terminals take what came so
        // far as it stands.
        if (const Op* op = parser.cut()) handle(*op);
        if (transparent) return;
        if (held_line_feed) send_held_line_feed();
        if (desired.cursor_known()) update(true);
    }

    void feed(std::string_view bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            if (transparent) {
                out->append(bytes.substr(at));
                return;
            }
            if (parser.between_sequences() && !held_line_feed) write_text(bytes, at);
            const Op* op = parser.next(bytes, at);
            if (op == nullptr) return;
            handle(*op);
        }
    }

    // Text from bytes[at] on, as handle() writes it, as far as it can go
    // on the row, without a step from the parser for each character.
    void write_text(std::string_view bytes, size_t& at) {
        Picture& d = desired;
        if (!d.cursor_known()) return;
        for (; at < bytes.size() && d.column < d.columns(); ++at) {
            const auto byte = static_cast<uint8_t>(bytes[at]);
            if (byte < 0x20 || byte == 0x7F) return;
            d.write(d.column, d.row, byte, d.pen);
            ++d.column;
        }
    }
};

LeanStage::LeanStage(bool terminal_named) : model_(std::make_unique<Model>()) {
    model_->vocabulary.line_sequences = terminal_named;
}

LeanStage::~LeanStage() = default;

void LeanStage::terminal_named() {
    model_->vocabulary.line_sequences = true;
}

void LeanStage::send(std::string_view bytes, std::string& out) {
    model_->out = &out;
    take_new_height();
    model_->feed(bytes);
    model_->out = nullptr;
}

void LeanStage::flush(std::string& out) {
    model_->out = &out;
    take_new_height();
    model_->flush();
    model_->out = nullptr;
}

void LeanStage::finish(std::string& out) {
    model_->out = &out;
    take_new_height();
    model_->finish();
    model_->out = nullptr;
}

void LeanStage::last_row_scrolls(bool scrolls) {
    model_->vocabulary.bottom_scrolls = scrolls;
}

void LeanStage::screen_rows(int rows) {
    new_rows_ = rows == model_->known.rows() ? 0 : rows;
}

void LeanStage::take_new_height() {
    if (new_rows_ == 0) return;
    model_->resize(new_rows_);
    new_rows_ = 0;
}

void LeanStage::receive(std::string_view bytes, std::string& keys, std::string& answer) {
    (void)answer;
    keys.append(bytes.data(), bytes.size());
}

}  // namespace vorlan::lean

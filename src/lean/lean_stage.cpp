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
// - Colours the terminal had before the program started, or that an
//   unmodelled sequence set, are values nobody knows. The desired picture
//   is painted before the editor's pen leaves one, since the painter can no
//   longer set it afterwards.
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

// What an unmodelled or uncertain byte does to a picture, the same for the
// terminal's and the desired one: the bytes were sent as they came.
void apply_as_sent(Picture& p, const Op& op, const Pen& fresh) {
    switch (op.kind) {
        case Kind::print:
            if (p.cursor_known()) {
                p.write(p.column, p.row, static_cast<uint8_t>(op.a), p.pen);
                if (p.column < p.columns()) {
                    ++p.column;
                } else {
                    if (p.row == p.rows()) p.forget_content();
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
            } else if (p.row < p.rows()) {
                ++p.row;
            } else {
                p.scroll(p.pen);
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
            p.row = op.a == 0 || p.row == 0 ? 0 : std::max(1, p.row - op.a);
            break;
        case Kind::down:
            p.row = op.a == 0 || p.row == 0 ? 0 : std::min(p.rows(), p.row + op.a);
            break;
        case Kind::right:
            p.column = op.a == 0 || p.column == 0 ? 0 : std::min(p.columns(), p.column + op.a);
            break;
        case Kind::left:
            p.column = op.a == 0 || p.column == 0 ? 0 : std::max(1, p.column - op.a);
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
        case Kind::attributes:
            break;
    }
}

}  // namespace

struct LeanStage::Model {
    Picture known{COLUMNS, ROWS};    // what the caller's terminal shows
    Picture desired{COLUMNS, ROWS};  // what it would show with the editor's bytes as written
    Scrolls scrolls;                 // line feeds at the bottom row in desired, not yet sent
    bool held_line_feed = false;     // a line feed away from column 1, CR may follow
    bool transparent = false;        // after a lasting change: nothing is modelled any more
    Unknowns unknowns;
    Parser parser;
    std::string* out = nullptr;

    Model() {
        const Pen start = unknowns.fresh_pen();  // whatever the terminal had before
        known.pen = start;
        desired.pen = start;
    }

    // Paints desired onto the terminal; with place_cursor the cursor too.
    void update(bool place_cursor) {
        paint(known, desired, scrolls, place_cursor, *out);
        desired.clear_changes();
        scrolls = Scrolls{};
    }

    // The terminal is made to show the desired picture, with the cursor and
    // the pen in force, so that bytes can be sent as they came.
    void bring_up_to_date() {
        if (desired.cursor_known()) update(true);
        paint_pen(known, desired.pen, *out);
    }

    void send_as_is(const Op& op) {
        bring_up_to_date();
        *out += op.bytes;
        const bool unknown_pen = op.kind == Kind::other || op.kind == Kind::unknown_attributes ||
                                 op.kind == Kind::lasting;
        const Pen fresh = unknown_pen ? unknowns.fresh_pen() : Pen{};
        apply_as_sent(known, op, fresh);
        apply_as_sent(desired, op, fresh);
    }

    void line_feed_in_desired() {
        if (desired.row < desired.rows()) {
            ++desired.row;
            return;
        }
        desired.scroll(desired.pen);
        scrolls.add(desired.pen, desired.rows());
    }

    // The program draws for another height from here on: what the terminal
    // shows is not known any more (its size changed under it), so bytes go
    // as they come until a clear or a repaint makes the screen known again.
    void resize(int rows) {
        if (held_line_feed) send_held_line_feed();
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

    void handle(const Op& op) {
        if (held_line_feed) {
            if (op.kind == Kind::carriage_return) {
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
                *out += op.bytes;
                return;
            case Kind::print:
                if (!placed || d.column == d.columns()) break;
                d.write(d.column, d.row, static_cast<uint8_t>(op.a), d.pen);
                ++d.column;
                return;
            case Kind::carriage_return:
                if (!placed) break;
                d.column = 1;
                return;
            case Kind::line_feed:
                if (!placed) break;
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
            case Kind::right:
            case Kind::left:
                if (!placed || op.a == 0) break;
                if (op.kind == Kind::up) d.row = std::max(1, d.row - op.a);
                if (op.kind == Kind::down) d.row = std::min(d.rows(), d.row + op.a);
                if (op.kind == Kind::right) d.column = std::min(d.columns(), d.column + op.a);
                if (op.kind == Kind::left) d.column = std::max(1, d.column - op.a);
                return;
            case Kind::position:
                if (op.a < 1 || op.a > d.rows() || op.b < 1 || op.b > d.columns()) break;
                d.row = op.a;
                d.column = op.b;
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

    void flush() {
        // Half a sequence at a key wait: some terminals take what came so
        // far as it stands.
        if (const std::optional<Op> op = parser.cut()) handle(*op);
        if (transparent) return;
        if (held_line_feed) send_held_line_feed();
        if (desired.cursor_known()) update(true);
    }

    void feed(uint8_t byte) {
        if (transparent) {
            *out += static_cast<char>(byte);
            return;
        }
        const std::optional<Op> op = parser.feed(byte);
        if (!op) return;
        handle(*op);
        if (parser.feed_again()) feed(byte);
    }
};

LeanStage::LeanStage() : model_(std::make_unique<Model>()) {}

LeanStage::~LeanStage() = default;

void LeanStage::send(std::string_view bytes, std::string& out) {
    model_->out = &out;
    take_new_height();
    for (const char c : bytes) model_->feed(static_cast<uint8_t>(c));
    model_->out = nullptr;
}

void LeanStage::flush(std::string& out) {
    model_->out = &out;
    take_new_height();
    model_->flush();
    model_->out = nullptr;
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

// The parser's states and its table of what each byte and sequence is.
// Which steps the screen model follows, and how, is the stage's business.
#include "lean/parser.hpp"

#include <algorithm>

#include "lean/picture.hpp"

namespace vorlan::lean {

namespace {

constexpr char ESC = '\x1b';

Kind control_kind(uint8_t byte) {
    switch (byte) {
        case '\r':
            return Kind::carriage_return;
        case '\n':
            return Kind::line_feed;
        case '\b':
            return Kind::backspace;
        case '\a':
            return Kind::bell;
        case '\f':
            return Kind::form_feed;
        case 0x0E:  // shift out and in: another character set
        case 0x0F:
            return Kind::lasting;
        default:  // tabs, NUL, DEL...
            return Kind::other;
    }
}

// Modes (insert, origin, wrap, newline...), margins, window changes and
// whatever carries a private marker or an intermediate may change how
// later bytes act; the rest moves, erases, reports or edits and is over.
bool lasting_control(std::string_view body, char final_byte) {
    if (body == "?25" && (final_byte == 'h' || final_byte == 'l'))
        return false;  // the cursor shown
    for (const char ch : body) {
        if (ch < '0' || ch > ';') return true;
    }
    return std::string_view("@ABCDEFGHIJKLMPSTXZ`abcdefgimnqsu").find(final_byte) ==
           std::string_view::npos;
}

}  // namespace

// A complete escape sequence, or one broken off: in the latter case
// terminals go different ways from here, and some may keep a mode.
const Op* Parser::whole_sequence(Kind kind) {
    op_.kind = kind;
    op_.bytes = std::string_view(sequence_, sequence_length_);
    op_.row = op_.column = op_.count = op_.top = op_.bottom = 0;
    state_ = State::ground;
    return &op_;
}

const Op* Parser::cut() {
    if (state_ == State::ground) return nullptr;
    return whole_sequence(Kind::lasting);
}

// ESC [ parameters final, complete in sequence_, its parameters taken.
const Op* Parser::control_sequence() {
    Op& op = op_;
    whole_sequence(Kind::other);
    const char final_byte = sequence_[sequence_length_ - 1];
    const std::string_view body(sequence_ + 2, sequence_length_ - 3);
    int* const params = params_;
    params[param_count_++] = current_param_;
    const size_t count = param_count_;
    const bool usable = all_numbers_;
    const auto param = [&](size_t i, int fallback) {
        return i < count && params[i] >= 0 ? params[i] : fallback;
    };
    if (usable) {
        switch (final_byte) {
            case 'H':
                if (count > 2) break;
                op.kind = Kind::position;
                op.row = param(0, 1);
                op.column = param(1, 1);
                if ((count > 0 && params[0] == 0) || (count > 1 && params[1] == 0)) op.row = 0;
                break;
            case 'A':
            case 'B':
            case 'C':
            case 'D':
                if (count > 1) break;
                op.kind = final_byte == 'A'   ? Kind::up
                          : final_byte == 'B' ? Kind::down
                          : final_byte == 'C' ? Kind::right
                                              : Kind::left;
                op.count = param(0, 1);
                break;
            case 'K':
                if (count == 1 && param(0, 0) == 0) op.kind = Kind::erase_line;
                break;
            case 'L':
            case 'M':
                if (count > 1) break;
                op.kind = final_byte == 'L' ? Kind::insert_lines : Kind::delete_lines;
                op.count = std::max(1, param(0, 1));
                break;
            case 'r':
                if (count > 2) break;
                op.kind = Kind::margins;
                op.top = param(0, 0);
                op.bottom = param(1, 0);
                break;
            case 'J':
                if (count == 1 && params[0] == 2) op.kind = Kind::erase_screen;
                break;
            case 'm':
                op.kind = Kind::attributes;
                for (size_t i = 0; i < count; ++i) {
                    const int code = param(i, 0);
                    if (!models_code(code)) op.kind = Kind::unknown_attributes;
                    op.codes[i] = code;
                }
                op.code_count = count;
                break;
            default:
                break;
        }
    }
    // The cursor keys' mode changes what the keyboard sends, nothing shown.
    if (body == "?1" && (final_byte == 'h' || final_byte == 'l')) op.kind = Kind::inert;
    if (op.kind == Kind::other && lasting_control(body, final_byte)) op.kind = Kind::lasting;
    return &op;
}

const Op* Parser::next(std::string_view bytes, size_t& at) {
    const size_t end = bytes.size();
    while (at < end) {
        auto byte = static_cast<uint8_t>(bytes[at]);
        if (state_ == State::ground) {
            ++at;
            if (byte >= 0x20 && byte != 0x7F) return single(Kind::print, byte);
            if (byte != ESC) return single(control_kind(byte), byte);
            sequence_[0] = ESC;
            sequence_length_ = 1;
            state_ = State::escape;
            continue;
        }
        if (state_ == State::csi) {
            while (byte >= '0' && byte <= ';' && sequence_length_ < LONGEST_SEQUENCE) {
                sequence_[sequence_length_++] = static_cast<char>(byte);
                parameter(byte);
                if (++at == end) return nullptr;
                byte = static_cast<uint8_t>(bytes[at]);
            }
        }
        // A new sequence breaks off the one begun, and begins the next step.
        if (byte == ESC) return whole_sequence(Kind::lasting);
        ++at;
        if (const Op* op = in_sequence(byte)) return op;
    }
    return nullptr;
}

const Op* Parser::in_sequence(uint8_t byte) {
    sequence_[sequence_length_++] = static_cast<char>(byte);
    if (byte < 0x20 || byte >= 0x7F || sequence_length_ > LONGEST_SEQUENCE) {
        return whole_sequence(Kind::lasting);  // terminals differ on what a control inside does
    }
    switch (state_) {
        case State::escape:
            if (byte == '[') {
                state_ = State::csi;
                param_count_ = 0;
                current_param_ = -1;
                all_numbers_ = true;
            } else if (byte <= 0x2F) {
                state_ = State::intermediate;
            } else {
                // Saving and restoring the cursor, a reset, index, keypad
                // modes, the start of a string: forgotten after; anything
                // else may last.
                if (byte == 'M') return whole_sequence(Kind::reverse_index);
                const bool passing =
                    std::string_view("78cDEHNOZ=>\\P]X^_").find(static_cast<char>(byte)) !=
                    std::string_view::npos;
                return whole_sequence(passing ? Kind::other : Kind::lasting);
            }
            return nullptr;
        case State::intermediate:
            // ESC ( 0 and the like: character sets, for good.
            if (byte > 0x2F) return whole_sequence(Kind::lasting);
            return nullptr;
        case State::csi:
            if (byte >= 0x40) return control_sequence();
            parameter(byte);
            return nullptr;
        case State::ground:
            break;
    }
    return nullptr;
}

}  // namespace vorlan::lean

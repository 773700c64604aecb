// The parser of the editor's bytes: each printable byte, control byte and
// escape sequence becomes one step that says what it asks of a terminal
// (write a character, move, erase, set the pen) with the bytes it came in.
//
// It knows the sequences, not the screen: it does not check that a position
// is on it, and it keeps no picture (of the pen it knows only which SGR
// codes the picture models). A step the screen model cannot follow is
// told apart by its kind: `other` for bytes and sequences whose effect is
// over once they are done, `lasting` for those that may change how a
// terminal takes later bytes (modes, character sets, a sequence broken off
// halfway, on which terminals go different ways). Insert and delete line,
// reverse index and the scrolling margins have kinds of their own: only
// the stage knows whether the caller's terminal has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorlan::lean {

inline constexpr size_t MOST_CODES = 16;  // the SGR codes a step holds

enum class Kind {
    print,
    carriage_return,
    line_feed,
    backspace,
    bell,
    inert,  // changes nothing a terminal shows: the cursor keys' mode
    form_feed,
    position,
    up,
    down,
    right,
    left,
    erase_line,    // ESC [ K: from the cursor to the end of the row
    erase_screen,  // ESC [ 2 J
    attributes,    // SGR with codes that the pen models only
    unknown_attributes,
    insert_lines,   // ESC [ n L
    delete_lines,   // ESC [ n M
    reverse_index,  // ESC M
    margins,        // ESC [ top ; bottom r
    other,
    lasting  // may change how the terminal takes later bytes: modes, margins, character sets
};

struct Op {
    Kind kind = Kind::other;
    std::string_view bytes;  // as they came; valid until the next step is taken
    uint8_t byte = 0;        // a step of one byte: that byte (print: the character)
    int row = 0;             // position: from 1, 0 when a parameter was 0
    int column = 0;          // position: from 1
    int count = 0;           // a move, lines inserted or deleted: how many (a move's may be 0)
    int top = 0;             // margins: the top row, 0 the default
    int bottom = 0;          // margins: the bottom row, 0 the default
    std::array<int, MOST_CODES> codes{};  // attributes: the SGR codes, an empty one as 0
    size_t code_count = 0;
};

class Parser {
  public:
    // Takes the editor's bytes from bytes[at] on until a step completes and
    // returns it, valid until the next call, with at past its last byte;
    // nullptr once every byte is taken (a sequence may be left begun). A
    // sequence that an ESC breaks off is a step that ends before the ESC,
    // which begins the next. (Text and the numbers of a sequence, most of
    // what comes, are taken in the loop here.)
    const Op* next(std::string_view bytes, size_t& at);

    // No sequence is begun: the next printable byte is text.
    bool between_sequences() const { return state_ == State::ground; }

    // The sequence begun so far, broken off (a key wait: some terminals
    // take what came so far as it stands); none when no sequence is begun.
    const Op* cut();

  private:
    enum class State { ground, escape, intermediate, csi };
    static constexpr size_t LONGEST_SEQUENCE = 64;

    const Op* single(Kind kind, uint8_t byte) {
        single_byte_ = static_cast<char>(byte);
        op_.kind = kind;
        op_.bytes = std::string_view(&single_byte_, 1);
        op_.byte = byte;
        return &op_;
    }
    // A parameter byte of a control sequence (0x20 to 0x3F), taken as it
    // comes.
    void parameter(uint8_t byte) {
        if (byte >= '0' && byte <= '9') {
            current_param_ = (current_param_ < 0 ? 0 : current_param_) * 10 + (byte - '0');
            if (current_param_ > 9999) current_param_ = 9999;
        } else if (byte == ';' && param_count_ + 1 < MOST_CODES) {
            params_[param_count_++] = current_param_;
            current_param_ = -1;
        } else {
            all_numbers_ = false;  // a private marker, an intermediate, too many
        }
    }
    // A byte of the escape sequence begun, other than an ESC and those the
    // loop of next() takes itself.
    const Op* in_sequence(uint8_t byte);
    const Op* whole_sequence(Kind kind);
    const Op* control_sequence();

    State state_ = State::ground;
    char sequence_[LONGEST_SEQUENCE + 1] = {};  // the escape sequence begun, ESC included
    size_t sequence_length_ = 0;
    char single_byte_ = 0;  // the byte of a one-byte step
    // The parameters of the control sequence begun: those complete, the
    // one being read (-1 empty, the default), and whether all are numbers.
    int params_[MOST_CODES] = {};
    size_t param_count_ = 0;
    int current_param_ = -1;
    bool all_numbers_ = true;
    Op op_;
};

}  // namespace vorlan::lean

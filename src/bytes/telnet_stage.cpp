// Telnet on the caller's line: commands out of the input, option answers,
// IAC doubling and CR NUL on the output.
#include "bytes/telnet_stage.hpp"

namespace vorlan::bytes {

namespace {

// Command bytes (RFC 854).
constexpr uint8_t IAC = 255;
constexpr uint8_t DONT = 254;
constexpr uint8_t DO = 253;
constexpr uint8_t WONT = 252;
constexpr uint8_t WILL = 251;
constexpr uint8_t SB = 250;
constexpr uint8_t SE = 240;

// Options.
constexpr uint8_t OPT_BINARY = 0;  // RFC 856
constexpr uint8_t OPT_ECHO = 1;    // RFC 857
constexpr uint8_t OPT_SGA = 3;     // suppress go-ahead, RFC 858
constexpr uint8_t OPT_NAWS = 31;   // the client's window size, RFC 1073

// What we do ourselves when asked (DO), and what we let the client do (WILL).
bool we_offer(uint8_t option) {
    return option == OPT_BINARY || option == OPT_ECHO || option == OPT_SGA;
}
bool we_accept(uint8_t option) {
    return option == OPT_BINARY || option == OPT_SGA || option == OPT_NAWS;
}

void put(std::string& out, uint8_t verb, uint8_t option) {
    out += static_cast<char>(IAC);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

}  // namespace

void TelnetStage::ask(uint8_t verb, uint8_t option, std::string& out) {
    Option& o = options_[option];
    if (verb == WILL) {
        if (o.ours || o.ours_asked) return;
        o.ours_asked = true;
    } else {
        if (o.theirs || o.theirs_asked) return;
        o.theirs_asked = true;
    }
    put(out, verb, option);
}

void TelnetStage::start(std::string& out) {
    // Character at a time without local echo: we echo, nobody sends go-ahead.
    ask(WILL, OPT_ECHO, out);
    ask(WILL, OPT_SGA, out);
    ask(DO, OPT_SGA, out);
    // Bytes 80h to FFh both ways.
    ask(WILL, OPT_BINARY, out);
    ask(DO, OPT_BINARY, out);
    // The client's window size, so that the screen follows its height.
    ask(DO, OPT_NAWS, out);
}

void TelnetStage::finish(std::string& out) {
    Option& binary = options_[OPT_BINARY];
    if (binary.ours && binary.ours_by_us) {
        put(out, WONT, OPT_BINARY);
        binary.ours = binary.ours_by_us = false;
    }
    if (binary.theirs && binary.theirs_by_us) {
        put(out, DONT, OPT_BINARY);
        binary.theirs = binary.theirs_by_us = false;
    }
}

void TelnetStage::send(std::string_view bytes, std::string& out) {
    const bool binary = options_[OPT_BINARY].ours;
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        out += c;
        if (byte == IAC) {
            out += c;
        } else if (byte == '\r' && !binary) {
            out += '\0';
        }
    }
}

void TelnetStage::receive(std::string_view bytes, std::string& keys, std::string& answer) {
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        switch (state_) {
            case State::data:
                if (byte == IAC) {
                    state_ = State::command;
                } else {
                    data(byte, keys);
                }
                break;
            case State::command:
                command(byte, keys);
                break;
            case State::option:
                state_ = State::data;
                negotiate(verb_, byte, answer);
                break;
            case State::sub:
                if (byte == IAC) {
                    state_ = State::sub_iac;
                } else {
                    sub_byte(byte);
                }
                break;
            case State::sub_iac:
                if (byte == SE) {
                    state_ = State::data;
                    end_sub();
                } else if (byte == IAC) {
                    state_ = State::sub;  // a doubled FFh inside the sub-negotiation
                    sub_byte(IAC);
                } else {
                    // A client that never closed its sub-negotiation: this
                    // IAC starts a new command.
                    command(byte, keys);
                }
                break;
        }
    }
}

void TelnetStage::command(uint8_t byte, std::string& keys) {
    if (byte == IAC) {
        state_ = State::data;
        data(IAC, keys);
    } else if (byte >= WILL) {
        verb_ = byte;
        state_ = State::option;
    } else if (byte == SB) {
        state_ = State::sub;
        sub_length_ = 0;
    } else {
        // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, EOR and the like, and any
        // byte that is no command: dropped with its IAC.
        state_ = State::data;
    }
}

void TelnetStage::sub_byte(uint8_t byte) {
    if (sub_length_ < sub_.size()) sub_[sub_length_] = byte;
    if (sub_length_ <= sub_.size()) ++sub_length_;  // one past: too long to be ours
}

void TelnetStage::end_sub() {
    // NAWS: the width and the height, each in two bytes; 0 means unknown.
    if (sub_length_ != 5 || sub_[0] != OPT_NAWS) return;
    const int height = sub_[3] << 8 | sub_[4];
    if (height > 0) rows_ = height;
}

void TelnetStage::data(uint8_t byte, std::string& keys) {
    if (after_cr_) {
        after_cr_ = false;
        if (byte == '\n' || byte == '\0') return;
    }
    keys += static_cast<char>(byte);
    after_cr_ = byte == '\r';
}

void TelnetStage::negotiate(uint8_t verb, uint8_t option, std::string& answer) {
    Option& o = options_[option];
    switch (verb) {
        case DO:
            if (!we_offer(option)) {
                put(answer, WONT, option);
            } else if (!o.ours) {
                o.ours = true;
                o.ours_by_us = o.ours_asked;
                if (!o.ours_asked) put(answer, WILL, option);
            }
            o.ours_asked = false;
            break;
        case DONT:
            if (o.ours) {
                o.ours = false;
                if (!o.ours_asked) put(answer, WONT, option);
            }
            o.ours_by_us = false;
            o.ours_asked = false;  // a refusal of our WILL needs no answer
            break;
        case WILL:
            if (!we_accept(option)) {
                put(answer, DONT, option);
            } else if (!o.theirs) {
                o.theirs = true;
                o.theirs_by_us = o.theirs_asked;
                if (!o.theirs_asked) put(answer, DO, option);
            }
            o.theirs_asked = false;
            break;
        case WONT:
            if (o.theirs) {
                o.theirs = false;
                if (!o.theirs_asked) put(answer, DONT, option);
            }
            o.theirs_by_us = false;
            o.theirs_asked = false;
            break;
        default:
            break;
    }
}

}  // namespace vorlan::bytes

// VT220, xterm and SyncTERM editing keys as the editor's one-key commands.
#include "bytes/vt_stage.hpp"

namespace vorlan::bytes {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t DEL = 0x7F;
constexpr uint8_t BACKSPACE = 0x08;
constexpr char CTRL_C = 0x03;
constexpr char CTRL_R = 0x12;
constexpr char CTRL_V = 0x16;
constexpr char CTRL_Z = 0x1A;

bool is_parameter(uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}  // with intermediates
bool is_final(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool is_cursor_key(uint8_t b) {
    return b >= 'A' && b <= 'D';
}

// The key sequences with a one-key command: body between ESC [ and the end.
struct KeyMap {
    std::string_view sequence;
    char control;
    const char* key;
};
constexpr KeyMap CSI_KEYS[] = {
    {"5~", CTRL_R, "PgUp (VT220)"},   {"6~", CTRL_C, "PgDn (VT220)"},
    {"2~", CTRL_V, "Ins (VT220)"},    {"3~", CTRL_Z, "Del (VT220)"},
    {"V", CTRL_R, "PgUp (ANSI-BBS)"}, {"U", CTRL_C, "PgDn (ANSI-BBS)"},
    {"@", CTRL_V, "Ins (ANSI-BBS)"},
};

}  // namespace

void VtStage::send(std::string_view bytes, std::string& out) {
    out.append(bytes);
}

void VtStage::receive(std::string_view bytes, std::string& keys, std::string& answer) {
    (void)answer;
    for (const char c : bytes) take(static_cast<uint8_t>(c), keys);
}

void VtStage::release(std::string& keys) {
    let_go(keys);
}

void VtStage::let_go(std::string& keys) {
    keys += held_;
    held_.clear();
    state_ = State::plain;
}

void VtStage::hold(uint8_t byte) {
    if (held_.size() < MAX_HELD) held_ += static_cast<char>(byte);
}

void VtStage::take(uint8_t byte, std::string& keys) {
    switch (state_) {
        case State::plain:
            if (byte == ESC) {
                held_.assign(1, static_cast<char>(ESC));
                state_ = State::escape;
            } else {
                keys += static_cast<char>(byte == DEL ? BACKSPACE : byte);
            }
            return;
        case State::escape:
            if (byte == '[' || byte == 'O') {
                hold(byte);
                state_ = byte == '[' ? State::csi : State::ss3;
                return;
            }
            break;  // not a key sequence: the ESC goes on, this byte is new
        case State::csi:
            if (byte == '[' && held_.size() == 2) {
                hold(byte);
                state_ = State::linux_f;
                return;
            }
            [[fallthrough]];
        case State::ss3:
            if (is_parameter(byte)) {
                hold(byte);
                return;
            }
            if (is_final(byte)) {
                finish_sequence(byte, keys);
                return;
            }
            break;  // a control byte inside: not a key sequence after all
        case State::linux_f:
            if (is_final(byte)) {
                held_.clear();
                state_ = State::plain;
                return;
            }
            break;
    }
    let_go(keys);
    take(byte, keys);
}

void VtStage::finish_sequence(uint8_t final_byte, std::string& keys) {
    const bool ss3 = state_ == State::ss3;
    const std::string_view body = held_.size() <= MAX_HELD - 1
                                      ? std::string_view(held_).substr(2)
                                      : std::string_view("?");  // too long to be a key we map
    held_.clear();
    state_ = State::plain;
    if (body.empty() && is_cursor_key(final_byte)) {
        keys += static_cast<char>(ESC);
        keys += '[';
        keys += static_cast<char>(final_byte);
        return;
    }
    if (ss3) return;
    std::string sequence(body);
    sequence += static_cast<char>(final_byte);
    for (const KeyMap& entry : CSI_KEYS) {
        if (entry.sequence == sequence) {
            keys += entry.control;
            return;
        }
    }
}

}  // namespace vorlan::bytes

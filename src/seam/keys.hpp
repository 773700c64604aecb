// The one vocabulary of keys, spoken on both sides of the seam: the control
// codes into which every key from the caller and from the local keyboard is
// brought, and the PC scan codes of the extended keys. A local extended key
// reaches the editor as the KeyCode 256 + its scan code; a line's key
// option hands a caller's key that the editor knows only from the local
// keyboard as the key pair NUL and the scan code, which the terminal turns
// into that same KeyCode.
//
// Every key table (the editor's, the Ctrl-K and Ctrl-Q second keys, the
// quote window's, the local keys' maps) and every decoder of key sequences
// names its keys from here.
#pragma once

#include <cstdint>

namespace vorlan {

// 0 to 255: a byte from the caller or a plain local key; 256 + scan code: a
// local extended key.
using KeyCode = uint16_t;

// Ctrl plus the n-th letter is code n.
constexpr uint8_t CTRL_A = 0x01;
constexpr uint8_t CTRL_B = 0x02;
constexpr uint8_t CTRL_C = 0x03;
constexpr uint8_t CTRL_D = 0x04;
constexpr uint8_t CTRL_E = 0x05;
constexpr uint8_t CTRL_F = 0x06;
constexpr uint8_t CTRL_G = 0x07;
constexpr uint8_t CTRL_H = 0x08;
constexpr uint8_t CTRL_I = 0x09;
constexpr uint8_t CTRL_J = 0x0A;
constexpr uint8_t CTRL_K = 0x0B;
constexpr uint8_t CTRL_L = 0x0C;
constexpr uint8_t CTRL_M = 0x0D;
constexpr uint8_t CTRL_N = 0x0E;
constexpr uint8_t CTRL_O = 0x0F;
constexpr uint8_t CTRL_P = 0x10;
constexpr uint8_t CTRL_Q = 0x11;
constexpr uint8_t CTRL_R = 0x12;
constexpr uint8_t CTRL_S = 0x13;
constexpr uint8_t CTRL_T = 0x14;
constexpr uint8_t CTRL_U = 0x15;
constexpr uint8_t CTRL_V = 0x16;
constexpr uint8_t CTRL_W = 0x17;
constexpr uint8_t CTRL_X = 0x18;
constexpr uint8_t CTRL_Y = 0x19;
constexpr uint8_t CTRL_Z = 0x1A;
// The keys that send a control code of their own.
constexpr uint8_t KEY_BACKSPACE = CTRL_H;
constexpr uint8_t KEY_TAB = CTRL_I;
constexpr uint8_t KEY_LINE_FEED = CTRL_J;
constexpr uint8_t KEY_ENTER = CTRL_M;
constexpr uint8_t KEY_ESC = 0x1B;
constexpr uint8_t KEY_DEL = 0x7F;  // typed into the message as it is

// PC scan codes of the extended keys, as the BIOS gives them in AH.
constexpr uint8_t SCAN_ALT_K = 0x25;
constexpr uint8_t SCAN_F1 = 0x3B;  // F1 to F10: 3Bh to 44h
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PAGE_UP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PAGE_DOWN = 0x51;
constexpr uint8_t SCAN_INS = 0x52;
constexpr uint8_t SCAN_DEL = 0x53;
constexpr uint8_t SCAN_CTRL_LEFT = 0x73;
constexpr uint8_t SCAN_CTRL_RIGHT = 0x74;
constexpr uint8_t SCAN_CTRL_END = 0x75;
constexpr uint8_t SCAN_CTRL_PAGE_DOWN = 0x76;
constexpr uint8_t SCAN_CTRL_HOME = 0x77;
constexpr uint8_t SCAN_CTRL_PAGE_UP = 0x84;

// The KeyCode of a local extended key.
constexpr KeyCode extended_key(uint8_t scan) {
    return static_cast<KeyCode>(256 + scan);
}
// The BIOS key word of an extended key: AL 0, AH the scan code.
constexpr int bios_word(uint8_t scan) {
    return scan << 8;
}

constexpr KeyCode KEY_ALT_K = extended_key(SCAN_ALT_K);

}  // namespace vorlan

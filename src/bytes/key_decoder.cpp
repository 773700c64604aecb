// Key decoding. Tables first: what each key is on the PC, then the
// sequences terminals send for it.
#include "bytes/key_decoder.hpp"

#include <vector>

#include "bytes/cp437.hpp"
#include "bytes/utf8.hpp"
#include "seam/keys.hpp"

namespace vorlan::bytes {

namespace {

constexpr uint8_t ESC = KEY_ESC;
constexpr size_t LONGEST_SEQUENCE = 32;  // anything longer is not a key

enum class Key { home, up, page_up, left, right, end, down, page_down, ins, del, f1 };

// PC scan codes of the grey keys, alone and with Ctrl or Alt (Shift does
// not change them). The forms the editor has commands for are named in
// seam/keys.hpp; the rest the editor meets only as keys without one.
struct GreyKey {
    Key key;
    uint8_t plain, ctrl, alt;
};
constexpr GreyKey GREY_KEYS[] = {
    {Key::home, SCAN_HOME, SCAN_CTRL_HOME, 0x97},
    {Key::up, SCAN_UP, 0x8D, 0x98},
    {Key::page_up, SCAN_PAGE_UP, SCAN_CTRL_PAGE_UP, 0x99},
    {Key::left, SCAN_LEFT, SCAN_CTRL_LEFT, 0x9B},
    {Key::right, SCAN_RIGHT, SCAN_CTRL_RIGHT, 0x9D},
    {Key::end, SCAN_END, SCAN_CTRL_END, 0x9F},
    {Key::down, SCAN_DOWN, 0x91, 0xA0},
    {Key::page_down, SCAN_PAGE_DOWN, SCAN_CTRL_PAGE_DOWN, 0xA1},
    {Key::ins, SCAN_INS, 0x92, 0xA2},
    {Key::del, SCAN_DEL, 0x93, 0xA3},
};

// xterm's modifier parameter is 1 plus these bits.
constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4, MOD_META = 8;

// A grey key (or function key n, counted from 1) with modifiers as a BIOS
// word: AL 0, AH the scan code.
int grey_word(Key key, int mods) {
    for (const GreyKey& g : GREY_KEYS) {
        if (g.key != key) continue;
        uint8_t scan = g.plain;
        if (mods & MOD_CTRL) {
            scan = g.ctrl;
        } else if (mods & (MOD_ALT | MOD_META)) {
            scan = g.alt;
        }
        return bios_word(scan);
    }
    return -1;
}

int function_word(int n, int mods) {
    // F1 to F10: 3Bh, Shift 54h, Ctrl 5Eh, Alt 68h onward; F11 and F12: 85h
    // onward in pairs.
    int scan = 0;
    if (n >= 1 && n <= 10) {
        int base = SCAN_F1;
        if (mods & MOD_CTRL) {
            base = 0x5E;
        } else if (mods & (MOD_ALT | MOD_META)) {
            base = 0x68;
        } else if (mods & MOD_SHIFT) {
            base = 0x54;
        }
        scan = base + n - 1;
    } else if (n == 11 || n == 12) {
        int base = 0x85;
        if (mods & MOD_CTRL) {
            base = 0x89;
        } else if (mods & (MOD_ALT | MOD_META)) {
            base = 0x8B;
        } else if (mods & MOD_SHIFT) {
            base = 0x87;
        }
        scan = base + n - 11;
    } else {
        return -1;
    }
    return bios_word(static_cast<uint8_t>(scan));
}

// Alt with a letter or digit: the PC's scan code of that key.
int alt_word(uint8_t c) {
    static constexpr char ROWS[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr uint8_t ROW_START[] = {0x10, 0x1E, 0x2C};
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; ROWS[r][i] != '\0'; ++i) {
            if (ROWS[r][i] == c) return (ROW_START[r] + i) << 8;
        }
    }
    if (c >= '1' && c <= '9') return (0x78 + c - '1') << 8;
    if (c == '0') return 0x81 << 8;
    if (c == '-') return 0x82 << 8;
    if (c == '=') return 0x83 << 8;
    return -1;
}

// The number in ESC [ n ~ (VT220, xterm, rxvt, Linux console).
struct TildeKey {
    int number;
    bool function;  // number is then the function key
    Key key;
    int fkey;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, false, Key::home, 0}, {2, false, Key::ins, 0},     {3, false, Key::del, 0},
    {4, false, Key::end, 0},  {5, false, Key::page_up, 0}, {6, false, Key::page_down, 0},
    {7, false, Key::home, 0}, {8, false, Key::end, 0},     {11, true, Key::f1, 1},
    {12, true, Key::f1, 2},   {13, true, Key::f1, 3},      {14, true, Key::f1, 4},
    {15, true, Key::f1, 5},   {17, true, Key::f1, 6},      {18, true, Key::f1, 7},
    {19, true, Key::f1, 8},   {20, true, Key::f1, 9},      {21, true, Key::f1, 10},
    {23, true, Key::f1, 11},  {24, true, Key::f1, 12},
};

// The final letter of ESC [ A, ESC O A and their modified forms.
int letter_word(char final_byte, int mods) {
    switch (final_byte) {
        case 'A':
            return grey_word(Key::up, mods);
        case 'B':
            return grey_word(Key::down, mods);
        case 'C':
            return grey_word(Key::right, mods);
        case 'D':
            return grey_word(Key::left, mods);
        case 'H':
            return grey_word(Key::home, mods);
        case 'F':
            return grey_word(Key::end, mods);
        case 'P':
            return function_word(1, mods);
        case 'Q':
            return function_word(2, mods);
        case 'R':
            return function_word(3, mods);
        case 'S':
            return function_word(4, mods);
        default:
            return -1;
    }
}

// Splits "1;5" into numbers; false when the body holds anything else (the
// private markers of reports that are not keys).
bool parameters(std::string_view body, std::vector<int>& out) {
    out.clear();
    int value = -1;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 9999) return false;
        } else if (c == ';') {
            out.push_back(value);
            value = -1;
        } else {
            return false;
        }
    }
    out.push_back(value);
    return true;
}

// The modifier bits of xterm's parameter (1 plus the bits; absent is none).
int modifier_bits(int parameter) {
    return parameter >= 2 ? parameter - 1 : 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
    for (char c : bytes) feed_byte(static_cast<uint8_t>(c));
    if (!bytes.empty()) last_byte_ms_ = now_ms;
}

void KeyDecoder::tick(int64_t now_ms) {
    if (!held_.empty() && now_ms - last_byte_ms_ >= ESC_DELAY_MS) release();
}

int64_t KeyDecoder::release_at() const {
    return held_.empty() ? NOTHING_HELD : last_byte_ms_ + ESC_DELAY_MS;
}

int KeyDecoder::take() {
    if (keys_.empty()) return -1;
    const int word = keys_.front();
    keys_.pop_front();
    return word;
}

void KeyDecoder::plain(uint8_t byte) {
    if (byte == 0x00) {
        emit(bios_word(0x03));  // Ctrl-@, as the PC gives it: never a key word of 0
    } else if (byte == KEY_DEL) {
        // The Backspace key of most terminals; the Delete key of the BBS kind.
        emit(keyboard_ == Keyboard::bbs ? bios_word(SCAN_DEL) : KEY_BACKSPACE);
    } else {
        emit(byte);
    }
}

void KeyDecoder::pass_held() {
    for (char c : held_) emit(RAW | static_cast<uint8_t>(c));
    held_.clear();
}

void KeyDecoder::feed_byte(uint8_t byte) {
    if (skipping_) {
        if (byte >= 0x40 && byte <= 0x7E) {
            skipping_ = false;  // its final byte: the sequence is consumed
            return;
        }
        if (byte >= 0x20 && byte <= 0x3F) return;  // still its parameters
        skipping_ = false;                         // broken off: this byte stands on its own
    }
    if (held_.empty()) {
        if (byte == ESC) {
            held_.push_back(static_cast<char>(byte));
        } else if (utf8_ && byte >= 0x80) {
            // A lead byte starts a character; a stray continuation byte is
            // not a key.
            if (utf8::continuation_bytes(byte) > 0) {
                held_.push_back(static_cast<char>(byte));
                reader_.start(byte);
            }
        } else {
            plain(byte);
        }
        return;
    }
    held_.push_back(static_cast<char>(byte));
    if (static_cast<uint8_t>(held_[0]) == ESC) {
        escape();
    } else {
        utf8_char();
    }
}

void KeyDecoder::escape() {
    const size_t n = held_.size();
    const auto last = static_cast<uint8_t>(held_.back());
    const char kind = held_[1];
    if (n == 2) {
        if (kind == '[' || kind == 'O') return;  // a sequence may follow
        if (line()) {
            // Alt with a character key: a terminal sends ESC and the
            // character together, and such a key has no command.
            if (last >= 0x20 && last <= 0x7E) {
                held_.clear();
                return;
            }
            held_.pop_back();
            pass_held();  // an ESC and a control byte: no key
            feed_byte(last);
            return;
        }
        held_.clear();
        if (last == ESC) {
            emit(ESC);  // the first ESC stood alone
            held_.push_back(static_cast<char>(ESC));
            return;
        }
        const int alt = alt_word(last);
        if (alt >= 0) {
            emit(alt);
            return;
        }
        emit(ESC);
        feed_byte(last);
        return;
    }
    if (kind == '[') {
        if (held_[2] == '[') {  // Linux console F1 to F5: ESC [ [ A to E
            if (n == 3) return;
            held_.clear();
            if (last >= 'A' && last <= 'E') emit(function_word(last - 'A' + 1, 0));
            return;
        }
        const bool parameter = (last >= 0x30 && last <= 0x3F) || (last >= 0x20 && last <= 0x2F);
        // rxvt's Shift form, ESC [ 5 $; on a caller's line (where no rxvt
        // is expected) an intermediate byte like the others.
        if (last == '$' && n > 3 && !line()) {
            const std::string body = held_.substr(2, n - 3);
            held_.clear();
            finish_csi(body, '$');
            return;
        }
        if (parameter) {
            if (n > LONGEST_SEQUENCE) {
                held_.clear();
                skipping_ = line();  // a caller's: not a byte of it is typed
            }
            return;
        }
        if (last >= 0x40 && last <= 0x7E) {
            const std::string body = held_.substr(2, n - 3);
            held_.clear();
            finish_csi(body, static_cast<char>(last));
            return;
        }
        // Not a sequence after all: what came before goes as a delay would
        // let it go, then this byte stands on its own.
        held_.pop_back();
        release();
        feed_byte(last);
        return;
    }
    // ESC O: SS3, perhaps with a modifier (ESC O 5 A); on a caller's line
    // any parameter or intermediate byte, so that nothing of one is typed.
    if ((last >= '0' && last <= '9') || last == ';' || (line() && last >= 0x20 && last <= 0x3F)) {
        if (n > LONGEST_SEQUENCE) {
            held_.clear();
            skipping_ = line();
        }
        return;
    }
    if (last >= 0x40 && last <= 0x7E) {
        const std::string body = held_.substr(2, n - 3);
        held_.clear();
        finish_ss3(body, static_cast<char>(last));
        return;
    }
    held_.pop_back();
    release();  // a bare ESC O is Alt-O
    feed_byte(last);
}

void KeyDecoder::finish_csi(std::string_view body, char final_byte) {
    if (line() && body.empty()) {
        // The BBS terminals' forms (SyncTERM, ANSI-BBS).
        const int bbs = final_byte == 'V'   ? bios_word(SCAN_PAGE_UP)
                        : final_byte == 'U' ? bios_word(SCAN_PAGE_DOWN)
                        : final_byte == '@' ? bios_word(SCAN_INS)
                        : final_byte == 'K' && keyboard_ == Keyboard::bbs ? bios_word(SCAN_END)
                                                                          : -1;
        if (bbs >= 0) {
            emit(bbs);
            return;
        }
    }
    std::vector<int> p;
    if (!parameters(body, p)) return;
    const int first = p[0];
    const int mods = modifier_bits(p.size() > 1 ? p[1] : 1);
    int word = -1;
    switch (final_byte) {
        case '~':
        case '^':
        case '$':
        case '@': {
            int m = mods;
            if (final_byte == '^') m = MOD_CTRL;
            if (final_byte == '$') m = MOD_SHIFT;
            if (final_byte == '@') m = MOD_CTRL | MOD_SHIFT;
            for (const TildeKey& t : TILDE_KEYS) {
                if (t.number != first) continue;
                word = t.function ? function_word(t.fkey, m) : grey_word(t.key, m);
            }
            break;
        }
        case 'a':  // rxvt's Shift arrows
            word = grey_word(Key::up, MOD_SHIFT);
            break;
        case 'b':
            word = grey_word(Key::down, MOD_SHIFT);
            break;
        case 'c':
            word = grey_word(Key::right, MOD_SHIFT);
            break;
        case 'd':
            word = grey_word(Key::left, MOD_SHIFT);
            break;
        case 'Z':  // Shift-Tab
            word = bios_word(0x0F);
            break;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // Modified F1 to F4 start with 1; ESC [ row ; col R is a cursor
            // position report.
            if (first <= 1) word = letter_word(final_byte, mods);
            break;
        default:
            word = letter_word(final_byte, mods);
            break;
    }
    if (word >= 0) emit(word);
}

void KeyDecoder::finish_ss3(std::string_view body, char final_byte) {
    std::vector<int> p;
    if (!parameters(body, p)) return;
    const int mods = modifier_bits(p.back());
    int word = -1;
    switch (final_byte) {
        case 'a':  // rxvt's Ctrl arrows
            word = grey_word(Key::up, MOD_CTRL);
            break;
        case 'b':
            word = grey_word(Key::down, MOD_CTRL);
            break;
        case 'c':
            word = grey_word(Key::right, MOD_CTRL);
            break;
        case 'd':
            word = grey_word(Key::left, MOD_CTRL);
            break;
        case 'M':  // keypad Enter
            word = KEY_ENTER;
            break;
        case 'C':
        case 'D':
            // A vt caller's arrows are in normal mode (VtStage::start): a
            // bare ESC O C or D is PuTTY's Ctrl-Right or Ctrl-Left.
            word = letter_word(final_byte,
                               keyboard_ == Keyboard::vt && body.empty() ? MOD_CTRL : mods);
            break;
        default:
            word = letter_word(final_byte, mods);
            break;
    }
    if (word >= 0) emit(word);
}

void KeyDecoder::utf8_char() {
    const auto last = static_cast<uint8_t>(held_.back());
    switch (reader_.next(last)) {
        case utf8::Reader::Step::more:
            return;
        case utf8::Reader::Step::broken:
            // The character broke off: drop it, the new byte stands on its own.
            held_.clear();
            feed_byte(last);
            return;
        case utf8::Reader::Step::invalid:
            held_.clear();
            return;
        case utf8::Reader::Step::character: {
            held_.clear();
            const int byte = cp437::from_unicode(reader_.code());
            if (byte > 0) emit(byte);  // characters code page 437 lacks are dropped
            return;
        }
    }
}

void KeyDecoder::release() {
    if (line()) {
        pass_held();  // as it stands, a lone ESC the Esc key
        return;
    }
    const std::string held = held_;
    held_.clear();
    if (static_cast<uint8_t>(held[0]) != ESC) {
        reader_.stop();  // half a UTF-8 character
        return;
    }
    if (held.size() == 1) {
        emit(ESC);
    } else if (held.size() == 2 && held[1] == 'O') {
        emit(alt_word('o'));
    } else if (held.size() == 2 && held[1] == '[') {
        emit(ESC);
        emit('[');
    }
    // A sequence cut off after its parameters is dropped: typing its tail
    // into the message would be worse than losing the key.
}

}  // namespace vorlan::bytes

// A caller's editing keys as the editor's own keys, and what the terminal
// kind needs on the way out: the scrolling region, the home after a clear.
#include "bytes/vt_stage.hpp"

#include "seam/keys.hpp"

namespace vorlan::bytes {

namespace {

// Setting or resetting the margins homes the cursor: it is saved first
// (DECSC) and restored after (DECRC).
constexpr std::string_view SAVE_CURSOR =
    "\x1b"
    "7";
constexpr std::string_view RESTORE_CURSOR =
    "\x1b"
    "8";

// What the editor gets for a caller's extended key, by its PC scan code.
// A key whose one-key command a control key has comes as that control key;
// the others the editor knows come as the local keyboard's key itself (a
// key pair), so that every place that reads keys takes the key as one, as
// it takes the local key: the main loop, the second key of Ctrl-K and
// Ctrl-Q, a question, the quote window, a field. A key not here has no
// command and is consumed.
struct LineKey {
    uint8_t scan;
    uint8_t control;  // the control key it comes as; 0: the key pair
};
constexpr LineKey LINE_KEYS[] = {
    {SCAN_PAGE_UP, CTRL_R},
    {SCAN_PAGE_DOWN, CTRL_C},
    {SCAN_INS, CTRL_V},
    {SCAN_DEL, CTRL_Z},
    {SCAN_CTRL_LEFT, CTRL_A},
    {SCAN_CTRL_RIGHT, CTRL_F},
    {SCAN_UP, 0},
    {SCAN_DOWN, 0},
    {SCAN_RIGHT, 0},
    {SCAN_LEFT, 0},
    {SCAN_HOME, 0},
    {SCAN_END, 0},
    {SCAN_CTRL_HOME, 0},
    {SCAN_CTRL_END, 0},
    {SCAN_CTRL_PAGE_UP, 0},
    {SCAN_CTRL_PAGE_DOWN, 0},
};

void pass_key(int scan, std::string& keys) {
    for (const LineKey& k : LINE_KEYS) {
        if (k.scan != scan) continue;
        if (k.control != 0) {
            keys += static_cast<char>(k.control);
        } else {
            keys += '\0';
            keys += static_cast<char>(k.scan);
        }
        return;
    }
}

}  // namespace

void VtStage::start(std::string& out) {
    if (keyboard_ == Keyboard::vt) out += "\x1b[?1l";  // arrows as ESC [ A..D
}

void VtStage::send(std::string_view bytes, std::string& out) {
    region_again(out);
    static constexpr std::string_view CLEAR = "\x1b[2J";
    for (const char c : bytes) {
        if (c == '\f' && !region_set_) {
            // The program takes over the screen here.
            out += "\x1b[1;" + std::to_string(rows_) + "r";
            region_set_ = true;
        }
        out += c;
        if (keyboard_ != Keyboard::vt) continue;
        clear_matched_ = c == CLEAR[clear_matched_] ? clear_matched_ + 1 : c == '\x1b' ? 1 : 0;
        if (clear_matched_ == CLEAR.size()) {
            clear_matched_ = 0;
            out += "\x1b[H";
        }
    }
}

void VtStage::flush(std::string& out) {
    region_again(out);
}

void VtStage::finish(std::string& out) {
    if (!region_set_) return;
    region_set_ = false;
    out += SAVE_CURSOR;
    out += "\x1b[r";
    out += RESTORE_CURSOR;
}

void VtStage::screen_rows(int rows) {
    if (rows == rows_) return;
    rows_ = rows;
    region_stale_ = region_set_;
}

void VtStage::region_again(std::string& out) {
    if (!region_stale_) return;
    region_stale_ = false;
    out += SAVE_CURSOR;
    out += "\x1b[1;" + std::to_string(rows_) + "r";
    out += RESTORE_CURSOR;
}

void VtStage::receive(std::string_view bytes, std::string& keys, std::string& answer) {
    (void)answer;
    decoder_.feed(bytes, 0);  // the line times the delay itself: release()
    pass_on(keys);
}

void VtStage::release(std::string& keys) {
    decoder_.let_go();
    pass_on(keys);
}

void VtStage::pass_on(std::string& keys) {
    while (decoder_.has_key()) {
        const int word = decoder_.take();
        if (word & KeyDecoder::RAW) {
            keys += static_cast<char>(word & 0xFF);
        } else if (word < 0x100) {
            keys += static_cast<char>(word);
        } else {
            pass_key(word >> 8, keys);
        }
    }
}

}  // namespace vorlan::bytes

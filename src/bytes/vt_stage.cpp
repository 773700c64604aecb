// A caller's editing keys as the editor's own keys, and what the terminal
// kind needs on the way out: the scrolling region, the home after a clear.
#include "bytes/vt_stage.hpp"

#include "bytes/ansi_codes.hpp"
#include "seam/keys.hpp"

namespace vorlan::bytes {

namespace {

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
    size_t from = 0;  // bytes before it are out
    if (!region_set_) {
        const size_t form_feed = bytes.find('\f');
        if (form_feed == std::string_view::npos) {
            follow_clears(bytes, 0, out);
            return;
        }
        // The program takes over the screen here.
        follow_clears(bytes.substr(0, form_feed), 0, out);
        out += ansi::scroll_region(rows_);
        region_set_ = true;
        from = form_feed;
    }
    follow_clears(bytes, from, out);
}

void VtStage::follow_clears(std::string_view bytes, size_t from, std::string& out) {
    if (keyboard_ != Keyboard::vt) {
        out.append(bytes.substr(from));
        return;
    }
    // CLEAR's bytes differ from one another: after a byte that does not go
    // on with it, only an ESC begins it again.
    constexpr std::string_view CLEAR = ansi::CLEAR_SCREEN;
    size_t i = from;
    while (clear_matched_ > 0 && clear_matched_ < CLEAR.size() && i < bytes.size()) {
        const char c = bytes[i++];
        clear_matched_ = c == CLEAR[clear_matched_] ? clear_matched_ + 1 : c == '\x1b' ? 1 : 0;
    }
    if (clear_matched_ == CLEAR.size()) {
        out.append(bytes.substr(from, i - from));
        out += ansi::HOME;
        from = i;
        clear_matched_ = 0;
    }
    if (clear_matched_ > 0) {  // the bytes ended inside it
        out.append(bytes.substr(from));
        return;
    }
    for (size_t at = bytes.find(CLEAR, i); at != std::string_view::npos;
         at = bytes.find(CLEAR, i)) {
        i = at + CLEAR.size();
        out.append(bytes.substr(from, i - from));
        out += ansi::HOME;
        from = i;
    }
    // The start of one that the next bytes may finish (ESC, ESC [, ESC [ 2),
    // from the last ESC.
    const std::string_view rest = bytes.substr(i);
    for (size_t k = 1; k < CLEAR.size() && k <= rest.size(); ++k) {
        if (rest[rest.size() - k] == '\x1b') {
            if (rest.substr(rest.size() - k) == CLEAR.substr(0, k)) clear_matched_ = k;
            break;
        }
    }
    out.append(bytes.substr(from));
}

void VtStage::flush(std::string& out) {
    region_again(out);
}

void VtStage::finish(std::string& out) {
    if (!region_set_) return;
    region_set_ = false;
    out += ansi::RESET_REGION;
}

void VtStage::screen_rows(int rows) {
    if (rows == rows_) return;
    rows_ = rows;
    region_stale_ = region_set_;
}

void VtStage::region_again(std::string& out) {
    if (!region_stale_) return;
    region_stale_ = false;
    out += ansi::scroll_region_keeping_cursor(rows_);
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

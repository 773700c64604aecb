// A caller's editing keys as the editor's own keys, and what the terminal
// kind needs on the way out: the scrolling region, the home after a clear.
#include "bytes/vt_stage.hpp"

#include "bytes/ansi_codes.hpp"

namespace vorlan::bytes {

namespace {

constexpr char CTRL_A = 0x01;
constexpr char CTRL_C = 0x03;
constexpr char CTRL_F = 0x06;
constexpr char CTRL_R = 0x12;
constexpr char CTRL_V = 0x16;
constexpr char CTRL_Z = 0x1A;

// An extended key by its PC scan code: what the editor gets, or nothing.
std::string_view key_for(int scan) {
    switch (scan) {
        case 0x48:
            return "\x1b[A";  // the editor decodes its cursor keys itself
        case 0x50:
            return "\x1b[B";
        case 0x4D:
            return "\x1b[C";
        case 0x4B:
            return "\x1b[D";
        case 0x49:
            return std::string_view(&CTRL_R, 1);  // keys with a one-key command of their own
        case 0x51:
            return std::string_view(&CTRL_C, 1);
        case 0x52:
            return std::string_view(&CTRL_V, 1);
        case 0x53:
            return std::string_view(&CTRL_Z, 1);
        case 0x73:
            return std::string_view(&CTRL_A, 1);
        case 0x74:
            return std::string_view(&CTRL_F, 1);
        default:
            return {};
    }
}

// The keys the editor knows only from the local keyboard: Home, End and the
// Ctrl forms of Home, End, PgUp and PgDn.
bool local_only(int scan) {
    return scan == 0x47 || scan == 0x4F || scan == 0x75 || scan == 0x76 || scan == 0x77 ||
           scan == 0x84;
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
        } else if (const int scan = word >> 8; local_only(scan)) {
            keys += '\0';
            keys += static_cast<char>(scan);
        } else {
            keys += key_for(scan);  // empty for a key without a command: consumed
        }
    }
}

}  // namespace vorlan::bytes

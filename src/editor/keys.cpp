// The local keyboard's extended keys in the editor, and the one way every
// key is read.
#include "editor/keys.hpp"

#include "editor/editor.hpp"

namespace vorlan {

namespace {

constexpr LocalKey EDITOR_KEYS[] = {
    {SCAN_HOME, "Home: start of line", 0, line_start},
    {SCAN_UP, "Up", CTRL_E, nullptr},
    {SCAN_PAGE_UP, "PgUp", CTRL_R, nullptr},
    {SCAN_LEFT, "Left", CTRL_S, nullptr},
    {SCAN_RIGHT, "Right", CTRL_D, nullptr},
    {SCAN_END, "End: end of line", 0, line_end},
    {SCAN_DOWN, "Down", CTRL_X, nullptr},
    {SCAN_PAGE_DOWN, "PgDn", CTRL_C, nullptr},
    {SCAN_INS, "Ins", CTRL_V, nullptr},
    {SCAN_DEL, "Del", CTRL_Z, nullptr},
    {SCAN_CTRL_LEFT, "Ctrl-Left", CTRL_A, nullptr},
    {SCAN_CTRL_RIGHT, "Ctrl-Right", CTRL_F, nullptr},
    {SCAN_CTRL_END, "Ctrl-End: bottom of window", 0, bottom_of_window},
    {SCAN_CTRL_PAGE_DOWN, "Ctrl-PgDn: end of message", 0, end_of_message},
    {SCAN_CTRL_HOME, "Ctrl-Home: top of window", 0, top_of_window},
    {SCAN_CTRL_PAGE_UP, "Ctrl-PgUp: top of message", 0, top_of_message},
};

// Any other extended key gives 27, which rings the bell wherever it goes.
constexpr LocalKeyMap EDITOR_MAP{EDITOR_KEYS, KEY_ESC};

}  // namespace

const LocalKeyMap& editor_keys() {
    return EDITOR_MAP;
}

KeyCode map_key(Workspace& ws, const LocalKeyMap& map, KeyCode key) {
    const int scan = key - extended_key(0);
    for (const LocalKey& entry : map.keys) {
        if (entry.scan_code != scan) continue;
        if (entry.perform != nullptr) {
            entry.perform(ws);
            return 0;
        }
        return entry.control_code;
    }
    return map.other;
}

KeyCode map_local_key(Workspace& ws, KeyCode key) {
    return map_key(ws, EDITOR_MAP, key);
}

KeyCode read_whole_key(Workspace& ws) {
    Terminal& t = ws.term;
    const KeyCode key = t.get_key();
    if (key != KEY_ESC) return key;
    const KeyCode introducer = t.waiting_key();
    if (introducer != '[' && introducer != 'O') return KEY_ESC;  // Esc; a key behind it stays
    t.get_key();
    // Parameter and intermediate bytes (20h to 3Fh) up to the final byte
    // (40h to 7Eh). A sequence cut short ends where its bytes stop, one
    // broken by another byte before that byte.
    for (KeyCode next = t.waiting_key(); next >= 0x20 && next <= 0x7E; next = t.waiting_key()) {
        t.get_key();
        if (next >= 0x40) break;
    }
    return WHOLE_SEQUENCE;
}

KeyCode read_key(Workspace& ws, const LocalKeyMap& map) {
    Terminal& t = ws.term;
    const KeyCode key = t.get_key();
    if (key == KEY_ESC) return t.decode_escape();
    if (key > extended_key(0)) return map_key(ws, map, key);
    return key;
}

}  // namespace vorlan

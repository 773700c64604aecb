// The local keyboard's extended keys in the editor, and the one way every
// key is read.
#include "editor/keys.hpp"

#include "editor/editor.hpp"

namespace vorlan {

namespace {

constexpr LocalKey EDITOR_KEYS[] = {
    {0x47, "Home: start of line", 0, line_start},
    {0x48, "Up", 5, nullptr},
    {0x49, "PgUp", 18, nullptr},
    {0x4B, "Left", 19, nullptr},
    {0x4D, "Right", 4, nullptr},
    {0x4F, "End: end of line", 0, line_end},
    {0x50, "Down", 24, nullptr},
    {0x51, "PgDn", 3, nullptr},
    {0x52, "Ins", 22, nullptr},
    {0x53, "Del", 26, nullptr},
    {0x73, "Ctrl-Left", 1, nullptr},
    {0x74, "Ctrl-Right", 6, nullptr},
    {0x75, "Ctrl-End: bottom of window", 0, bottom_of_window},
    {0x76, "Ctrl-PgDn: end of message", 0, end_of_message},
    {0x77, "Ctrl-Home: top of window", 0, top_of_window},
    {0x84, "Ctrl-PgUp: top of message", 0, top_of_message},
};

// Any other extended key gives 27, which rings the bell wherever it goes.
constexpr LocalKeyMap EDITOR_MAP{EDITOR_KEYS, 27};

}  // namespace

const LocalKeyMap& editor_keys() {
    return EDITOR_MAP;
}

KeyCode map_key(Workspace& ws, const LocalKeyMap& map, KeyCode key) {
    const int scan = key - 256;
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
    if (key != 27) return key;
    const KeyCode introducer = t.waiting_key();
    if (introducer != '[' && introducer != 'O') return 27;  // Esc; a key behind it stays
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
    if (key == 27) return t.decode_escape();
    if (key > 256) return map_key(ws, map, key);
    return key;
}

}  // namespace vorlan

// The editor's keyboard: how a key read from either source becomes one key
// of the editor's vocabulary (seam/keys.hpp). A caller's ESC [ A to D on a
// plain line becomes its control code; a local extended key, and a
// caller's key that a line's key option decoded into one, is looked up in a
// key map, where it stands for a control code or performs a cursor command
// itself. The main loop, the one-line input and the quote window all read
// their keys through read_key(), each with its map; the replace question of
// the extended keys reads whole keys (read_whole_key).
#pragma once

#include <cstdint>
#include <span>

#include "message/message.hpp"

namespace vorlan {

struct LocalKey {
    uint8_t scan_code;
    const char* description;
    KeyCode control_code;         // what the key stands for; 0 when it acts itself
    void (*perform)(Workspace&);  // the command it performs, or nullptr
};

struct LocalKeyMap {
    std::span<const LocalKey> keys;
    KeyCode other;  // what every extended key not in the map gives
};

// The editor's own map, for the main loop and the one-line input.
const LocalKeyMap& editor_keys();
// An extended key (256 + scan code) by a map: a control code, `other`, or 0
// after the key performed its command.
KeyCode map_key(Workspace& ws, const LocalKeyMap& map, KeyCode key);
KeyCode map_local_key(Workspace& ws, KeyCode key);  // map_key with editor_keys()
// get_key, then ESC through decode_escape and an extended key through map.
KeyCode read_key(Workspace& ws, const LocalKeyMap& map);

// Of the extended keys: the whole key the caller pressed. A character, or a
// local extended key as 256 + its scan code, as get_key gives them; 27 for
// an ESC that no [ or O follows at once (the Esc key: what follows it stays
// for the next key wait); WHOLE_SEQUENCE for an ESC [ or ESC O sequence
// that came with its ESC, as a terminal sends one, read up to its final
// byte, so that nothing of it is left for the next key wait.
constexpr KeyCode WHOLE_SEQUENCE = extended_key(0);
KeyCode read_whole_key(Workspace& ws);

}  // namespace vorlan

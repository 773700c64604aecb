// The editor's key tables, one row per key with a short description: the
// control codes 0 to 31, and the second keys of Ctrl-K and Ctrl-Q. The rows
// are what dispatch_control() runs; tests walk them by their descriptions.
#pragma once

#include <cstdint>
#include <span>

#include "control/session.hpp"

namespace vorlan {

using Action = CommandResult (*)(Session&);

struct KeyEntry {
    uint8_t code;  // the control code: the row's place in its table
    const char* description;
    Action action;  // nullptr: a key without a command, which rings the bell
};

struct SecondKey {
    char letter;  // upper-case letter or punctuation; a letter also answers to its control code
    const char* description;
    Action action;
};

// The key a row answers to.
constexpr int key_of(const KeyEntry& row) {
    return row.code;
}
constexpr int key_of(const SecondKey& row) {
    return row.letter;
}

std::span<const KeyEntry, 32> control_keys();
std::span<const SecondKey> k_keys();
std::span<const SecondKey> q_keys();
// The same tables with VORLAN_KEYS=extended: the rows above, where the
// extended commands' rows are put in by key (with_overrides in
// dispatch.cpp): in the place of the standard row for the same key, or
// after the standard rows for a key they lack.
std::span<const KeyEntry, 32> extended_control_keys();
std::span<const SecondKey> extended_k_keys();
std::span<const SecondKey> extended_q_keys();

}  // namespace vorlan

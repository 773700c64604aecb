// Keystroke scripts for Harness::record(): one entry per keystroke, an ANSI
// cursor key (ESC [ A) being one keystroke.
#pragma once

#include <string>
#include <vector>

namespace vorlan::test {

using Keys = std::vector<std::string>;

inline std::string ctrl(char letter) {
    return std::string(1, static_cast<char>(letter & 0x1F));
}

// Every byte of text as a keystroke of its own.
inline Keys typed(const std::string& text) {
    Keys keys;
    for (const char c : text) keys.emplace_back(1, c);
    return keys;
}

inline Keys& operator+=(Keys& keys, const Keys& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

inline Keys& operator+=(Keys& keys, const std::string& keystroke) {
    keys.push_back(keystroke);
    return keys;
}

inline Keys repeated(const std::string& keystroke, int times) {
    return Keys(static_cast<size_t>(times), keystroke);
}

}  // namespace vorlan::test

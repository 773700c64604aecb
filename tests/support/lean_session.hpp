// A whole session on fakes, one keystroke at a time, with the editor's
// stream cut at every key wait; and the same cuts through the lean line
// stage, flushed where the Linux line flushes it (before every sleep).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "harness.hpp"
#include "lean/lean_stage.hpp"

namespace vorlan::test {

// One entry per keystroke; an ANSI cursor key (ESC [ A) is one keystroke.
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

// Runs the program with args; keys[0] answers "Press any key", each further
// keystroke is typed when the program waits for one.
inline Recording record(Harness& h, const Keys& keys, std::initializer_list<const char*> args) {
    return h.record(keys, std::vector<std::string>(args.begin(), args.end()));
}

// The remote call of a caller at 38400 bit/s with time enough for any script.
inline Recording record(Harness& h, const Keys& keys) {
    return record(h, keys, {"1", "38400", "600", "3000"});
}

// The bytes the lean stage sends for each chunk, flushed after each.
inline std::vector<std::string> through_lean(const std::vector<std::string>& chunks) {
    lean::LeanStage lean;
    std::vector<std::string> out;
    for (const std::string& chunk : chunks) {
        std::string sent;
        lean.send(chunk, sent);
        lean.flush(sent);
        out.push_back(std::move(sent));
    }
    return out;
}

inline size_t total_size(const std::vector<std::string>& chunks) {
    size_t n = 0;
    for (const std::string& c : chunks) n += c.size();
    return n;
}

}  // namespace vorlan::test

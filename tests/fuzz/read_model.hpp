// The reading rules of MSGTMP and of imported files, written out plainly so
// that the readers can be compared with them: text mode (CR LF is LF, 1Ah
// ends the file), then pieces of at most 77 characters that end after a LF.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vorlan::fuzz {

// The characters a text stream gives for these bytes on disk.
inline std::string text_mode(const std::string& disk) {
    std::string text;
    for (size_t i = 0; i < disk.size(); ++i) {
        if (disk[i] == '\x1a') break;
        if (disk[i] == '\r' && i + 1 < disk.size() && disk[i + 1] == '\n') {
            text += '\n';
            ++i;
        } else {
            text += disk[i];
        }
    }
    return text;
}

// The pieces of a text, each as read: up to and including a LF, at most
// `size` characters.
inline std::vector<std::string> pieces(const std::string& text, size_t size = 77) {
    std::vector<std::string> out;
    std::string piece;
    for (const char c : text) {
        piece += c;
        if (c == '\n' || piece.size() == size) {
            out.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) out.push_back(piece);
    return out;
}

// A piece as a zero-terminated text: it ends at its first zero byte.
inline std::string up_to_zero(const std::string& piece) {
    return piece.substr(0, piece.find('\0'));
}

}  // namespace vorlan::fuzz

// What the editor may send on the caller's line when no help file is shown:
// text (bytes 20h and up), the bell, LF, CR, the form feed of a clear, and
// only the escape sequences the terminal subsystem builds. A control byte
// or an escape sequence that came from a file (a quote, an import) breaks
// this, and so does a sequence cut short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlan::fuzz {

// Empty when the stream is the program's own; else where and why not.
inline std::string stream_fault(std::string_view s) {
    const auto fault = [&](size_t at, const char* why) {
        return std::string(why) + " at byte " + std::to_string(at);
    };
    // One or two digits, as format_number writes them.
    const auto number = [&](size_t& i) {
        size_t digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 2) {
            ++i;
            ++digits;
        }
        return digits > 0;
    };
    for (size_t i = 0; i < s.size();) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte >= 0x20 || byte == '\a' || byte == '\n' || byte == '\r') {
            ++i;
            continue;
        }
        const size_t start = i;
        if (byte == '\f') {
            if (s.substr(i, 5) != "\f\x1b[2J") return fault(start, "form feed without ESC [ 2 J");
            i += 5;
            continue;
        }
        if (byte != 0x1B) return fault(start, "raw control byte");
        if (s.substr(i, 3) == "\x1b[K") {
            i += 3;
            continue;
        }
        if (i + 1 >= s.size() || s[i + 1] != '[') return fault(start, "ESC without [");
        i += 2;
        if (!number(i)) return fault(start, "sequence without a number");
        if (i < s.size() && s[i] == ';') {
            ++i;
            if (!number(i) || i >= s.size() || s[i] != 'H')
                return fault(start, "bad ESC [ r ; c H");
            ++i;
            continue;
        }
        if (i >= s.size()) return fault(start, "sequence cut short");
        // ESC [ 2 J only ever follows a form feed, taken whole above.
        const char final_byte = s[i++];
        if (std::string_view("ABCDm").find(final_byte) == std::string_view::npos)
            return fault(start, "sequence the program never builds");
    }
    return {};
}

}  // namespace vorlan::fuzz

// VORLAN_PORT<n> taken apart: the place before the first comma, then each
// line option once, in lower case, in the order given. Only a value that can
// name no line is refused here; whether a device path is a tty is known
// only when the line opens it.
#include "bytes/line_place.hpp"

#include <algorithm>
#include <string_view>

namespace vorlan::bytes {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool decimal(std::string_view s, int& value) {
    // Nine digits at most keep v within 999999999, which a 32-bit int holds. On failure value is
    // untouched, so a refused "fd:x" leaves place.fd at -1.
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

}  // namespace

bool parse_line_place(const char* value, LinePlace& place, std::string* why) {
    place = LinePlace{};
    const std::string_view text = value == nullptr ? std::string_view{} : std::string_view{value};
    const size_t comma = text.find(',');
    const std::string_view where = text.substr(0, comma);
    if (comma != std::string_view::npos) {
        std::string_view rest = text.substr(comma + 1);
        for (;;) {
            const size_t next = rest.find(',');
            const std::string option = lower(rest.substr(0, next));
            // Empty pieces and repeats are dropped: "fd:3,,UTF8,utf8" yields the single option
            // utf8.
            if (!option.empty() && std::find(place.options.begin(), place.options.end(), option) ==
                                       place.options.end())
                place.options.push_back(option);
            if (next == std::string_view::npos) break;
            rest = rest.substr(next + 1);
        }
    }
    if (where.empty() || lower(where) == "stdio") {
        place.kind = LinePlace::Kind::stdio;
        return true;
    }
    if (lower(where.substr(0, 3)) == "fd:") {
        place.kind = LinePlace::Kind::descriptor;
        if (decimal(where.substr(3), place.fd)) return true;
        if (why != nullptr) *why = "\"fd:\" wants the number of an open descriptor, e.g. fd:3";
        return false;
    }
    // Any other text counts as a path; nothing is opened or checked here.
    place.kind = LinePlace::Kind::device;
    place.path = std::string(where);
    return true;
}

}  // namespace vorlan::bytes

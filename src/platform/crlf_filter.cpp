// CR LF and CR NUL from a relaying host as one CR.
#include "platform/crlf_filter.hpp"

namespace vorlan::platform {

void CrLfFilter::send(std::string_view bytes, std::string& out) {
    out.append(bytes);
}

void CrLfFilter::receive(std::string_view bytes, std::string& keys, std::string& answer) {
    (void)answer;
    for (const char c : bytes) {
        const bool tail = after_cr_ && (c == '\n' || c == '\0');
        after_cr_ = c == '\r';
        if (!tail) keys += c;
    }
}

}  // namespace vorlan::platform

// CR LF and CR NUL from a relaying host as one CR.
#include "bytes/crlf_stage.hpp"

namespace vorlan::bytes {

void CrLfStage::send(std::string_view bytes, std::string& out) {
    out.append(bytes);
}

void CrLfStage::receive(std::string_view bytes, std::string& keys, std::string& answer) {
    (void)answer;
    for (const char c : bytes) {
        const bool tail = after_cr_ && (c == '\n' || c == '\0');
        after_cr_ = c == '\r';
        if (!tail) keys += c;
    }
}

}  // namespace vorlan::bytes

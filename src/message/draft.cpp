/*
 * Turns a message into the bytes of a draft and back. draft_bytes and read_draft both depend on
 * the mark, on draft_identity and on the two line endings, so a change to the format has to be
 * made on both sides. Reading collects lines in a local list and hands them over only after the
 * last check.
 */
#include "message/draft.hpp"

#include <cstdio>
#include <utility>

#include "message/msgtmp.hpp"

namespace vorlan {

namespace {

constexpr std::string_view MARK = "VORLAN draft 1\n";

}  // namespace

bool holds_text(const LineTable& table) {
    for (int16_t i = 0; i < table.line_count; ++i) {
        const MessageLine& line = *table.lines[i];
        for (int16_t c = 0; c < line.length; ++c) {
            if (line.text[c] != ' ') return true;
        }
    }
    return false;
}

// Escaping control bytes keeps a line feed in the name from ending the header line early, and
// escaping the backslash keeps two names from being written alike: A\B becomes A\x5CB.
std::string draft_identity(std::string_view caller) {
    std::string out;
    for (const char c : caller) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string draft_bytes(const LineTable& table, std::string_view caller) {
    std::string out(MARK);
    out += draft_identity(caller);
    out += '\n';
    for (int16_t i = 0; i < table.line_count; ++i) {
        const MessageLine& line = *table.lines[i];
        out.append(line.text, static_cast<size_t>(line.length));
        if (line.soft_break != 0) {
            out.append(reinterpret_cast<const char*>(SOFT_END), sizeof SOFT_END);
        } else {
            out += "\r\n";  // on disk as a saved message has it
        }
    }
    return out;
}

DraftRead read_draft(std::string_view bytes, std::string_view caller,
                     std::vector<DraftLine>& taken) {
    // Cleared before any check, so every result but DraftRead::taken leaves the caller with an
    // empty list.
    taken.clear();
    std::vector<DraftLine> lines;
    if (bytes.size() > MAX_DRAFT_BYTES || bytes.substr(0, MARK.size()) != MARK)
        return DraftRead::corrupt;
    bytes.remove_prefix(MARK.size());
    const size_t end_of_identity = bytes.find('\n');
    if (end_of_identity == std::string_view::npos) return DraftRead::corrupt;
    if (bytes.substr(0, end_of_identity) != draft_identity(caller)) return DraftRead::other_caller;
    bytes.remove_prefix(end_of_identity + 1);
    DraftLine line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool hard = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        // A blank is a soft end only when 8Dh follows; otherwise it is text. Both ends are tested
        // before the length check below, so a line of 79 characters can still be closed.
        const bool soft = c == ' ' && i + 1 < bytes.size() &&
                          static_cast<unsigned char>(bytes[i + 1]) == SOFT_END[1];
        if (hard || soft) {
            line.soft_break = soft;
            lines.push_back(line);
            line = DraftLine{};
            // Steps over the second byte of the ending; the loop's own increment passes the first.
            ++i;
            if (lines.size() > static_cast<size_t>(MAX_LINES)) return DraftRead::corrupt;
            continue;
        }
        if (c == '\0' || c == '\n' || line.text.size() == static_cast<size_t>(LINE_CAPACITY))
            return DraftRead::corrupt;
        line.text += c;
    }
    // Every line ends: a draft cut short was not written whole.
    if (!line.text.empty() || lines.empty()) return DraftRead::corrupt;
    taken = std::move(lines);
    return DraftRead::taken;
}

}  // namespace vorlan

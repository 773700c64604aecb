// A draft's bytes both ways: written in version 2, read in versions 1 and 2,
// as far as they go.
#include "message/draft.hpp"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "message/msgtmp.hpp"
#include "message/sha256.hpp"

namespace vorlan {

namespace {

// Turns a message's line table into draft bytes and parses such bytes back into lines. draft_bytes
// writes the mark, the caller's identity and the lines; read_draft checks the mark, compares the
// stored identity with one computed afresh, then splits the rest at its line ends. Both rely on
// draft_identity, so a change to its escaping or cutting makes drafts already stored read as
// other_caller.
constexpr std::string_view MARK = "VORLAN draft 2\n";
constexpr std::string_view MARK_1 = "VORLAN draft 1\n";
constexpr std::string_view CR_LF = "\r\n";
constexpr std::string_view SOFT_END_2 = " \x8D\n";
constexpr std::string_view SOFT_END_1 = " \x8D";
constexpr std::string_view CUT_NAME = "\\#";

static_assert(SOFT_END_1[1] == static_cast<char>(SOFT_END[1]));
// The largest draft written is one its reader takes whole.
static_assert(MARK.size() + MAX_OWNER_LINE + 1 +
                  size_t{MAX_LINES} * (size_t{LINE_CAPACITY} + SOFT_END_2.size()) <=
              MAX_DRAFT_BYTES);

// The byte is taken as unsigned because a signed char would put 80h and above below 0x20; those
// bytes pass through unchanged. An escape is four characters, which with the terminator fills hex:
// a backslash becomes \x5C.
void append_written(std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == '\\') {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
    } else {
        out += c;
    }
}

// FNV-1a of 64 bits: what named a caller's file before SHA-256 did.
std::string old_digest(std::string_view caller) {
    // The multiplication is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
    uint64_t h = 14695981039346656037ull;
    for (const char c : caller) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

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

std::string draft_identity(std::string_view caller) {
    std::string out;
    for (const char c : caller) append_written(out, c);
    if (out.size() <= MAX_OWNER_LINE) return out;
    const std::string digest = sha256_hex(caller);
    // 256 less 2 for CUT_NAME and 64 hex digits leaves 190 bytes for the start of the name.
    const size_t room = MAX_OWNER_LINE - CUT_NAME.size() - digest.size();
    out.clear();
    for (const char c : caller) {
        std::string piece;
        append_written(piece, c);
        // Stops before a piece that does not fit whole, so an escape is never split: with 188
        // bytes used, a four-byte escape would reach 192, and the cut falls at 188.
        if (out.size() + piece.size() > room) break;
        out += piece;
    }
    out += CUT_NAME;
    return out + digest;
}

seam::DraftOwner draft_owner(std::string_view caller) {
    return {sha256_hex(caller), draft_identity(caller), old_digest(caller)};
}

std::string draft_bytes(const LineTable& table, std::string_view caller) {
    std::string out(MARK);
    out += draft_identity(caller);
    out += '\n';
    for (int16_t i = 0; i < table.line_count; ++i) {
        const MessageLine& line = *table.lines[i];
        out.append(line.text, static_cast<size_t>(line.length));
        out += line.soft_break != 0 ? SOFT_END_2 : CR_LF;
    }
    return out;
}

// taken is emptied first and filled only for whole and partial, so the other results leave it
// empty.
DraftRead read_draft(std::string_view bytes, std::string_view caller,
                     std::vector<DraftLine>& taken) {
    taken.clear();
    std::string_view soft_end;
    if (bytes.substr(0, MARK.size()) == MARK) {
        soft_end = SOFT_END_2;
    } else if (bytes.substr(0, MARK_1.size()) == MARK_1) {
        soft_end = SOFT_END_1;
    } else {
        return DraftRead::unreadable;
    }
    // More than a draft can be: the lines of its beginning.
    bool whole = bytes.size() <= MAX_DRAFT_BYTES;
    bytes = bytes.substr(0, MAX_DRAFT_BYTES);
    // Both marks have the same length, so this also strips the mark of version 1.
    bytes.remove_prefix(MARK.size());
    const size_t end_of_identity = bytes.find('\n');
    if (end_of_identity == std::string_view::npos) return DraftRead::unreadable;
    if (bytes.substr(0, end_of_identity) != draft_identity(caller)) return DraftRead::other_caller;
    bytes.remove_prefix(end_of_identity + 1);
    std::vector<DraftLine> lines;
    DraftLine line;
    size_t i = 0;
    while (i < bytes.size()) {
        const std::string_view rest = bytes.substr(i);
        const bool hard = rest.substr(0, CR_LF.size()) == CR_LF;
        const bool soft = !hard && rest.substr(0, soft_end.size()) == soft_end;
        if (!hard && !soft) {
            const char c = bytes[i];
            // Line ends are tested before this, so a line of exactly 79 characters followed by its
            // end is accepted, while an 80th character is a fault. A CR without LF is kept as
            // text.
            if (c == '\0' || c == '\n' || line.text.size() == static_cast<size_t>(LINE_CAPACITY)) {
                whole = false;
                break;
            }
            line.text += c;
            ++i;
            continue;
        }
        // Reached when a 375th line meets its end; the 374 before it are kept.
        if (lines.size() == static_cast<size_t>(MAX_LINES)) {
            whole = false;  // the lines past the message's limit stay out
            line = DraftLine{};
            break;
        }
        line.soft_break = soft;
        lines.push_back(std::move(line));
        line = DraftLine{};
        i += hard ? CR_LF.size() : soft_end.size();
    }
    // A line without its end: cut short, or a fault in it. Its text so far
    // is the caller's.
    if (!line.text.empty()) {
        whole = false;
        // The unfinished line counts towards the limit too. A fault right at the start of a line
        // has no text and adds nothing here.
        if (lines.size() < static_cast<size_t>(MAX_LINES)) lines.push_back(std::move(line));
    }
    // A valid header with no lines behind it also ends here, so partial and whole always bring at
    // least one line.
    if (lines.empty()) return DraftRead::unreadable;
    taken = std::move(lines);
    return whole ? DraftRead::whole : DraftRead::partial;
}

}  // namespace vorlan

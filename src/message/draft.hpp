// A draft: the text of a message that a call ended before it was saved,
// kept for the same caller's next call. Its bytes are a header of two lines,
// the mark "VORLAN draft 2" and the owner line naming the caller (bytes
// below 20h, DEL and the backslash written as \xNN), then the message in
// MSGTMP's written form (msgtmp.hpp) with a LF behind every soft line end:
// no line's text holds a LF, so a blank and 8Dh without one are characters
// the caller typed. A sysop can read a draft as it is, a line of the message
// a line of the file.
//
// A name whose owner line would pass MAX_OWNER_LINE is cut there and ends in
// "\#" and the SHA-256 of the whole name: every other backslash of a
// written name begins \x, so no other name's line is the same.
//
// Drafts of version 1, without the LF, are read as they were written. A
// draft that is not whole (cut short, past the message's limits, a byte no
// draft holds) gives back the lines before the fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "message/message.hpp"
#include "seam/backends.hpp"

namespace vorlan {

constexpr size_t MAX_DRAFT_BYTES = seam::DraftStore::MAX_BYTES;
constexpr size_t MAX_OWNER_LINE = 256;

struct DraftLine {
    std::string text;
    bool soft_break = false;
};

// The message holds text: a character other than a blank.
bool holds_text(const LineTable& table);

// The caller as the draft's second line names them.
std::string draft_identity(std::string_view caller);

// Whose draft it is, for the store: the file's digest (SHA-256 of the
// name), the owner line, and the digest that named the file before.
seam::DraftOwner draft_owner(std::string_view caller);

// The draft's bytes for the message of this caller.
std::string draft_bytes(const LineTable& table, std::string_view caller);

// whole: every line taken; partial: the lines before a fault (at least
// one); unreadable: not a draft this program can read anything of.
enum class DraftRead { whole, partial, other_caller, unreadable };
DraftRead read_draft(std::string_view bytes, std::string_view caller,
                     std::vector<DraftLine>& lines);

}  // namespace vorlan

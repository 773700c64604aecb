// A draft: the text of a message that a call ended before it was saved,
// kept for the same caller's next call. Its bytes are a header of two lines,
// the mark "VORLAN draft 1" and the caller's identity (bytes below 20h, DEL
// and the backslash written as \xNN), then the message in MSGTMP's written
// form (msgtmp.hpp): a sysop can read a draft as it is.
//
// Reading a draft checks everything: the mark, the caller, at most
// MAX_LINES lines of at most LINE_CAPACITY characters, every line ended. A
// draft that fails is no draft: it is reported, never half taken.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "message/message.hpp"
#include "seam/backends.hpp"

namespace vorlan {

constexpr size_t MAX_DRAFT_BYTES = seam::DraftStore::MAX_BYTES;

struct DraftLine {
    std::string text;
    bool soft_break = false;
};

// The message holds text: a character other than a blank.
bool holds_text(const LineTable& table);

// The caller's identity as the draft's second line writes it.
std::string draft_identity(std::string_view caller);

// The draft's bytes for the message of this caller.
std::string draft_bytes(const LineTable& table, std::string_view caller);

enum class DraftRead { taken, other_caller, corrupt };
// The lines of a draft's bytes, when it is this caller's and whole.
DraftRead read_draft(std::string_view bytes, std::string_view caller,
                     std::vector<DraftLine>& lines);

}  // namespace vorlan

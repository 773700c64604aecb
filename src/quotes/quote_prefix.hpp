// Quoted lines that say who wrote them: " XX> " before each line, from the
// initials of the answered author's name (the setting VORLAN_QUOTE_AUTHOR).
// Lines that carry a quote prefix already are left as they are; a quoted
// paragraph is wrapped again so that its lines, prefix and all, fit.
#pragma once

#include <string>

#include "editor/editor.hpp"
#include "editor/lines.hpp"
#include "quotes/quote_buffer.hpp"

namespace vorlan {

// The longest line a prefixed quote makes: the line store takes it in
// without a word.
constexpr int16_t QUOTE_LINE_LIMIT = QUIET_LINE_LIMIT;

// " XX> ": the first letters of the name's first and last words, upper case
// where code page 437 has it; a name of one word gives one letter. "" for
// an empty name, " > " for a name without a letter.
std::string quote_prefix(const std::string& author);
// A ">" within the first six columns with only blanks and at most three
// letters before it (" > ", " XX> ", "XX>").
bool has_quote_prefix(const char* line);
// The lines the marks (in ascending order) put into the message: a run of
// marked lines of one paragraph joined (a piece that continues runs on, a
// 20h 8Dh inside is a soft end, so one blank) and wrapped to fit behind
// the prefix; a line with a prefix of its own as it is.
PlainLines prefixed_quotes(const Quotes& quotes);

}  // namespace vorlan

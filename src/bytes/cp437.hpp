// Code page 437, the PC's character set: what each byte looks like as a
// Unicode character, and back. Bytes below 80h are ASCII and map to
// themselves, control bytes included, so that text and ANSI sequences pass
// through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlan::bytes::cp437 {

// The character byte shows on a PC screen.
char32_t to_unicode(uint8_t byte);

// The byte that shows cp; -1 when code page 437 has no such character.
int from_unicode(char32_t cp);

// A text a host gave (the author's name, say) in code page 437: decoded
// when it is valid UTF-8, a character code page 437 lacks left out; else
// taken as code page 437 bytes already, as it is.
std::string from_host_text(std::string_view text);

}  // namespace vorlan::bytes::cp437

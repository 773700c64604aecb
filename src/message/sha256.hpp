// SHA-256, for the names drafts are kept under: a digest that nobody can
// make two callers' names meet in, written here so that the program needs
// no library beyond the standard one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlan {

std::array<uint8_t, 32> sha256(std::string_view bytes);

// The digest in 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace vorlan

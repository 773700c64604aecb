// The line options' stages, made by name: "lean", "utf8", "telnet", "vt", "crlf".
#pragma once

#include <memory>
#include <string_view>

#include "platform/line_filter.hpp"

namespace vorlan::platform {

// nullptr: no stage has that name.
std::unique_ptr<LineFilter> make_line_filter(std::string_view name);

}  // namespace vorlan::platform

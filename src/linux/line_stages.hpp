// The line options' stages, made by name: "lean", "utf8", "telnet", "vt", "bbs", "crlf".
#pragma once

#include <memory>
#include <string_view>

#include "bytes/line_stage.hpp"

namespace vorlan::os {

// nullptr: no stage has that name.
std::unique_ptr<bytes::LineStage> make_line_stage(std::string_view name);

}  // namespace vorlan::os

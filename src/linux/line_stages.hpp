// The line options' stages, made by name: "lean", "utf8", "telnet", "vt", "bbs", "crlf";
// and the chain of a line, with the caller's character set the host told.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/line_stage.hpp"
#include "bytes/stage_chain.hpp"
#include "seam/backends.hpp"

namespace vorlan::os {

// nullptr: no stage has that name.
std::unique_ptr<bytes::LineStage> make_line_stage(std::string_view name);

// The chain of a line with these options, for a caller whose character set
// the host told as `charset`. Where it told none, the option utf8 means a
// UTF-8 caller, both ways, as it always did. Where it told one, that
// decides: a UTF-8 caller's keys are decoded (learnt from the caller's own
// bytes with from_caller), a code page 437 caller's pass as they are, and
// the option utf8 only says that the program itself sends UTF-8 to a UTF-8
// caller; without it the host converts the program's output (or nothing
// needs to). False, with why, as StageChain::build.
bool build_line_stages(bytes::StageChain& chain, std::vector<std::string> options,
                       seam::Settings::Charset charset, std::string* why = nullptr);

}  // namespace vorlan::os

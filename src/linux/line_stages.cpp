// The line options' stages, made by name. A name without a stage is
// refused, and a line that asks for it cannot be opened.
#include "linux/line_stages.hpp"

#include <algorithm>

#include "bytes/crlf_stage.hpp"
#include "bytes/telnet_stage.hpp"
#include "bytes/utf8_stage.hpp"
#include "bytes/vt_stage.hpp"
#include "lean/lean_stage.hpp"

namespace vorlan::os {

// Names match exactly, case included, and each call makes a new stage. "vt" and "bbs" give the
// same class, told apart only by the keyboard; nullptr marks an unknown name.
std::unique_ptr<bytes::LineStage> make_line_stage(std::string_view name) {
    if (name == "telnet") return std::make_unique<bytes::TelnetStage>();
    if (name == "utf8") return std::make_unique<bytes::Utf8Stage>();
    if (name == "vt") return std::make_unique<bytes::VtStage>(bytes::Keyboard::vt);
    if (name == "bbs") return std::make_unique<bytes::VtStage>(bytes::Keyboard::bbs);
    if (name == "crlf") return std::make_unique<bytes::CrLfStage>();
    if (name == "lean") return std::make_unique<lean::LeanStage>();
    return nullptr;
}

// Takes the options by value, so the edits below never reach the caller's list.
bool build_line_stages(bytes::StageChain& chain, std::vector<std::string> options,
                       seam::Settings::Charset charset, std::string* why) {
    using Charset = seam::Settings::Charset;
    if (charset == Charset::not_told) return chain.build(options, make_line_stage, why);
    const auto utf8 = std::find(options.begin(), options.end(), "utf8");
    const bool encodes = utf8 != options.end();
    // encodes is worked out before this because the erase invalidates the iterator.
    if (encodes) options.erase(utf8);
    // The stage goes to the end wherever the option stood: {"utf8", "telnet"} with from_caller
    // becomes {"telnet", "utf8"}, with encodes true. With cp437, {"utf8"} becomes an empty list,
    // so nothing is converted.
    if (charset != Charset::cp437) options.emplace_back("utf8");
    const auto caller = charset == Charset::from_caller ? bytes::Utf8Stage::Caller::unknown
                                                        : bytes::Utf8Stage::Caller::utf8;
    return chain.build(
        options,
        [&](std::string_view name) -> std::unique_ptr<bytes::LineStage> {
            if (name == "utf8") return std::make_unique<bytes::Utf8Stage>(caller, encodes);
            return make_line_stage(name);
        },
        why);
}

}  // namespace vorlan::os

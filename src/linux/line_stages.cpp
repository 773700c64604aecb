// The line options' stages, made by name. A name without a stage is
// refused, and a line that asks for it cannot be opened.
#include "linux/line_stages.hpp"

#include "bytes/crlf_stage.hpp"
#include "bytes/telnet_stage.hpp"
#include "bytes/utf8_stage.hpp"
#include "bytes/vt_stage.hpp"
#include "lean/lean_stage.hpp"

namespace vorlan::os {

std::unique_ptr<bytes::LineStage> make_line_stage(std::string_view name) {
    if (name == "telnet") return std::make_unique<bytes::TelnetStage>();
    if (name == "utf8") return std::make_unique<bytes::Utf8Stage>();
    if (name == "vt") return std::make_unique<bytes::VtStage>(bytes::Keyboard::vt);
    if (name == "bbs") return std::make_unique<bytes::VtStage>(bytes::Keyboard::bbs);
    if (name == "crlf") return std::make_unique<bytes::CrLfStage>();
    if (name == "lean") return std::make_unique<lean::LeanStage>();
    return nullptr;
}

}  // namespace vorlan::os

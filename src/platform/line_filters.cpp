// The line options' stages, made by name. A name without a stage is
// refused, and a line that asks for it cannot be opened.
#include "platform/line_filters.hpp"

#include "platform/crlf_filter.hpp"
#include "platform/lean_filter.hpp"
#include "platform/telnet_filter.hpp"
#include "platform/utf8_filter.hpp"
#include "platform/vt_filter.hpp"

namespace vorlan::platform {

std::unique_ptr<LineFilter> make_line_filter(std::string_view name) {
    if (name == "telnet") return std::make_unique<TelnetFilter>();
    if (name == "utf8") return std::make_unique<Utf8Filter>();
    if (name == "vt") return std::make_unique<VtFilter>();
    if (name == "lean") return std::make_unique<LeanFilter>();
    if (name == "crlf") return std::make_unique<CrLfFilter>();
    return nullptr;
}

}  // namespace vorlan::platform

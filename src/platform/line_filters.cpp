// The line options' stages. None is built yet, so every option is refused
// and a line that asks for one cannot be opened.
#include "platform/line_filters.hpp"

namespace vorlan::platform {

std::unique_ptr<LineFilter> make_line_filter(std::string_view name) {
    (void)name;
    return nullptr;
}

}  // namespace vorlan::platform

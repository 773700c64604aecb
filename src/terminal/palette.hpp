// Colours of what only the extended keys show. The rest of the screen's
// colours stay with the code that draws them.
#pragma once

#include <cstdint>

namespace vorlan {

constexpr int16_t BLOCK_BACKGROUND = 44;  // blue behind the text of a marked block
constexpr int16_t PLAIN_BACKGROUND = 40;  // black, the BBS screen's own, after it

}  // namespace vorlan

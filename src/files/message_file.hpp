// Ctrl-K D: the message saved into MSGTMP.
#pragma once

#include "message/message.hpp"
#include "message/msgtmp.hpp"

namespace vorlan {

// 1 when the whole message was written and the file closed; 0 after the
// failure has been reported on row 1.
int save_message(Workspace& ws);

}  // namespace vorlan

// Sysop access: the password of the command line, then import and export.
#pragma once

#include "message/message.hpp"

namespace vorlan {

void sysop_login(Workspace& ws);  // may end the process with exit code 2
void import_file(Workspace& ws);
void export_file(Workspace& ws);

// Ends the zero-terminated text at its first LF, if it has one.
void cut_at_newline(char* text);

}  // namespace vorlan

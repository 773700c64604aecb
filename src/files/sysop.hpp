// Sysop access: the password of the command line, then import and export.
#pragma once

#include "message/message.hpp"

namespace vorlan {

constexpr int16_t PASSWORD_LIMIT = 20;

// The sysop's password from the command line, and whether import and export
// are open.
struct SysopAccess {
    uint16_t password_given = 0;                   // option P with a well-formed bracket
    uint16_t sysop_access = 0;                     // import and export allowed; never cleared
    char sysop_password[PASSWORD_LIMIT + 1] = {};  // from option P, zero-terminated
};

void sysop_login(Workspace& ws, SysopAccess& sysop);  // may end the process with exit code 2
void import_file(Workspace& ws);
void export_file(Workspace& ws);

// Ends the zero-terminated text at its first LF, if it has one.
void cut_at_newline(char* text);

}  // namespace vorlan

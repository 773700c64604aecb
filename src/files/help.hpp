// The two help screens, read from text files the sysop supplies.
#pragma once

#include "message/message.hpp"

namespace vorlan {

constexpr const char* EDITOR_HELP_FILE = "VORLHELP.TXT";
constexpr const char* QUOTE_HELP_FILE = "QVORLHLP.TXT";
constexpr const char* EXTENDED_HELP_FILE = "XVORLHLP.TXT";  // the extended keys' page

// Clears the screen, writes the whole file, prompts and waits for a key.
// 1 when shown; 0 when the file did not open (the screen is untouched).
int page_help_file(Workspace& ws, const char* name);
// The editor's help: page_help_file, then the window and row 1 repainted.
// With the extended keys, their page follows when the sysop has one.
int show_help(Workspace& ws, bool extended = false);

}  // namespace vorlan

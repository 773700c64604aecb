// A file put in place of another is first written beside it under a name of
// its own, "<name>.vorlan-" and six characters of mkstemp's, and held
// locked (flock) while it is written; a process killed before its rename
// leaves it there. The next start removes such leftovers of the exchange
// file: only names of exactly that form (the name itself regardless of
// case, as the host's file names go), only regular files of this user's,
// only when no live write holds the lock and the last write to it is a
// minute old or more. Another editor's write in the same directory holds
// its lock, and is seconds old at most: it stays.
#pragma once

#include <string>

namespace vorlan::os {

// The template for mkstemp of a replacement of path.
std::string replacement_template(const std::string& path);

// Removes what killed replacements of path left in its directory.
void remove_dead_replacements(const std::string& path);

}  // namespace vorlan::os

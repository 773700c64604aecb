// File names as DOS hosts see them, the host's exchange file, and its
// removal on an abandoned message.
#include "linux/host_files.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vorlan::os {

namespace {

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the letters a to z are folded; other bytes, those of UTF-8 names included, must match
// exactly.
bool same_regardless_of_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

HostSettings HostSettings::from(const char* exchange_name, const char* msgtmp, const char* abort) {
    HostSettings settings;
    settings.exchange_name = exchange_name;
    // An empty variable counts as unset, and the exchange file then keeps its own name.
    settings.exchange_file = msgtmp != nullptr && *msgtmp != '\0' ? msgtmp : exchange_name;
    // The case does not matter, so "REMOVE" works too; any other value leaves the file in place.
    settings.remove_on_abort = abort != nullptr && same_regardless_of_case("remove", abort);
    return settings;
}

HostSettings HostSettings::from_environment(const char* exchange_name) {
    return from(exchange_name, std::getenv("VORLAN_MSGTMP"), std::getenv("VORLAN_ABORT"));
}

// Only the last part of the path is matched without case; the directories before it must be
// spelled as on disk. When nothing matches, the path comes back unchanged, so a file to be created
// gets the name asked for.
std::string find_regardless_of_case(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) return path;
    const size_t slash = path.rfind('/');
    // The slash stays on, so that "/NAME" searches "/" and not an empty directory name.
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return path;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return path;
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (!same_regardless_of_case(entry->d_name, base)) continue;
        // readdir() gives no fixed order, so the lowest name in byte order wins: of "Note.txt" and
        // "NOTE.TXT", a search for "note.txt" returns "NOTE.TXT".
        if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    }
    ::closedir(dir);
    if (found.empty()) return path;
    return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

std::string HostFiles::path_of(const std::string& name) const {
    // The exchange name is swapped for the configured file first, and that path then goes through
    // the same search on disk.
    const bool exchange = same_regardless_of_case(name, settings_.exchange_name);
    return find_regardless_of_case(exchange ? settings_.exchange_file : name);
}

std::unique_ptr<seam::TextStream> HostFiles::open_read(const std::string& name) {
    return inner_.open_read(path_of(name));
}

std::unique_ptr<seam::TextStream> HostFiles::open_write(const std::string& name) {
    return inner_.open_write(path_of(name));
}

std::unique_ptr<seam::TextStream> HostFiles::open_replace(const std::string& name) {
    return inner_.open_replace(path_of(name));
}

bool HostFiles::remove(const std::string& name) {
    return inner_.remove(path_of(name));
}

void HostExit::end(int code) {
    // Once only: an ending inside the hook (a signal, say) must not loop.
    seam::EndingHook* hook = hook_;
    // Cleared before the call, so a nested end() finds no hook and goes straight on to the removal
    // check.
    hook_ = nullptr;
    const bool kept = hook != nullptr && hook->before_end(code);
    // The file goes only on a nonzero code, with removal switched on, and when the hook did not
    // return true. This has to happen before inner_.end(), which does not come back.
    if (code != 0 && files_.settings().remove_on_abort && !kept)
        files_.remove(files_.settings().exchange_name);
    inner_.end(code);
    __builtin_unreachable();  // seam::Exit::end never returns
}

}  // namespace vorlan::os

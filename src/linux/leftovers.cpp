// Finding and removing what killed replacements left, without following,
// opening for writing or waiting on anything found.
#include "linux/leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string_view>

namespace vorlan::os {

namespace {

constexpr std::string_view MARK = ".vorlan-";
constexpr size_t RANDOM = 6;                // the XXXXXX mkstemp fills
constexpr int64_t DEAD_AFTER_SECONDS = 60;  // a write takes well under a second

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool mkstemp_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// name is base, MARK and six characters of mkstemp's.
bool replacement_of(std::string_view base, std::string_view name) {
    if (name.size() != base.size() + MARK.size() + RANDOM) return false;
    for (size_t i = 0; i < base.size(); ++i) {
        if (fold(name[i]) != fold(base[i])) return false;
    }
    if (name.substr(base.size(), MARK.size()) != MARK) return false;
    for (const char c : name.substr(base.size() + MARK.size())) {
        if (!mkstemp_character(c)) return false;
    }
    return true;
}

}  // namespace

std::string replacement_template(const std::string& path) {
    return path + std::string(MARK) + std::string(RANDOM, 'X');
}

void remove_dead_replacements(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return;
    const int at = ::dirfd(dir);
    const int64_t now = int64_t{std::time(nullptr)};
    while (const dirent* entry = ::readdir(dir)) {
        if (!replacement_of(base, entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - int64_t{st.st_mtime} < DEAD_AFTER_SECONDS)
            continue;
        const int fd =
            ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        // A write that still holds its lock is alive, whatever its age.
        if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(at, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace vorlan::os

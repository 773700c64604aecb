#include "linux/draft_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vorlan::os {

namespace {

constexpr const char* PREFIX = "draft-";

// FNV-1a, 64 bits: a name of fixed length for any identity.
uint64_t digest(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// A regular file of this user, or nothing to touch.
bool ours(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

LinuxDraftStore::LinuxDraftStore(std::string directory, int days, seam::Diagnostics& diagnostics)
    : directory_(std::move(directory)), days_(days), diagnostics_(diagnostics) {}

std::string LinuxDraftStore::file_name(const std::string& caller) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%016llx", PREFIX,
                  static_cast<unsigned long long>(digest(caller)));
    return name;
}

std::string LinuxDraftStore::path_of(const std::string& caller) const {
    return directory_ + "/" + file_name(caller);
}

bool LinuxDraftStore::open_store() {
    if (usable_ >= 0) return usable_ == 1;
    usable_ = 0;
    if (directory_.empty()) return false;
    if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
        diagnostics_.write(("vorlan: the draft store " + directory_ +
                            " cannot be made: " + std::strerror(errno) + "\n")
                               .c_str());
        return false;
    }
    struct stat st {};
    if (::lstat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        diagnostics_.write(("vorlan: the draft store " + directory_ +
                            " is no directory of this user's; no drafts are kept\n")
                               .c_str());
        return false;
    }
    if ((st.st_mode & 0777) != 0700) ::chmod(directory_.c_str(), 0700);
    usable_ = 1;
    // Old drafts go unasked.
    if (DIR* dir = ::opendir(directory_.c_str())) {
        // In 64 bits: days of seconds pass what a 32-bit time_t holds.
        const int64_t oldest = int64_t{std::time(nullptr)} - int64_t{days_} * 24 * 60 * 60;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, PREFIX, std::strlen(PREFIX)) != 0) continue;
            const std::string path = directory_ + "/" + entry->d_name;
            struct stat file {};
            if (::lstat(path.c_str(), &file) == 0 && ours(file) && int64_t{file.st_mtime} < oldest)
                ::unlink(path.c_str());
        }
        ::closedir(dir);
    }
    return true;
}

seam::DraftStore::Found LinuxDraftStore::read(const std::string& caller, std::string& bytes) {
    bytes.clear();
    if (!open_store()) return Found::none;
    const std::string path = path_of(caller);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Found::none;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !ours(st)) {
        ::close(fd);
        return Found::none;
    }
    // No more than a draft can hold is read, whatever the file's size.
    char buffer[4096];
    while (bytes.size() <= MAX_BYTES) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    if (bytes.size() > MAX_BYTES) {
        bytes.resize(MAX_BYTES);
        return Found::cut;
    }
    return Found::draft;
}

bool LinuxDraftStore::write(const std::string& caller, const std::string& bytes) {
    if (!open_store()) return false;
    const std::string path = path_of(caller);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // 0600, a name of its own
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            ok = false;
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // Only a regular file of ours is replaced: a link or a directory in its
    // place stays as it is (rename never follows a link).
    struct stat st {};
    if (ok && ::lstat(path.c_str(), &st) == 0 && !ours(st)) ok = false;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

void LinuxDraftStore::remove(const std::string& caller) {
    if (!open_store()) return;
    const std::string path = path_of(caller);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && ours(st)) ::unlink(path.c_str());
}

}  // namespace vorlan::os

// The store's files: what each name holds for a caller, read without
// following, blocking or opening anything that is no regular file of ours.
#include "linux/draft_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

#include "linux/replacement.hpp"

namespace vorlan::os {

namespace {

constexpr const char* PREFIX = "draft-";

// A regular file of this user, or nothing to touch.
bool ours(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Lowercase hexadecimal digits, as many as a digest has at most.
bool digest_digits(const std::string& key) {
    return !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

}  // namespace

LinuxDraftStore::LinuxDraftStore(std::string directory, int days, seam::Diagnostics& diagnostics)
    : directory_(std::move(directory)), days_(days), diagnostics_(diagnostics) {}

std::vector<std::string> LinuxDraftStore::file_names(const seam::DraftOwner& owner) {
    std::vector<std::string> names;
    if (!digest_digits(owner.key)) return names;
    names.push_back(PREFIX + owner.key);
    for (size_t i = 1; i < NAMES; ++i)
        names.push_back(PREFIX + owner.key + "-" + std::to_string(i));
    if (digest_digits(owner.old_key)) names.push_back(PREFIX + owner.old_key);
    return names;
}

void LinuxDraftStore::say(const std::string& line) {
    if (std::find(said_.begin(), said_.end(), line) != said_.end()) return;
    said_.push_back(line);
    diagnostics_.write(line.c_str());
}

bool LinuxDraftStore::open_store() {
    if (usable_) return true;
    if (directory_.empty()) return false;
    if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
        say("vorlan: the draft store " + directory_ + " cannot be made: " + std::strerror(errno) +
            "\n");
        return false;
    }
    struct stat st {};
    if (::lstat(directory_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        say("vorlan: the draft store " + directory_ +
            " is no directory of this user's; no drafts are kept\n");
        return false;
    }
    if ((st.st_mode & 0777) != 0700) ::chmod(directory_.c_str(), 0700);
    usable_ = true;
    // Old drafts go unasked.
    if (DIR* dir = ::opendir(directory_.c_str())) {
        // In 64 bits: days of seconds pass what a 32-bit time_t holds.
        const int64_t oldest = int64_t{std::time(nullptr)} - int64_t{days_} * 24 * 60 * 60;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, PREFIX, std::strlen(PREFIX)) != 0) continue;
            const std::string path = path_of(entry->d_name);
            struct stat file {};
            if (::lstat(path.c_str(), &file) == 0 && ours(file) && int64_t{file.st_mtime} < oldest)
                ::unlink(path.c_str());
        }
        ::closedir(dir);
    }
    return true;
}

LinuxDraftStore::Holds LinuxDraftStore::look(const std::string& name, const seam::DraftOwner& owner,
                                             bool old_name, std::string* bytes, bool* cut) const {
    const std::string path = path_of(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Holds::nothing : Holds::other;
    // Only a regular file of ours is opened, and only for reading.
    if (!ours(st)) return Holds::other;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Holds::nothing : Holds::other;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !ours(opened) || opened.st_ino != st.st_ino) {
        ::close(fd);
        return Holds::other;
    }
    // No more than a draft can hold is read, whatever the file's size.
    std::string read;
    char buffer[4096];
    while (read.size() <= MAX_BYTES) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            read.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    const bool more = read.size() > MAX_BYTES;
    if (more) read.resize(MAX_BYTES);
    // The second line names the caller. A file without one is this caller's
    // own under this caller's digest; under the old, weaker one it may be
    // anybody's.
    const size_t first = read.find('\n');
    const size_t second = first == std::string::npos ? first : read.find('\n', first + 1);
    if (second != std::string::npos) {
        if (std::string_view(read).substr(first + 1, second - first - 1) != owner.line)
            return Holds::other;
    } else if (old_name) {
        return Holds::other;
    }
    if (bytes != nullptr) *bytes = std::move(read);
    if (cut != nullptr) *cut = more;
    return Holds::draft;
}

seam::DraftStore::Found LinuxDraftStore::read(const seam::DraftOwner& owner, std::string& bytes) {
    bytes.clear();
    if (!open_store()) return Found::none;
    const std::vector<std::string> names = file_names(owner);
    for (size_t i = 0; i < names.size(); ++i) {
        bool cut = false;
        if (look(names[i], owner, i >= NAMES, &bytes, &cut) == Holds::draft)
            return cut ? Found::cut : Found::draft;
    }
    bytes.clear();
    return Found::none;
}

bool LinuxDraftStore::write(const seam::DraftOwner& owner, const std::string& bytes) {
    if (!open_store()) return false;
    const std::vector<std::string> names = file_names(owner);
    const std::string failed = "vorlan: a draft could not be kept in " + directory_ + ": ";
    // The caller's draft is replaced where it is, else the first free name
    // is taken.
    std::string target;
    std::string free;
    for (size_t i = 0; i < names.size() && i < NAMES; ++i) {
        const Holds holds = look(names[i], owner, false);
        if (holds == Holds::draft) {
            target = names[i];
            break;
        }
        if (holds == Holds::nothing && free.empty()) free = names[i];
    }
    if (target.empty()) target = free;
    if (target.empty()) {
        say(failed + "its names are taken by files that are no drafts of this caller's\n");
        return false;
    }
    {
        // 0600, under a name of its own.
        Replacement draft(path_of(PREFIX + owner.key + ".XXXXXX"), path_of(target), false);
        int error = draft.write(bytes) && draft.finish() ? 0 : draft.error();
        // What came in the way meanwhile stays as it is (rename never follows
        // a link, but it would replace one).
        if (error == 0 && look(target, owner, false) == Holds::other) error = EEXIST;
        if (error == 0 && !draft.put_in_place()) error = draft.error();
        if (error != 0) {
            say(failed + std::strerror(error) + "\n");
            return false;
        }
    }
    // One draft a caller: a copy under another of its names goes.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != target && look(names[i], owner, i >= NAMES) == Holds::draft)
            ::unlink(path_of(names[i]).c_str());
    }
    const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // the rename on the disk too
        ::close(dir);
    }
    return true;
}

void LinuxDraftStore::remove(const seam::DraftOwner& owner) {
    if (!open_store()) return;
    const std::vector<std::string> names = file_names(owner);
    for (size_t i = 0; i < names.size(); ++i) {
        if (look(names[i], owner, i >= NAMES) == Holds::draft) ::unlink(path_of(names[i]).c_str());
    }
}

}  // namespace vorlan::os

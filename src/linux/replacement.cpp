// The steps of a replacement, each one refused once a step before it failed,
// so that a caller may run them in a row and look at the outcome once.
#include "linux/replacement.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace vorlan::os {

Replacement::Replacement(std::string name_template, std::string target, bool locked)
    : path_(std::move(name_template)), target_(std::move(target)) {
    // mkostemp() writes the chosen name over the X's in path_ itself, the name later renamed or
    // unlinked.
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        failed();
        // No file was made, so the destructor must find no name to unlink.
        path_.clear();
        return;
    }
    if (locked) ::flock(fd_, LOCK_EX | LOCK_NB);
}

Replacement::~Replacement() {
    // fclose() closes fd_ too, so only one of the two may run.
    if (file_ != nullptr) {
        std::fclose(file_);
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!placed_ && !path_.empty()) ::unlink(path_.c_str());
}

bool Replacement::failed() {
    // The first error stays. An errno of 0 becomes EIO, since ok() reads 0 as success.
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
}

bool Replacement::set_mode(mode_t mode) {
    if (!ok()) return false;
    return ::fchmod(fd_, mode) == 0 || failed();
}

FILE* Replacement::stream(const char* mode) {
    if (!ok()) return nullptr;
    file_ = ::fdopen(fd_, mode);
    if (file_ == nullptr) failed();
    return file_;
}

bool Replacement::write(const std::string& bytes) {
    size_t done = 0;
    while (ok() && done < bytes.size()) {
        // A write may take only a part: if 6 of 10 bytes go, done is 6 and the next call asks for
        // 4. EINTR just tries again.
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            failed();
        }
    }
    return ok();
}

bool Replacement::finish() {
    if (fd_ < 0) return false;
    // The descriptor is closed whatever failed before.
    const bool flushed = file_ == nullptr || std::fflush(file_) == 0;
    // fsync() sees only what the kernel has, so the stream's buffer is flushed first.
    if (!flushed || ::fsync(fd_) != 0) failed();
    const bool closed = file_ != nullptr ? std::fclose(file_) == 0 : ::close(fd_) == 0;
    if (!closed) failed();
    // Both are forgotten even when the close failed, so the destructor does not close them again.
    file_ = nullptr;
    fd_ = -1;
    return ok();
}

bool Replacement::put_in_place() {
    // An open descriptor means finish() has not run yet.
    if (!ok() || fd_ >= 0) return false;
    if (::rename(path_.c_str(), target_.c_str()) != 0) return failed();
    placed_ = true;
    return true;
}

}  // namespace vorlan::os

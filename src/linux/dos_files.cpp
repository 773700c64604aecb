// Text-mode streams over stdio's buffered FILE, opened in binary mode: the
// CR LF and 1Ah rules are applied here, byte by byte.
#include "linux/dos_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "linux/leftovers.hpp"
#include "linux/replacement.hpp"
#include "linux/signals.hpp"

namespace vorlan::os {

namespace {

constexpr int END_OF_TEXT = 0x1A;
constexpr size_t BUFFER_SIZE = 64 * 1024;

// Opens name without waiting and keeps it only when it is a regular file.
// A FIFO or a device named where a file belongs would block open() (a FIFO
// until a writer comes) or stream for ever; a directory is no file either.
// Each is refused here, so the operation takes its usual failure path.
int open_regular(const std::string& name, int flags) {
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

class DosStream : public seam::TextStream {
  public:
    explicit DosStream(FILE* file) : file_(file) {
        std::setvbuf(file_, nullptr, _IOFBF, BUFFER_SIZE);
    }
    // A new file that takes its target's place when it closes without a
    // fault.
    DosStream(std::unique_ptr<Replacement> replacement, FILE* file) : DosStream(file) {
        replacement_ = std::move(replacement);
    }
    ~DosStream() override {
        if (file_ != nullptr && !replacement_) std::fclose(file_);  // a replacement closes its own
    }
    DosStream(const DosStream&) = delete;
    DosStream& operator=(const DosStream&) = delete;

    int get() override {
        if (file_ == nullptr || ended_) return -1;
        // Once the call is over nobody waits for the rest of a file: a huge
        // help file must not hold up the ending.
        if (signals::hangup()) return -1;
        const int c = next_raw();
        if (c == EOF || c == END_OF_TEXT) {
            ended_ = true;
            return -1;
        }
        if (c != '\r') return c;
        const int after = next_raw();
        if (after == '\n') return '\n';
        pending_ = after;  // a lone CR stays a CR; the byte after it comes next
        has_pending_ = true;
        return '\r';
    }

    bool put(uint8_t byte) override {
        if (file_ == nullptr) return false;
        if (byte == '\n' && !write_raw('\r')) return false;
        return write_raw(byte);
    }

    bool error() const override { return error_; }

    bool close() override {
        if (file_ == nullptr) return false;
        FILE* file = std::exchange(file_, nullptr);
        if (replacement_) {
            // A replacement reaches the disk before it takes the old file's
            // name; one with a fault is removed.
            if (!replacement_->finish() || error_ || !replacement_->put_in_place()) error_ = true;
            replacement_.reset();
        } else if (std::fclose(file) != 0) {
            error_ = true;
        }
        return !error_;
    }

  private:
    int next_raw() {
        if (has_pending_) {
            has_pending_ = false;
            return pending_;
        }
        const int c = std::getc(file_);
        if (c == EOF && std::ferror(file_)) error_ = true;
        return c;
    }

    bool write_raw(int byte) {
        if (std::putc(byte, file_) == EOF) {
            error_ = true;
            return false;
        }
        return true;
    }

    FILE* file_;
    std::unique_ptr<Replacement> replacement_;  // none: the file is written where it is
    bool error_ = false;                        // sticky: a read or write failed
    bool ended_ = false;                        // end of file or 1Ah seen
    bool has_pending_ = false;                  // a byte read past a lone CR
    int pending_ = 0;
};

// A stream on the regular file name, opened with flags; mode is fdopen()'s.
std::unique_ptr<seam::TextStream> open_stream(const std::string& name, int flags,
                                              const char* mode) {
    const int fd = open_regular(name, flags);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DosStream>(file);
}

}  // namespace

std::unique_ptr<seam::TextStream> DosFileSystem::open_read(const std::string& name) {
    return open_stream(name, O_RDONLY, "rb");
}

std::unique_ptr<seam::TextStream> DosFileSystem::open_write(const std::string& name) {
    return open_stream(name, O_WRONLY | O_CREAT | O_TRUNC, "wb");
}

std::unique_ptr<seam::TextStream> DosFileSystem::open_replace(const std::string& name) {
    // What the name stands for now decides. A regular file keeps its mode,
    // and one this user may not write is refused as open_write refuses it.
    // A link is replaced itself: whatever it points to is never written. A
    // FIFO, a device or a directory is no file to put a message in.
    struct stat old {};
    const bool exists = ::lstat(name.c_str(), &old) == 0;
    mode_t mode = 0;
    if (exists && S_ISREG(old.st_mode)) {
        if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;
        mode = old.st_mode & 07777;
    } else if (exists && !S_ISLNK(old.st_mode)) {
        return nullptr;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0644 & ~mask;  // as open_write creates one
    }
    // Locked while it is written, so that no start-up takes it for a leftover.
    auto replacement = std::make_unique<Replacement>(replacement_template(name), name, true);
    FILE* file = replacement->set_mode(mode) ? replacement->stream("wb") : nullptr;
    if (file == nullptr) return nullptr;
    return std::make_unique<DosStream>(std::move(replacement), file);
}

bool DosFileSystem::remove(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

}  // namespace vorlan::os

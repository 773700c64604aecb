// Non-blocking descriptor access that leaves shared descriptors alone.
#include "linux/channel.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vorlan::os {

namespace {

// Gives each descriptor a way to be used without waiting and undoes it afterwards. prepare takes
// the mildest means that works: flags on each call for a socket, the descriptor as it stands, a
// description of our own from reopen, and last O_NONBLOCK on the shared one, with the old flags
// kept for release. Bytes wait in an OutputQueue until drain_queue hands them to write_some, which
// reports EAGAIN when the line is full.
bool same_file(const struct stat& a, const struct stat& b) {
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return false;
    return !S_ISCHR(a.st_mode) || a.st_rdev == b.st_rdev;
}

// A new open file description of the same tty or pipe, or -1.
int reopen(int fd, const struct stat& st, int access) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int again = ::open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (again < 0) return -1;
    struct stat st2 {};
    // /proc/self/fd of a pty master would open a new pty: check it is the same.
    if (::fstat(again, &st2) != 0 || !same_file(st, st2)) {
        ::close(again);
        // Sends prepare on to its last resort, setting the flag on the shared description.
        return -1;
    }
    return again;
}

}  // namespace

Channel::~Channel() {
    release();
}

// A negative fd succeeds and leaves the end empty. On failure the end is empty too, so nothing
// here will close fd.
bool Channel::prepare(End& end, int fd, bool owned) {
    end = End{};
    if (fd < 0) return true;
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat st {};
    if (flags < 0 || ::fstat(fd, &st) != 0) return false;
    end.original = fd;
    end.fd = fd;
    end.opened = owned;
    if (S_ISSOCK(st.st_mode)) {
        end.socket = true;
        return true;
    }
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return true;  // never blocks for long
    if ((flags & O_NONBLOCK) != 0) return true;
    if (!owned) {
        const int again = reopen(fd, st, flags & O_ACCMODE);
        if (again >= 0) {
            end.fd = again;
            end.opened = true;
            return true;
        }
        end.saved_flags = flags;
    }
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return true;
}

bool Channel::attach(int in, int out, bool owned) {
    release();
    if (!prepare(in_, in, owned)) return false;
    // One descriptor is prepared once and the end copied; release then drops the copy first, so
    // that it is closed, or its flags put back, a single time.
    if (out == in && in >= 0) {
        out_ = in_;
        shared_ = true;
        return true;
    }
    shared_ = false;
    if (!prepare(out_, out, owned)) {
        release_end(in_);
        return false;
    }
    return true;
}

ssize_t Channel::read_some(char* buffer, size_t size) {
    if (in_.fd < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        const ssize_t n =
            in_.socket ? ::recv(in_.fd, buffer, size, MSG_DONTWAIT) : ::read(in_.fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t Channel::write_some(const char* bytes, size_t size) {
    if (out_.fd < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        const ssize_t n = out_.socket ? ::send(out_.fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                      : ::write(out_.fd, bytes, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

void Channel::release_end(End& end) {
    // Flags are saved only when reopening failed, so original is then the descriptor in use.
    // Resetting the end makes a second release do nothing.
    if (end.saved_flags >= 0) ::fcntl(end.original, F_SETFL, end.saved_flags);
    if (end.opened && end.fd >= 0) ::close(end.fd);
    end = End{};
}

void Channel::release() {
    if (shared_) {
        out_ = End{};
        shared_ = false;
    }
    release_end(in_);
    release_end(out_);
}

bool OutputQueue::push(std::string_view bytes) {
    // Takes what fits and drops the rest: with a bound of 10 and 8 waiting, a push of 5 keeps 2
    // and returns false.
    const size_t room = size() >= bound_ ? 0 : bound_ - size();
    const size_t taken = bytes.size() < room ? bytes.size() : room;
    if (head_ > 0 && head_ >= data_.size() / 2) {
        data_.erase(0, head_);
        head_ = 0;
    }
    data_.append(bytes.substr(0, taken));
    return taken == bytes.size();
}

// Bytes sent stay in the string until they make up half of it, which spares moving the rest each
// time: of 100, 49 sent stay and 50 are erased.
void OutputQueue::consume(size_t n) {
    head_ += n < size() ? n : size();
    if (head_ == data_.size()) {
        clear();
    } else if (head_ >= data_.size() / 2) {
        data_.erase(0, head_);  // what went out no longer takes room
        head_ = 0;
    }
}

void OutputQueue::clear() {
    data_.clear();
    head_ = 0;
}

bool drain_queue(Channel& channel, OutputQueue& queue) {
    while (!queue.empty()) {
        // Taken anew each round, since consume may move the string under the view.
        const std::string_view bytes = queue.front();
        const ssize_t n = channel.write_some(bytes.data(), bytes.size());
        if (n > 0) {
            queue.consume(static_cast<size_t>(n));
            continue;
        }
        // True here leaves bytes in the queue, to be tried again when the line has room.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        queue.clear();  // EPIPE, ECONNRESET, EIO: nobody is there any more
        return false;
    }
    return true;
}

}  // namespace vorlan::os

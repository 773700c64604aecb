// The caller's line: opening what VORLAN_PORT<n> names, raw tty modes,
// carrier, the receive buffer and the transmit queue.
#include "linux/line.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/clock.hpp"
#include "linux/line_stages.hpp"
#include "linux/signals.hpp"
#include "linux/tty_modes.hpp"

namespace vorlan::os {

namespace {

constexpr int STDIO_IN_SLOT = 1;
constexpr int STDIO_OUT_SLOT = 2;

// What kind of file st is, for the sysop's message.
const char* kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return "a regular file";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISBLK(st.st_mode)) return "a block device";
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "no kind of file a line can be";
}

// A descriptor handed to us as the line (standard input or output, fd:N)
// must be one: a tty, a socket, or a pipe or FIFO. A regular file, a block
// device or a directory would be read as the caller's keys and overwritten
// with the screen, so it is refused before a byte moves.
bool usable_descriptor(int fd, const std::string& what, std::string& why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = what + " is not open";
        return false;
    }
    if (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode) || ::isatty(fd)) return true;
    why = what + " is " + kind_of(st) + ", not a tty, a socket or a pipe";
    return false;
}

// The value as the sysop wrote it, control bytes shown as \xNN so that they
// cannot act on the terminal the message reaches.
std::string printable(const char* value) {
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7F) {
            out += *p;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

}  // namespace

LinuxLine::~LinuxLine() = default;

bool LinuxLine::open(unsigned port) {
    if (open_) return !gone_;
    char name[32];
    std::snprintf(name, sizeof name, "VORLAN_PORT%u", port);
    const char* value = std::getenv(name);
    std::string why;
    if (open_place(value, why)) return true;
    why_not_ = std::string(name) +
               (value == nullptr ? " (not set: standard input and output)"
                                 : "=\"" + printable(value) + "\"") +
               ": " + why;
    return false;
}

bool LinuxLine::open_place(const char* value, std::string& why) {
    bytes::LinePlace place;
    if (!bytes::parse_line_place(value, place, &why)) return false;
    if (!build_line_stages(chain_, place.options, charset_, &why)) return false;
    plain_ = chain_.empty();
    int in = -1;
    int out = -1;
    bool owned = false;
    switch (place.kind) {
        case bytes::LinePlace::Kind::stdio:
            if (!usable_descriptor(STDIN_FILENO, "standard input", why) ||
                !usable_descriptor(STDOUT_FILENO, "standard output", why))
                return false;
            in = STDIN_FILENO;
            out = STDOUT_FILENO;
            stdio_ = true;
            break;
        case bytes::LinePlace::Kind::descriptor:
            if (!usable_descriptor(place.fd, "descriptor " + std::to_string(place.fd), why))
                return false;
            in = out = place.fd;
            break;
        case bytes::LinePlace::Kind::device: {
            struct stat st {};
            in = out = open_terminal(place.path.c_str(), st);
            if (in < 0) {
                why = errno == ENOTTY ? place.path + " is " + kind_of(st) + ", not a tty"
                                      : "cannot open " + place.path + ": " + std::strerror(errno);
                return false;
            }
            owned = true;
            break;
        }
    }
    if (!channel_.attach(in, out, owned)) {
        if (owned) ::close(in);
        why = "the line's descriptors cannot be used";
        return false;
    }
    if (::isatty(in)) set_up_tty(in, STDIO_IN_SLOT);
    if (out != in && ::isatty(out) && (!tty_.taken() || !same_tty(in, out)))
        set_up_tty(out, STDIO_OUT_SLOT);
    open_ = true;
    std::string start;
    chain_.start(start);
    queue_.push(start);
    return true;
}

void LinuxLine::set_up_tty(int fd, int slot) {
    const bool first = !tty_.taken();
    TtyModes& tty = first ? tty_ : tty_2_;
    if (!tty.take(fd)) return;
    if (first) {
        // A tty without modem lines (a pty) answers TIOCMGET with an error.
        int bits = 0;
        modem_ = ::ioctl(fd, TIOCMGET, &bits) == 0;
    }
    termios raw = tty.kept();
    // With modem lines CLOCAL goes off, so that the kernel reports a dropped
    // carrier as a hang-up.
    make_line(raw, !modem_);
    tty.set(raw);
    resumes_seen_ = signals::resumes();
    if (stdio_) signals::guard(slot, fd, tty.kept());
}

void LinuxLine::set_rate(uint32_t bps) {
    speed_t speed{};
    if (!open_ || !speed_for(bps, speed)) return;  // the line keeps its speed
    for (TtyModes* tty : {&tty_, &tty_2_}) {
        if (!tty->taken()) continue;
        termios t = tty->ours();
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        tty->set(t);
    }
}

int LinuxLine::peek() {
    if (!open_) return -1;
    if (output_waiting() && !refused_) drain();
    if (!has_keys()) {
        pump();
        // Only a stage holds input back, and the clock is read only then.
        if (chain_.holding()) tick(monotonic_ms());
    }
    return has_keys() ? static_cast<uint8_t>(keys_[head_]) : -1;
}

int LinuxLine::receive() {
    const int byte = peek();
    if (byte < 0) return -1;
    if (++head_ == keys_.size()) {
        keys_.clear();
        head_ = 0;
    }
    return byte;
}

bool LinuxLine::send(uint8_t byte) {
    if (!open_ || gone_) return false;
    // The editor sends byte by byte: they gather in a small array first, the
    // cheapest place for them, and go on to the queue a block at a time.
    stage_[staged_++] = static_cast<char>(byte);
    if (staged_ == STAGE_SIZE) {
        unstage();
        if (queue_.size() + unsent_.size() >= drain_mark_) drain();
    }
    return true;
}

bool LinuxLine::send_run(const uint8_t* bytes, size_t n) {
    // As send() for each byte, a piece at a time: the array fills to the
    // same points, so the queue and the stages get the same blocks.
    while (n > 0) {
        if (!open_ || gone_) return false;
        const size_t piece = n < STAGE_SIZE - staged_ ? n : STAGE_SIZE - staged_;
        std::memcpy(stage_ + staged_, bytes, piece);
        staged_ += piece;
        bytes += piece;
        n -= piece;
        if (staged_ == STAGE_SIZE) {
            unstage();
            if (queue_.size() + unsent_.size() >= drain_mark_) drain();
        }
    }
    return true;
}

void LinuxLine::unstage() {
    if (staged_ == 0) return;
    const std::string_view bytes(stage_, staged_);
    staged_ = 0;
    if (plain_) {
        queue_.push(bytes);  // past the bound, bytes are dropped
        return;
    }
    const size_t held = unsent_.size() + queue_.size();
    const size_t room = held >= TRANSMIT_BOUND ? 0 : TRANSMIT_BOUND - held;
    unsent_.append(bytes.substr(0, room));
}

int LinuxLine::caller_rows() {
    if (!open_) return 0;
    const int told = chain_.caller_rows();
    if (told > 0) return told;  // the client's own report comes first
    const int changes = signals::window_changes();
    if (tty_.taken() && changes != window_changes_seen_) {
        window_changes_seen_ = changes;
        winsize size{};
        tty_rows_ = ::ioctl(tty_.fd(), TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
    }
    return tty_rows_;
}

void LinuxLine::screen_rows(int rows) {
    // What the editor sent before was drawn for the height before: it
    // passes the stages first.
    if (open_ && !plain_) drain();
    chain_.screen_rows(rows);
}

void LinuxLine::last_row_scrolls(bool scrolls) {
    if (open_ && !plain_) drain();  // as screen_rows(): what came before, as before
    chain_.last_row_scrolls(scrolls);
}

bool LinuxLine::carrier() {
    if (!open_ || gone_ || signals::hangup()) return false;
    if (!modem_) return true;
    int bits = 0;
    if (::ioctl(tty_.fd(), TIOCMGET, &bits) == 0) return (bits & TIOCM_CAR) != 0;
    if (errno == EIO) {
        lost();
        return false;
    }
    return true;
}

void LinuxLine::before_sleep() {
    if (!open_ || gone_) return;
    if (signals::resumed_since(resumes_seen_)) {
        tty_.set_again();
        tty_2_.set_again();
    }
    if (!plain_) {
        drain();  // what the editor sent passes the stages before they flush
        passed_.clear();
        chain_.flush(passed_);
        queue_.push(passed_);
    }
    drain();
}

void LinuxLine::drain() {
    if (!open_ || gone_) return;
    unstage();
    if (!unsent_.empty()) {
        passed_.clear();
        chain_.send(unsent_, passed_);
        unsent_.clear();
        queue_.push(passed_);
    }
    if (!drain_queue(channel_, queue_)) lost();
    // What the line refused waits for poll() to report room, the key wait,
    // or another DRAIN_AT bytes: not a write attempt for every key or byte.
    refused_ = !queue_.empty();
    drain_mark_ = queue_.size() + DRAIN_AT;
}

void LinuxLine::finish() {
    if (!open_ || gone_ || plain_) return;
    std::string out;
    chain_.finish(out);
    queue_.push(out);
}

void LinuxLine::discard_output() {
    staged_ = 0;
    unsent_.clear();
    queue_.clear();
    refused_ = false;
    drain_mark_ = DRAIN_AT;
}

void LinuxLine::pump() {
    if (!open_ || gone_ || !channel_.has_input()) return;
    char buffer[4096];
    for (int reads = 0; reads < 16 && keys_.size() - head_ < RECEIVE_BOUND; ++reads) {
        const ssize_t n = channel_.read_some(buffer, sizeof buffer);
        if (n > 0) {
            take_input(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        lost();  // end of file, EIO after a hang-up, or a broken descriptor
        return;
    }
}

void LinuxLine::take_input(const char* bytes, size_t size) {
    if (plain_) {
        keys_.append(bytes, size);
        return;
    }
    std::string answer;
    chain_.receive(std::string_view(bytes, size), keys_, answer);
    // The delay for held input runs from here; without it the time is not needed.
    if (chain_.holding()) last_input_ms_ = monotonic_ms();
    if (!answer.empty()) queue_.push(answer);
}

int64_t LinuxLine::hold_until_ms() const {
    if (!open_ || gone_ || !chain_.holding()) return -1;
    return last_input_ms_ + HOLD_DELAY_MS;
}

void LinuxLine::tick(int64_t now_ms) {
    if (!open_ || gone_ || !chain_.holding() || now_ms < last_input_ms_ + HOLD_DELAY_MS) return;
    std::string answer;
    chain_.release(keys_, answer);
    queue_.push(answer);
}

void LinuxLine::add_poll(pollfd* fds, int& count) {
    in_index_ = out_index_ = -1;
    if (!open_ || gone_) return;
    const bool room = keys_.size() - head_ < RECEIVE_BOUND;
    const bool writing = output_waiting();
    const int in = channel_.in_fd();
    const int out = channel_.out_fd();
    if (in >= 0) {
        in_index_ = count;
        fds[count++] = pollfd{
            in, static_cast<short>((room ? POLLIN : 0) | (writing && out == in ? POLLOUT : 0)), 0};
    }
    if (out >= 0 && out != in) {
        out_index_ = count;
        fds[count++] = pollfd{out, static_cast<short>(writing ? POLLOUT : 0), 0};
    }
}

bool LinuxLine::after_poll(const pollfd* fds) {
    bool event = false;
    if (in_index_ >= 0) {
        const short r = fds[in_index_].revents;
        if (r & POLLOUT) drain();
        if (r & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            event = true;
            pump();
            // A hang-up that left nothing to read would wake us for ever.
            if (r & (POLLHUP | POLLERR | POLLNVAL)) {
                pump();
                if (!gone_ && !(r & POLLIN)) lost();
            }
        }
    }
    if (out_index_ >= 0) {
        const short r = fds[out_index_].revents;
        if (r & POLLOUT) drain();
        if (r & (POLLERR | POLLHUP | POLLNVAL)) {
            event = true;
            lost();
        }
    }
    return event;
}

void LinuxLine::lost() {
    gone_ = true;
    discard_output();
}

void LinuxLine::restore() {
    if (stdio_) {
        tty_.give_back();
        tty_2_.give_back();
        signals::unguard(STDIO_IN_SLOT);
        signals::unguard(STDIO_OUT_SLOT);
    }
    channel_.release();
}

}  // namespace vorlan::os

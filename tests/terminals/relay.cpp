// The relay's thread: it polls the program's connection and the editor's
// line and moves what comes, under one lock with the test's questions, so
// that "drained" and "answered" mean the bytes have moved on.
#include "relay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <cerrno>
#include <chrono>
#include <regex>

namespace vorlan::terminals {

namespace {

// These are unsigned, so bytes held as char are cast before a comparison: where char is signed,
// FFh would read as -1 and never equal IAC.
constexpr unsigned char IAC = 255, SB = 250, SE = 240, WILL = 251, NAWS = 31;

// Sends all of bytes on a socket, waiting while it is full; a peer that is
// gone ends it (no SIGPIPE: the test goes on to see why).
void send_all(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Room is awaited for at most 100 ms at a time, then the send is tried again from
            // `done`, so a partial send neither repeats nor loses bytes.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

// A p longer than the mark compares unequal, so it is no prefix. The whole mark does pass, which
// is why pending_checked looks for it first.
bool mark_prefix(const std::string& p) {
    return MARK_KEYS.compare(0, p.size(), p) == 0;
}

// ESC [ digits ; digits R, or the start of one.
bool answer_prefix(const std::string& p) {
    // Every stage matches: ESC, ESC [, ESC [ 12, ESC [ 12; and ESC [ 12;40. The final R does not,
    // as answer() takes the whole.
    static const std::regex start("\x1b(\\[([0-9]+(;[0-9]*)?)?)?");
    return std::regex_match(p, start);
}

bool answer(const std::string& p, CursorReport& where) {
    static const std::regex whole("\x1b\\[([0-9]+);([0-9]+)R");
    std::smatch m;
    if (!std::regex_match(p, m, whole)) return false;
    where.row = std::stoi(m[1].str());
    where.column = std::stoi(m[2].str());
    return true;
}

// sub_ holds its bytes with doubled IACs already made one, so they are doubled again here: a width
// of 255, 00 FF, goes out as 00 FF FF. Otherwise the editor would take that FF for the start of a
// command.
std::string size_report(const std::string& sub) {
    std::string report("\xff\xfa", 2);
    for (const char c : sub) {
        report += c;
        if (static_cast<unsigned char>(c) == IAC) report += c;
    }
    return report + std::string("\xff\xf0", 2);
}

}  // namespace

// Both ends are non-blocking: run() can empty the pipe without hanging, and a full pipe never
// holds up a writer. Without a pipe, run() still notices changes when its poll times out.
Relay::Relay() {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

Relay::~Relay() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // The lock is released by now, since run() needs it to see stop_. The descriptors are closed
    // only after the join, when the thread can no longer use them.
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    for (const int fd : {tcp_, line_, wake_[0], wake_[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

bool Relay::accept(int timeout_ms) {
    tcp_ = listener_.accept_one(timeout_ms);
    if (tcp_ < 0) return false;
    ::fcntl(tcp_, F_SETFL, ::fcntl(tcp_, F_GETFL) | O_NONBLOCK);
    // tcp_ is set before the thread starts and keeps its value while it runs, so run() may read it
    // without the lock.
    thread_ = std::thread([this] { run(); });
    return true;
}

bool Relay::connected() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tcp_ >= 0 && !closed_;
}

int Relay::open_line() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::lock_guard<std::mutex> lock(mutex_);
    if (line_ >= 0) ::close(line_);
    line_ = fds[0];
    // Sent while the lock is still held, so nothing run() forwards to the new line can come ahead
    // of the report.
    if (!last_size_report_.empty()) send_all(line_, last_size_report_);
    (void)!::write(wake_[1], "x", 1);
    return fds[1];
}

void Relay::close_line() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (line_ >= 0) ::close(line_);
    // The byte written next ends a poll that still watches the old descriptor, so run() goes round
    // again without it.
    line_ = -1;
    (void)!::write(wake_[1], "x", 1);
}

bool Relay::line_open() {
    std::lock_guard<std::mutex> lock(mutex_);
    return line_ >= 0;
}

void Relay::inject(const std::string& keys) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (line_ >= 0) send_all(line_, keys);
}

void Relay::send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded and sent under one lock, so the order in sent_ is the order on the connection. The
    // cursor query in cursor() bypasses this record and so stays out of what is rendered again.
    sent_ += bytes;
    if (tcp_ >= 0) send_all(tcp_, bytes);
}

bool Relay::wait_marks(int count, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        // A closed connection ends the wait early; the count is then checked again, so that a
        // hang-up does not pass for a mark.
        return marks_ >= count || closed_;
    }) && marks_ >= count;
}

int Relay::marks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return marks_;
}

bool Relay::line_drained() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (line_ < 0) return true;
    int unread = 0;
    // SIOCOUTQ counts the bytes the editor has not read yet. The poll below then looks for bytes
    // from the editor that run() has not fetched; those it has fetched are already sent on, as it
    // reads and sends under this lock.
    if (::ioctl(line_, SIOCOUTQ, &unread) != 0 || unread != 0) return false;
    pollfd p{line_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

bool Relay::cursor(CursorReport& where, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counted under the same lock as the query's sending, so a quick answer cannot slip in before
    // the count and be missed.
    const int before = answers_;
    if (tcp_ < 0) return false;
    send_all(tcp_, "\x1b[6n");
    const bool answered = changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        return answers_ > before || closed_;
    }) && answers_ > before;
    where = last_answer_;
    return answered;
}

size_t Relay::sent_size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_.size();
}

std::string Relay::sent(size_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    return from < sent_.size() ? sent_.substr(from) : std::string();
}

size_t Relay::received_size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
}

std::string Relay::received(size_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    return from < received_.size() ? received_.substr(from) : std::string();
}

int Relay::reported_rows() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
}

int Relay::reports_of_size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_reports_;
}

void Relay::run() {
    std::string out;
    char buffer[65536];
    for (;;) {
        int line = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            line = line_;
        }
        // poll passes over negative descriptors, so a closed connection or an absent line needs no
        // special case. closed_ is read without the lock because only this thread writes it.
        pollfd p[3] = {{closed_ ? -1 : tcp_, POLLIN, 0}, {line, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 3, 1000) < 0 && errno != EINTR) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        while (::read(wake_[0], buffer, sizeof buffer) > 0) {
        }
        if (p[0].revents != 0) {
            const ssize_t n = ::read(tcp_, buffer, sizeof buffer);
            if (n > 0) {
                from_program(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                closed_ = true;
            }
        }
        // The lock was free during the poll, so the line may have been closed or replaced; the
        // events then belong to the old descriptor and are dropped.
        if (p[1].revents != 0 && line == line_) {
            const ssize_t n = ::read(line_, buffer, sizeof buffer);
            if (n > 0) {
                const std::string bytes(buffer, static_cast<size_t>(n));
                sent_ += bytes;
                send_all(tcp_, bytes);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(line_);
                // End of stream comes after the editor's last bytes have been read and sent on, so
                // line_open() turning false means that they have gone.
                line_ = -1;
            }
        }
        changed_.notify_all();
    }
}

void Relay::forward(std::string_view bytes) {
    received_ += bytes;
    outgoing_ += bytes;
}

// pending_ is checked after each byte: a whole mark or answer is taken
// out; what can no longer become one goes on. At the end of what one read
// brought, a lone ESC goes on too: it is the Esc key.
void Relay::pending_checked(bool chunk_ended) {
    CursorReport where;
    if (pending_ == MARK_KEYS) {
        ++marks_;
        pending_.clear();
    } else if (answer(pending_, where)) {
        ++answers_;
        last_answer_ = where;
        pending_.clear();
    } else if (!mark_prefix(pending_) && !answer_prefix(pending_)) {
        // ESC [ A is held for two bytes and let go whole at the A, which fits neither a mark nor
        // an answer.
        forward(pending_);
        pending_.clear();
    } else if (chunk_ended && pending_ == "\x1b") {
        // Longer beginnings, such as ESC [, stay pending for the next read, so a mark or an answer
        // cut in two is still recognised.
        forward(pending_);
        pending_.clear();
    }
}

void Relay::from_program(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        // Only plain data can start a mark or an answer: an ESC byte inside a telnet command
        // passes through untouched.
        if (telnet_ == Telnet::data && (c == '\x1b' || !pending_.empty())) {
            pending_ += c;
            pending_checked(false);
            continue;
        }
        if (!pending_.empty()) {
            forward(pending_);
            pending_.clear();
        }
        forward(std::string_view(&c, 1));
        watch_telnet(static_cast<unsigned char>(c));
    }
    if (!pending_.empty()) pending_checked(true);
    // With no line open the bytes are dropped rather than kept for the next editor, though
    // received_ has them.
    if (line_ >= 0) send_all(line_, outgoing_);
    outgoing_.clear();
}

// Only observes, as the byte is already queued for the editor. The state lasts from one read to
// the next, so a command may be split between them.
void Relay::watch_telnet(unsigned char byte) {
    switch (telnet_) {
        case Telnet::data:
            if (byte == IAC) telnet_ = Telnet::command;
            break;
        case Telnet::command:
            if (byte == SB) {
                telnet_ = Telnet::sub;
                sub_.clear();
            } else if (byte >= WILL && byte != IAC) {
                telnet_ = Telnet::option;
            } else {
                telnet_ = Telnet::data;
            }
            break;
        case Telnet::option:
            telnet_ = Telnet::data;
            break;
        case Telnet::sub:
            if (byte == IAC) {
                telnet_ = Telnet::sub_command;
            } else {
                sub_ += static_cast<char>(byte);
            }
            break;
        case Telnet::sub_command:
            if (byte == IAC) {
                sub_ += static_cast<char>(byte);
                telnet_ = Telnet::sub;
            } else {
                telnet_ = Telnet::data;
                // Five bytes: NAWS, then width and height, each high byte first. For 31, 0, 80, 1,
                // 44 the height is 1 << 8 | 44 = 300.
                if (byte == SE && sub_.size() == 5 && static_cast<unsigned char>(sub_[0]) == NAWS) {
                    rows_ = static_cast<unsigned char>(sub_[3]) << 8 |
                            static_cast<unsigned char>(sub_[4]);
                    // Counts repeated reports of the same size too, so a caller can wait for a new
                    // one by comparing counts.
                    ++size_reports_;
                    last_size_report_ = size_report(sub_);
                }
            }
            break;
    }
}

}  // namespace vorlan::terminals

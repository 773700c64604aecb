// The local console: raw modes, window size, code page 437 on UTF-8
// terminals, decoded keys.
#include "linux/console.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bytes/ansi_codes.hpp"
#include "bytes/cp437.hpp"
#include "bytes/utf8.hpp"
#include "linux/clock.hpp"
#include "linux/signals.hpp"
#include "linux/tty_modes.hpp"

namespace vorlan::os {

namespace {

constexpr int CONSOLE_SLOT = 0;
constexpr size_t DRAIN_AT = 4096;

// The character set of the locale the environment asks for, without
// changing the process's own locale. A statically linked program cannot
// always load the locale's data, so the name (LC_ALL, LC_CTYPE, LANG) is
// read as well: "xx_YY.UTF-8" says it.
bool names_utf8(const char* name) {
    if (name == nullptr) return false;
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return false;
    std::string codeset(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    return ::strcasecmp(codeset.c_str(), "UTF-8") == 0 ||
           ::strcasecmp(codeset.c_str(), "utf8") == 0;
}

bool locale_is_utf8() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if (names_utf8(name)) return true;
    locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return false;
    const char* codeset = ::nl_langinfo_l(CODESET, loc);
    const bool utf8 = codeset != nullptr &&
                      (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "utf8") == 0);
    ::freelocale(loc);
    return utf8;
}

}  // namespace

void LinuxConsole::start(bool remote) {
    if (started_) return;
    started_ = true;
    remote_ = remote;
    int in = -1;
    int out = -1;
    bool owned = false;
    if (!remote) {
        in = STDIN_FILENO;
        out = STDOUT_FILENO;
    } else {
        const char* path = std::getenv("VORLAN_CONSOLE");
        if (path == nullptr || *path == '\0') return;  // no local console
        // Only a terminal: the mirrored screen would overwrite a file, and
        // its bytes would be read as the sysop's keys.
        struct stat st {};
        const int fd = open_terminal(path, st);
        if (fd < 0) {
            const char* why = errno == ENOTTY ? "not a tty" : std::strerror(errno);
            char text[300];
            std::snprintf(text, sizeof text, "vorlan: cannot use the console %.200s: %s\n", path,
                          why);
            diagnostics_.write(text);
            return;
        }
        in = out = fd;
        owned = true;
    }
    if (!channel_.attach(in, out, owned)) {
        // Standard input or output is closed: the console works without it.
        if (!channel_.attach(::fcntl(in, F_GETFL) >= 0 ? in : -1,
                             ::fcntl(out, F_GETFL) >= 0 ? out : -1, owned))
            return;
    }
    if (!channel_.has_input()) keyboard_lost_ = true;
    utf8_ = locale_is_utf8();
    decoder_ = bytes::KeyDecoder(utf8_);
    // The warning goes out while the terminal still turns LF into CR LF.
    // The program draws for the terminal's height, so only its width and a
    // height below the smallest screen can be too small.
    winsize size{};
    if (channel_.has_output() && ::ioctl(channel_.original_out(), TIOCGWINSZ, &size) == 0 &&
        size.ws_row > 0 && size.ws_col > 0) {
        if (size.ws_row < seam::MIN_SCREEN_ROWS || size.ws_col < 80) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "vorlan: this terminal has %u columns and %u rows; the editor needs 80 "
                          "columns and %d rows or more\n",
                          unsigned{size.ws_col}, unsigned{size.ws_row}, seam::MIN_SCREEN_ROWS);
            diagnostics_.write(text);
        }
        terminal_rows_ = size.ws_row;
        region_wanted_ = terminal_rows_ > program_rows_;
    }
    window_changes_seen_ = signals::window_changes();
    if (channel_.has_input() && tty_.take(channel_.original_in())) {
        termios raw = tty_.kept();
        make_raw(raw);
        tty_.set(raw);
        signals::guard(CONSOLE_SLOT, tty_.fd(), tty_.kept());
    }
    resumes_seen_ = signals::resumes();
}

void LinuxConsole::take_back() {
    if (!started_ || !signals::resumed_since(resumes_seen_)) return;
    tty_.set_again();
    if (region_set_) set_region();
    // The caller's screen in remote mode is the caller's own; only the
    // screen of local mode is the program's to draw again.
    if (!remote_ && channel_.has_output()) screen_lost_ = true;
}

int LinuxConsole::terminal_rows() {
    const int changes = signals::window_changes();
    if (started_ && channel_.has_output() && changes != window_changes_seen_) {
        window_changes_seen_ = changes;
        winsize size{};
        if (::ioctl(channel_.original_out(), TIOCGWINSZ, &size) == 0) terminal_rows_ = size.ws_row;
    }
    return terminal_rows_;
}

void LinuxConsole::screen_rows(int rows) {
    if (rows == program_rows_) return;
    program_rows_ = rows;
    const bool taller = terminal_rows_ > program_rows_;
    if (!region_set_) {
        region_wanted_ = taller;
    } else if (taller) {
        set_region();
    } else {
        end_scroll_region();
    }
}

void LinuxConsole::set_region() {
    push(bytes::ansi::scroll_region(program_rows_));
}

bool LinuxConsole::screen_lost() {
    take_back();
    const bool lost = screen_lost_;
    screen_lost_ = false;
    return lost;
}

void LinuxConsole::push(std::string_view bytes) {
    queue_.push(bytes);
    if (queue_.size() >= DRAIN_AT) drain();
}

void LinuxConsole::write(uint8_t byte) {
    if (!channel_.has_output()) return;
    if (byte == '\f' && region_wanted_) {
        // The editor takes over the screen here; line feeds at its last row
        // from now on scroll only its rows.
        region_wanted_ = false;
        region_set_ = true;
        set_region();
        if (tty_.taken()) signals::guard_scroll_region(CONSOLE_SLOT, true, channel_.original_out());
    }
    // A PC screen clears and homes on a form feed and on ESC [ 2 J; a
    // terminal of the xterm kind takes the form feed as a line feed and
    // leaves the cursor where it was, so both get the home move added.
    constexpr std::string_view CLEAR = bytes::ansi::CLEAR_SCREEN;
    if (byte == '\f') {
        clear_matched_ = 0;
        push(CLEAR);
        push(bytes::ansi::HOME);
        return;
    }
    clear_matched_ = byte == static_cast<uint8_t>(CLEAR[clear_matched_]) ? clear_matched_ + 1
                     : byte == 0x1B                                      ? 1
                                                                         : 0;
    char shown[4];
    size_t n = 1;
    shown[0] = static_cast<char>(byte);
    if (utf8_ && byte >= 0x80) n = bytes::utf8::encode(bytes::cp437::to_unicode(byte), shown);
    push(std::string_view(shown, n));
    if (clear_matched_ == CLEAR.size()) {
        clear_matched_ = 0;
        push(bytes::ansi::HOME);
    }
}

int LinuxConsole::peek_key() {
    if (!channel_.has_input() || keyboard_lost_) {
        return decoder_.has_key() ? decoder_.peek() : -1;
    }
    take_back();
    if (output_waiting()) drain();
    if (!decoder_.has_key()) {
        pump();
        decoder_.tick(monotonic_ms());
    }
    return decoder_.peek();
}

int LinuxConsole::read_key() {
    for (;;) {
        const int word = peek_key();
        if (word >= 0) return decoder_.take();
        // No key will come from a gone keyboard, nor once the call is over.
        if (signals::hangup() || keyboard_lost_) exit_->end(2);
        waiter_->wait(seam::Waiter::NO_DEADLINE);
    }
}

void LinuxConsole::pump() {
    if (!channel_.has_input() || keyboard_lost_) return;
    char buffer[1024];
    for (int reads = 0; reads < 64 && decoder_.waiting() < KEY_BOUND; ++reads) {
        const ssize_t n = channel_.read_some(buffer, sizeof buffer);
        if (n > 0) {
            decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), monotonic_ms());
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        keyboard_lost_ = true;  // end of file, or the terminal hung up
        return;
    }
}

void LinuxConsole::drain() {
    if (!channel_.has_output()) {
        queue_.clear();
        return;
    }
    drain_queue(channel_, queue_);
}

void LinuxConsole::add_poll(pollfd* fds, int& count) {
    in_index_ = out_index_ = -1;
    const int in = keyboard_lost_ ? -1 : channel_.in_fd();
    const int out = channel_.out_fd();
    const bool writing = output_waiting();
    if (in >= 0) {
        in_index_ = count;
        fds[count++] =
            pollfd{in, static_cast<short>(POLLIN | (writing && out == in ? POLLOUT : 0)), 0};
    }
    if (out >= 0 && out != in && writing) {
        out_index_ = count;
        fds[count++] = pollfd{out, POLLOUT, 0};
    }
}

bool LinuxConsole::after_poll(const pollfd* fds) {
    bool event = false;
    if (in_index_ >= 0) {
        const short r = fds[in_index_].revents;
        if (r & POLLOUT) drain();
        if (r & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            event = true;
            pump();
            if ((r & (POLLHUP | POLLERR | POLLNVAL)) && !(r & POLLIN)) keyboard_lost_ = true;
        }
    }
    if (out_index_ >= 0) {
        const short r = fds[out_index_].revents;
        if (r & POLLOUT) drain();
        if (r & (POLLERR | POLLHUP | POLLNVAL)) queue_.clear();
    }
    return event;
}

void LinuxConsole::end_scroll_region() {
    if (!region_set_) return;
    push(bytes::ansi::RESET_REGION);
    region_set_ = false;
}

void LinuxConsole::restore() {
    if (tty_.taken()) {
        tty_.give_back();
        signals::unguard(CONSOLE_SLOT);
    }
    channel_.release();
}

}  // namespace vorlan::os

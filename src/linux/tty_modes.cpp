// The termios settings of the caller's line and the console, the rates a
// tty can be set to, and whether a path or two descriptors are a terminal.
// Settings and lookups only: when they are applied is the line's and the
// console's business.
#include "linux/tty_modes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorlan::os {

// Edits termios structures into raw modes, applies and restores them on a descriptor, maps bit
// rates to speed_t constants, and opens or compares terminals. make_raw and make_line change only
// the structure they are given; the device sees it once TtyModes::set passes it to tcsetattr. take
// has to succeed before that, since it records the descriptor and the modes that give_back
// restores.
void make_raw(termios& t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    t.c_cflag |= CS8 | CREAD;
    // A blocking read waits for one byte, with no timer. POSIX lets these slots share storage with
    // VEOF and VEOL, so values left from canonical mode could be taken for a count and a timeout.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

void make_line(termios& t, bool local) {
    make_raw(t);
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
    if (local) {
        t.c_cflag |= CLOCAL;
    } else {
        // With CLOCAL clear the driver heeds carrier: its loss hangs up the tty.
        t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    }
}

bool TtyModes::take(int fd) {
    if (::tcgetattr(fd, &kept_) != 0) return false;
    // Set only after tcgetattr succeeds, so a failed take leaves the earlier state untouched.
    fd_ = fd;
    ours_ = kept_;
    return true;
}

void TtyModes::set(const termios& modes) {
    ours_ = modes;
    set_again();
}

void TtyModes::set_again() const {
    if (fd_ >= 0) ::tcsetattr(fd_, TCSANOW, &ours_);
}

void TtyModes::give_back() {
    if (fd_ < 0) return;
    ::tcsetattr(fd_, TCSANOW, &kept_);
    // Turns a second give_back or a later set_again into a no-op. The descriptor stays open;
    // closing it is left to the caller.
    fd_ = -1;
}

bool speed_for(uint32_t bps, speed_t& speed) {
    struct Rate {
        uint32_t bps;
        speed_t speed;
    };
    static constexpr Rate RATES[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Rate& r : RATES) {
        // Only exact rates match: 14400 returns false and leaves speed unchanged.
        if (r.bps == bps) {
            speed = r.speed;
            return true;
        }
    }
    return false;
}

bool same_tty(int a, int b) {
    struct stat sa {
    }, sb{};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    // st_rdev names the device itself, so two different paths to one tty still compare equal.
    return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

int open_terminal(const char* path, struct stat& st) {
    if (::stat(path, &st) != 0) return -1;
    if (!S_ISCHR(st.st_mode)) {
        errno = ENOTTY;
        return -1;
    }
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A character device need not be a terminal: /dev/null passes the S_ISCHR test and is turned
    // away here.
    if (fd >= 0 && !::isatty(fd)) {
        ::close(fd);
        // Set after close(), which may itself change errno.
        errno = ENOTTY;
        return -1;
    }
    return fd;
}

}  // namespace vorlan::os

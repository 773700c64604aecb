// Terminal modes: raw for the caller's line and the console, the modes of a
// tty the program takes over, and the speeds a tty can be set to.
#pragma once

#include <sys/stat.h>
#include <termios.h>

#include <cstdint>

namespace vorlan::os {

// Raw: no echo, no line editing, no signals from keys, no CR/LF or 8th-bit
// translation, no flow control, 8 data bits, no parity, one stop bit.
// line: also no hang-up on close (HUPCL), and CLOCAL as `local` says.
void make_raw(termios& t);
void make_line(termios& t, bool local);

// A tty the program puts in modes of its own: the modes it had are kept to
// give back at the end, and the program's are set again after a stop, since
// whoever stopped the program (a job-control shell) may have put its own
// back meanwhile.
class TtyModes {
  public:
    // Takes fd over, its modes kept; false (nothing taken) when they cannot
    // be read, as on no tty.
    bool take(int fd);
    bool taken() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const termios& kept() const { return kept_; }
    const termios& ours() const { return ours_; }
    // The program's modes, set now and by set_again().
    void set(const termios& modes);
    void set_again() const;
    // The kept modes back; nothing is taken any more.
    void give_back();

  private:
    int fd_ = -1;
    termios kept_{};
    termios ours_{};
};

// The termios speed for bps; false when there is none of that rate.
bool speed_for(uint32_t bps, speed_t& speed);

// True when both descriptors are the same tty device.
bool same_tty(int a, int b);

// Opens path read-write, without waiting and without making it the
// controlling tty, when it is a terminal; it is looked at first, since
// opening a disk or a tape device can already act on it. -1 otherwise, with
// errno from stat() or open(), or ENOTTY when it is no terminal (st then
// says what it is).
int open_terminal(const char* path, struct stat& st);

}  // namespace vorlan::os

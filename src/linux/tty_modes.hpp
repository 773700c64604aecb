// Terminal modes: raw for the caller's line and the console, and the
// speeds a tty can be set to.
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

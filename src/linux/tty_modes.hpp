// Terminal modes: raw for the caller's line and the console, and the
// speeds a tty can be set to.
#pragma once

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

}  // namespace vorlan::os

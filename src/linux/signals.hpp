// The process's signals, as the rest of the platform layer sees them.
//
// SIGPIPE is ignored (a write to a gone peer fails with EPIPE instead), and
// so is SIGXFSZ (a write past the file-size limit fails with EFBIG).
// SIGHUP, SIGTERM and SIGINT mean the call is over: they are noted, and a
// descriptor becomes readable so that a sleeping key wait wakes up.
// SIGCONT (the process was stopped and goes on) is noted and wakes the key
// wait too: whoever stopped us may have changed the terminal's modes. So
// does SIGWINCH (a terminal's size changed). A fatal
// signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT) first puts back
// the terminals registered here, then takes its usual course.
//
// Signal handlers can only reach process-wide state, so this is the one
// place that keeps some. Only the program's own process installs them; tests
// of it run the built program.
#pragma once

#include <termios.h>

namespace vorlan::os::signals {

void install();
bool hangup();  // SIGHUP, SIGTERM or SIGINT has come
int resumes();  // how many SIGCONTs have come: a change means "take the terminal back"
// True when a SIGCONT has come since `seen` (a count of resumes()) was last
// brought up to date here, which it is then.
bool resumed_since(int& seen);
int window_changes();  // how many SIGWINCHs have come: a change means "ask the size again"
int wake_fd();         // readable once such a signal has come; -1 before install()
void drain_wake();

// Terminals to put back if the process dies of a signal. Slots: one for
// the console, two for the stdio line (input and output).
constexpr int GUARD_SLOTS = 3;
void guard(int slot, int fd, const termios& saved);
// The region is reset (ESC [ r, the cursor kept) on out_fd first.
void guard_scroll_region(int slot, bool set, int out_fd);
void unguard(int slot);

}  // namespace vorlan::os::signals

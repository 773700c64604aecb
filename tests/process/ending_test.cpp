// How a run ends: hang-up signals, a dropped line, the inactivity allowance,
// fatal signals; and that a waiting editor sleeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "child.hpp"

namespace vorlan::test {
namespace {

constexpr const char* PROMPT = "Press any key ...";
constexpr const char* STATUS = "Insert : On";

// A rate of "0" is local mode, any other a call over the line. `idle` is the inactivity allowance
// in seconds; the default 300 far exceeds the 15 s a single wait may take.
ChildSpec run(const char* rate, const char* idle = "300") {
    ChildSpec setup;
    setup.args = {"1", rate, "10", idle};
    return setup;
}

// Compared field by field, because a memcmp of the whole struct would take in padding bytes too.
bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(Ending, HangUpSignalsEndWithCode2AndRestoreTheTerminal) {
    for (const char* rate : {"0", "2400"}) {
        for (int sig : {SIGHUP, SIGTERM}) {
            const std::string what = std::string("rate ") + rate + ", " + strsignal(sig);
            Child child(run(rate));
            const termios before = Pty::first_modes();
            ASSERT_TRUE(child.wait_for(PROMPT)) << what;
            child.type("x");
            ASSERT_TRUE(child.wait_for(STATUS)) << what;
            child.signal(sig);
            EXPECT_EQ(child.wait_exit(), 2) << what;
            // The test still holds both ends of the pty, so its modes outlive the child and can be
            // read after the exit.
            EXPECT_TRUE(same_modes(before, child.terminal().modes())) << what;
        }
    }
}

TEST(Ending, SignalWhileBusyEndsAtTheNextKeyWait) {
    // Keys already waiting are taken first, as the key wait always does;
    // the signal ends the run once they are done.
    Child child(run("2400"));
    ASSERT_TRUE(child.wait_for(PROMPT));
    child.type("x");
    ASSERT_TRUE(child.wait_for(STATUS));
    // Stopping the child stands in for being busy: it can read no key until SIGCONT.
    child.signal(SIGSTOP);
    child.type("typed while stopped");
    child.settle(200);  // the terminal has passed the keys on
    // SIGTERM stays pending while the process is stopped, so on waking it finds both the keys and
    // the signal. Sent after SIGCONT, it could arrive when the keys were already handled.
    child.signal(SIGTERM);
    child.signal(SIGCONT);
    EXPECT_EQ(child.wait_exit(), 2);
    // The "d" is the last letter of "stopped", followed by the sequence that erases to the end of
    // the row.
    EXPECT_NE(child.output().find("d\x1b[K"), std::string::npos);  // the last key was shown
}

TEST(Ending, StdioLineDroppedByTheFarEndEndsWithCode2) {
    Child child(run("2400"));
    ASSERT_TRUE(child.wait_for(PROMPT));
    child.type("x");
    ASSERT_TRUE(child.wait_for(STATUS));
    child.terminal().close_master();
    ::close(child.terminal().slave);
    // Marks the slave as closed, since its number may soon belong to another descriptor.
    child.terminal().slave = -1;
    EXPECT_EQ(child.wait_exit(), 2);
}

TEST(Ending, InactivityAllowanceEndsTheWait) {
    for (const char* rate : {"0", "2400"}) {
        const auto start = std::chrono::steady_clock::now();
        Child child(run(rate, "1"));
        ASSERT_TRUE(child.wait_for(PROMPT)) << rate;
        // No key is typed, so the allowance runs out at the first prompt. Only the exit code is
        // checked; the time printed includes the program's start.
        EXPECT_EQ(child.wait_exit(), 2) << rate;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("rate %s: an allowance of 1 s ended the run after %.2f s\n", rate, seconds);
    }
}

TEST(Ending, FatalSignalRestoresTheTerminalFirst) {
    for (int sig : {SIGABRT, SIGQUIT}) {
        ChildSpec setup = run("0");
        setup.rows = 30;  // with 25 rows drawn, there is a scrolling region to reset as well
        setup.env.push_back({"VORLAN_ROWS", "25"});
        Child child(setup);
        const termios before = Pty::first_modes();
        ASSERT_TRUE(child.wait_for(PROMPT));
        child.type("x");
        ASSERT_TRUE(child.wait_for(STATUS));
        // The modes must differ by now, or finding them equal after the signal would prove
        // nothing.
        ASSERT_FALSE(same_modes(before, child.terminal().modes()));
        child.signal(sig);
        // A negative code means the signal itself ended the process, not an ordinary exit after
        // the clean-up: SIGABRT, 6, gives -6.
        EXPECT_EQ(child.wait_exit(), -sig) << strsignal(sig);
        EXPECT_TRUE(same_modes(before, child.terminal().modes())) << strsignal(sig);
        const std::string& out = child.output();
        ASSERT_GE(out.size(), 7u);
        // The seven bytes are ESC 7, ESC [ r and ESC 8: save the cursor, reset the scrolling
        // region, restore the cursor. The reset moves the cursor home, hence the pair around it.
        // The literal is split because \x1b followed directly by 7 would be read as one longer hex
        // escape.
        EXPECT_EQ(out.substr(out.size() - 7),
                  "\x1b"
                  "7\x1b[r\x1b"
                  "8")
            << strsignal(sig);
    }
}

TEST(Ending, WaitingEditorSleeps) {
    for (const char* rate : {"0", "2400"}) {
        Child child(run(rate));
        ASSERT_TRUE(child.wait_for(PROMPT));
        child.type("x");
        ASSERT_TRUE(child.wait_for(STATUS));
        // Lets the drawing of the screen finish, so that its CPU time falls before the first
        // reading.
        child.settle(200);
        const long before = child.cpu_ticks();
        ::usleep(2000 * 1000);
        // Counted in clock ticks: at 100 a second, 3 ticks print as 30 ms, and the limit of 100 ms
        // allows 10.
        const long used = child.cpu_ticks() - before;
        const long per_second = ::sysconf(_SC_CLK_TCK);
        std::printf("rate %s: %ld ms of CPU in 2 s of waiting for a key\n", rate,
                    used * 1000 / per_second);
        // A busy loop would use the whole 2 s; a sleeping wait none at all.
        EXPECT_LE(used * 1000 / per_second, 100) << rate;
        child.signal(SIGTERM);
        EXPECT_EQ(child.wait_exit(), 2);
    }
}

}  // namespace
}  // namespace vorlan::test

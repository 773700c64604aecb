// The emulated driver's register block and call order, and get_key under
// the call's limits, with the clock moved by the test.
#include <gtest/gtest.h>

#include <string>

#include "fakes.hpp"
#include "terminal/terminal.hpp"

namespace vorlan::test {
namespace {

// Records the line calls that matter for the order of port set-up.
class LoggingLine : public FakeLine {
  public:
    bool open(unsigned port) override {
        log += "open " + std::to_string(port) + "; ";
        return FakeLine::open(port);
    }
    void set_rate(uint32_t bps) override {
        log += "rate " + std::to_string(bps) + "; ";
        FakeLine::set_rate(bps);
    }
    bool send(uint8_t byte) override {
        log += "send " + std::to_string(byte) + "; ";
        return FakeLine::send(byte);
    }
    std::string log;
};

// Ends a wait loop that never sleeps instead of hanging the test, and keeps
// the deadline of the last wait.
class GuardedWaiter : public seam::Waiter {
  public:
    explicit GuardedWaiter(FakeWaiter& inner) : inner_(inner) {}
    void wait(int32_t deadline) override {
        last_deadline = deadline;
        if (inner_.waits > 1000) throw BusyLoop{};
        inner_.wait(deadline);
    }
    struct BusyLoop {};
    int32_t last_deadline = 0;

  private:
    FakeWaiter& inner_;
};

struct Rig {
    Rig(bool remote, int32_t idle_allowed, int32_t time_allowed)
        : fake_waiter(clock, line, console),
          waiter(fake_waiter),
          backends{line, console, clock, waiter, files, exit, diagnostics},
          term(backends) {
        term.settings.port = 1;
        term.settings.remote = remote ? 1 : 0;
        term.settings.rate = remote ? 2400 : 0;
        term.settings.idle_allowed = idle_allowed;
        term.settings.time_allowed = time_allowed;
        term.settings.call_start = clock.seconds;
    }

    // get_key's key, or the exit code as -2 - code, or -1 when the script
    // ended first.
    int key() {
        try {
            return term.get_key();
        } catch (const ProcessEnded& ended) {
            return -2 - ended.code;
        } catch (const ScriptEnded&) {
            return -1;
        }
    }

    FakeClock clock;
    LoggingLine line;
    FakeConsole console;
    FakeWaiter fake_waiter;
    GuardedWaiter waiter;
    FakeFiles files;
    FakeExit exit;
    FakeDiagnostics diagnostics;
    seam::Backends backends;
    Terminal term;
};

constexpr int EXIT_2 = -4;
constexpr int ALT_K_WORD = 0x25 << 8;

TEST(Driver, PortInitFailsBeforeAnyOtherDriverCall) {
    Rig r(true, 180, 2700);
    r.line.usable = false;
    try {
        r.term.port_init(1);
        FAIL() << "port_init returned";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.code, 1);
    }
    EXPECT_EQ(r.diagnostics.output, "\n\aExternal communications FOSSIL driver not responding!");
    EXPECT_EQ(r.line.log, "open 1; ");
    EXPECT_EQ(r.line.output, "");
}

TEST(Driver, PortSetUpOrderAndRegisterPersistence) {
    Rig r(true, 180, 2700);
    r.term.port_init(3);
    EXPECT_EQ(r.line.log, "open 3; send 13; ");
    EXPECT_EQ(r.line.output, "\r");
    EXPECT_EQ(r.term.regs.dx, 2);       // port - 1
    EXPECT_EQ(r.term.regs.bx, 0x051B);  // the initialisation's answer, untouched since
    r.term.regs.cx = 0xBEEF;
    r.term.regs.si = 0x1111;
    r.term.regs.di = 0x2222;
    r.term.port_set_rate(3, 9600);
    r.term.port_carrier(3);
    EXPECT_EQ(r.line.rate, 9600u);
    EXPECT_EQ(r.term.regs.bx, 0x051B);
    EXPECT_EQ(r.term.regs.cx, 0xBEEF);
    EXPECT_EQ(r.term.regs.si, 0x1111);
    EXPECT_EQ(r.term.regs.di, 0x2222);
    EXPECT_EQ(r.term.regs.dx, 2);
}

TEST(Driver, PortZeroIsAddressedAsFFFFh) {
    Rig r(true, 180, 2700);
    r.term.port_carrier(0);
    EXPECT_EQ(r.term.regs.dx, 0xFFFF);
}

TEST(Driver, RateTable) {
    // The seven rates go through function 00h, which leaves CX alone; 38400
    // must match as an unsigned number.
    for (uint16_t rate :
         std::initializer_list<uint16_t>{300, 1200, 2400, 4800, 9600, 19200, 38400}) {
        SCOPED_TRACE(rate);
        Rig r(true, 180, 2700);
        r.term.port_init(1);
        r.term.regs.cx = 0xBEEF;
        r.term.port_set_rate(1, rate);
        EXPECT_EQ(r.line.rate, rate);
        EXPECT_EQ(r.term.regs.cx, 0xBEEF);
    }
    // Any other rate is passed on in bit/s.
    Rig r(true, 180, 2700);
    r.term.port_set_rate(1, 600);
    EXPECT_EQ(r.line.rate, 600u);
}

TEST(KeyInput, WaitingKeyIsReturnedBeforeAnyLimit) {
    {
        Rig r(true, -1, -1);
        r.line.has_carrier = false;
        r.line.type("a");
        EXPECT_EQ(r.key(), 'a');
    }
    {
        Rig r(false, -1, -1);
        r.console.type("b");
        EXPECT_EQ(r.key(), 'b');
    }
}

struct LimitCase {
    const char* name;
    bool remote;
    int32_t idle_allowed;
    int32_t time_allowed;
    int32_t entry;   // clock second when get_key is called; call_start is 1000
    int32_t key_at;  // a caller byte 'k' arrives then; 0 for none
    bool carrier;
    int expected;         // the key, or EXIT_2
    int32_t clock_after;  // where the clock stands when get_key ends
};

TEST(KeyInput, Limits) {
    const LimitCase cases[] = {
        {"idle 0: a key within the entry second", true, 0, 2700, 1000, 1000, true, 'k', 1000},
        {"idle 0: the next second ends the call", true, 0, 2700, 1000, 0, true, EXIT_2, 1001},
        {"idle 5: a key after 5 s is in time", true, 5, 2700, 1000, 1005, true, 'k', 1005},
        {"idle 5: 6 s without a key", true, 5, 2700, 1000, 0, true, EXIT_2, 1006},
        {"idle counts from this call", true, 5, 2700, 1500, 1505, true, 'k', 1505},
        {"time 60 counts from call_start", true, 180, 60, 1030, 0, true, EXIT_2, 1061},
        {"time 60: a key at 60 s is in time", true, 180, 60, 1030, 1060, true, 'k', 1060},
        {"time 0 in the start second", true, 180, 0, 1000, 1000, true, 'k', 1000},
        {"negative idle: at once", true, -1, 2700, 1000, 1001, true, EXIT_2, 1000},
        {"negative time: at once", true, 180, -60, 1000, 1001, true, EXIT_2, 1000},
        {"carrier lost: at once", true, 180, 2700, 1000, 1001, false, EXIT_2, 1000},
        {"local mode has no carrier", false, 5, 2700, 1000, 0, false, EXIT_2, 1006},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(c.remote, c.idle_allowed, c.time_allowed);
        r.fake_waiter.run_out_the_clock = true;
        r.line.has_carrier = c.carrier;
        r.clock.seconds = c.entry;
        if (c.key_at != 0) {
            if (c.remote) {
                r.line.later.push_back({c.key_at, 'k'});
            } else {
                r.console.later.push_back({c.key_at, 'k'});
            }
        }
        EXPECT_EQ(r.key(), c.expected);
        EXPECT_EQ(r.clock.seconds, c.clock_after);
    }
}

TEST(KeyInput, WaitSleepsToTheFirstSecondALimitCanRunOut) {
    Rig r(true, 180, 2700);
    r.line.later.push_back({1170, 'z'});
    EXPECT_EQ(r.key(), 'z');
    EXPECT_LE(r.fake_waiter.waits, 2);
    EXPECT_EQ(r.waiter.last_deadline, 1181);  // entry + idle + 1

    Rig idle(true, 180, 2700);
    idle.fake_waiter.run_out_the_clock = true;
    EXPECT_EQ(idle.key(), EXIT_2);
    EXPECT_EQ(idle.fake_waiter.waits, 1);
    EXPECT_EQ(idle.clock.seconds, 1181);

    // The time allowance is nearer: its first second is the deadline.
    Rig call(true, 180, 60);
    call.clock.seconds = 1050;
    call.fake_waiter.run_out_the_clock = true;
    EXPECT_EQ(call.key(), EXIT_2);
    EXPECT_EQ(call.waiter.last_deadline, 1061);
    EXPECT_EQ(call.fake_waiter.waits, 1);
}

TEST(KeyInput, AltKOnTheConsoleEndsARemoteCallOnlyWhileNoCallerByteWaits) {
    Rig r(true, 180, 2700);
    r.console.keys.push_back(ALT_K_WORD);
    r.line.type("a");
    EXPECT_EQ(r.key(), 'a');
    EXPECT_EQ(r.console.keys.size(), 1u);
    EXPECT_EQ(r.key(), EXIT_2);
    EXPECT_EQ(r.fake_waiter.waits, 0);
    EXPECT_EQ(r.line.output, "");  // nothing written on the way out
}

TEST(KeyInput, OtherConsoleKeysInRemoteModeAreDropped) {
    Rig r(true, 180, 2700);
    r.console.type("q");
    r.console.press_extended(0x48);
    r.line.later.push_back({1003, 'z'});
    EXPECT_EQ(r.key(), 'z');
    EXPECT_TRUE(r.console.keys.empty());
}

TEST(KeyInput, LocalModeKeys) {
    Rig r(false, 180, 2700);
    r.console.keys.push_back(ALT_K_WORD);
    r.console.press_extended(0x48);
    r.console.type("k");
    EXPECT_EQ(r.key(), KEY_ALT_K);  // an ordinary key here
    EXPECT_EQ(r.key(), 328);
    EXPECT_EQ(r.key(), 'k');
}

TEST(KeyInput, AZeroDoesNotHoldUpTheKeysBehindIt) {
    {
        SCOPED_TRACE("a caller byte 0");
        Rig r(true, 180, 2700);
        r.line.input.push_back(0);
        r.line.type("a");
        EXPECT_EQ(r.key(), 'a');
    }
    {
        SCOPED_TRACE("a local key word 0 in local mode");
        Rig r(false, 180, 2700);
        r.console.keys.push_back(0);
        r.console.type("b");
        EXPECT_EQ(r.key(), 'b');
    }
    {
        SCOPED_TRACE("a local key word 0 before Alt-K in remote mode");
        Rig r(true, 180, 2700);
        r.console.keys.push_back(0);
        r.console.keys.push_back(ALT_K_WORD);
        int result = 0;
        try {
            result = r.key();
        } catch (const GuardedWaiter::BusyLoop&) {
            FAIL() << "the key wait spun on the key word 0";
        }
        EXPECT_EQ(result, EXIT_2);
    }
}

}  // namespace
}  // namespace vorlan::test

// The emulated driver's register block and call order, and get_key under
// the call's limits, with the clock moved by the test.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace vorlan::test {
namespace {

// Records the line calls that matter for the order of port set-up, as
// "open 3; send 13; ": each byte sent since the last call, then the call.
struct CallLog {
    // The callback captures this object and stays in the line afterwards, so a log must not be
    // copied, and it has to live for as long as the line is used.
    explicit CallLog(FakeLine& watched) : line(watched) {
        line.watch = [this](const char* call, uint32_t value) {
            // Bytes sent before this call are written first, otherwise they would appear after a
            // call they preceded.
            sends();
            text += std::string(call) + " " + std::to_string(value) + "; ";
        };
    }
    const std::string& all() {
        // Picks up bytes sent after the last call, which no later call would bring into the text.
        sends();
        return text;
    }

  private:
    void sends() {
        // The index carries on from the previous call, so a byte is logged once; this relies on
        // the line's output only growing. The cast in the loop keeps bytes above 127 from printing
        // as negative numbers.
        for (; sent < line.output.size(); ++sent)
            text += "send " + std::to_string(static_cast<unsigned char>(line.output[sent])) + "; ";
    }
    FakeLine& line;
    size_t sent = 0;
    std::string text;
};

// A call's terminal with these allowances, before start-up: get_key under
// the call's limits, with the clock moved by the test.
Start call_with(bool remote, int32_t idle_allowed, int32_t time_allowed) {
    // The settings take the time allowance first and the idle allowance second, the reverse of
    // this function's parameters.
    return Start::settings()
        .mode(remote ? Mode::remote : Mode::local)
        .allowances(time_allowed, idle_allowed);
}

constexpr int EXIT_2 = -4;
// A key word with the scan code in the high byte and a zero character in the low byte: 0x2500.
constexpr int ALT_K_WORD = 0x25 << 8;

TEST(Driver, PortInitFailsBeforeAnyOtherDriverCall) {
    Harness r(call_with(true, 180, 2700));
    CallLog log(r.line);
    r.line.usable = false;
    // The end of the process arrives here as an exception; a plain return from port_init reaches
    // FAIL.
    try {
        r.term.port_init(1);
        FAIL() << "port_init returned";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.code, 1);
    }
    EXPECT_EQ(r.diagnostics.output, "\n\aExternal communications FOSSIL driver not responding!");
    EXPECT_EQ(log.all(), "open 1; ");
    // The carriage return that a successful set-up sends must not go out after a failed open.
    EXPECT_EQ(r.line.output, "");
}

TEST(Driver, PortSetUpOrderAndRegisterPersistence) {
    Harness r(call_with(true, 180, 2700));
    CallLog log(r.line);
    r.term.port_init(3);
    EXPECT_EQ(log.all(), "open 3; send 13; ");
    EXPECT_EQ(r.line.output, "\r");
    EXPECT_EQ(r.term.regs.dx, 2);       // port - 1
    EXPECT_EQ(r.term.regs.bx, 0x051B);  // the initialisation's answer, untouched since
    // Marker values: if setting the rate or asking for the carrier wrote to CX, SI or DI, the
    // checks below would show it. BX keeps the initialisation's answer instead of a marker.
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
    Harness r(call_with(true, 180, 2700));
    r.term.port_carrier(0);
    // The port number less one, in 16 bits: 0 - 1 wraps to 0xFFFF.
    EXPECT_EQ(r.term.regs.dx, 0xFFFF);
}

TEST(Driver, RateTable) {
    // The seven rates go through function 00h, which leaves CX alone; 38400
    // must match as an unsigned number.
    for (uint16_t rate :
         std::initializer_list<uint16_t>{300, 1200, 2400, 4800, 9600, 19200, 38400}) {
        SCOPED_TRACE(rate);
        // A new harness for each rate, so that a rate left by the previous round cannot satisfy
        // the check.
        Harness r(call_with(true, 180, 2700));
        r.term.port_init(1);
        r.term.regs.cx = 0xBEEF;
        // 38400 is above 32767; compared as a signed 16-bit number it would be -27136 and miss its
        // entry.
        r.term.port_set_rate(1, rate);
        EXPECT_EQ(r.line.rate, rate);
        EXPECT_EQ(r.term.regs.cx, 0xBEEF);
    }
    // Any other rate is passed on in bit/s.
    Harness r(call_with(true, 180, 2700));
    r.term.port_set_rate(1, 600);
    EXPECT_EQ(r.line.rate, 600u);
}

TEST(KeyInput, WaitingKeyIsReturnedBeforeAnyLimit) {
    {
        // Both allowances are negative and the carrier is gone, so each limit alone would end the
        // call at once; getting the key shows that input is read first.
        Harness r(call_with(true, -1, -1));
        r.line.has_carrier = false;
        r.line.type("a");
        EXPECT_EQ(r.get_key(), 'a');
    }
    {
        Harness r(call_with(false, -1, -1));
        r.console.type("b");
        EXPECT_EQ(r.get_key(), 'b');
    }
}

// A limit runs out only when more seconds than allowed have passed: with idle 5 from 1000, a key
// at 1005 still counts and the call ends at 1006.
struct LimitCase {
    const char* name;
    bool remote;
    int32_t idle_allowed;
    int32_t time_allowed;
    int32_t entry;   // clock second when get_key is called; call_start is 1000
    // In the cases that end at once the key is due one second later, so a get_key that waited
    // would return 'k' instead.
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
        Harness r(call_with(c.remote, c.idle_allowed, c.time_allowed));
        r.waiter.run_out_the_clock = true;
        r.line.has_carrier = c.carrier;
        // Only the clock moves, not call_start: entering at 1030 with 60 seconds allowed leaves
        // the end at 1061, while idle time starts from 1030.
        r.clock.seconds = c.entry;
        if (c.key_at != 0) {
            if (c.remote) {
                r.line.later.push_back({c.key_at, 'k'});
            } else {
                r.console.later.push_back({c.key_at, 'k'});
            }
        }
        EXPECT_EQ(r.get_key(), c.expected);
        // The result alone would not reveal a wait that ended too early or too late.
        EXPECT_EQ(r.clock.seconds, c.clock_after);
    }
}

TEST(KeyInput, WaitSleepsToTheFirstSecondALimitCanRunOut) {
    Harness r(call_with(true, 180, 2700));
    r.line.later.push_back({1170, 'z'});
    EXPECT_EQ(r.get_key(), 'z');
    // The key comes 170 seconds after entry, so waking every second would need far more waits.
    EXPECT_LE(r.waiter.waits, 2);
    EXPECT_EQ(r.waiter.last_deadline, 1181);  // entry + idle + 1

    Harness idle(call_with(true, 180, 2700));
    idle.waiter.run_out_the_clock = true;
    EXPECT_EQ(idle.get_key(), EXIT_2);
    EXPECT_EQ(idle.waiter.waits, 1);
    EXPECT_EQ(idle.clock.seconds, 1181);

    // The time allowance is nearer: its first second is the deadline.
    Harness call(call_with(true, 180, 60));
    call.clock.seconds = 1050;
    call.waiter.run_out_the_clock = true;
    EXPECT_EQ(call.get_key(), EXIT_2);
    // Idle time would run out at 1050 + 180 + 1 = 1231, the call's time at 1000 + 60 + 1 = 1061;
    // the earlier one is the deadline.
    EXPECT_EQ(call.waiter.last_deadline, 1061);
    EXPECT_EQ(call.waiter.waits, 1);
}

TEST(KeyInput, AltKOnTheConsoleEndsARemoteCallOnlyWhileNoCallerByteWaits) {
    Harness r(call_with(true, 180, 2700));
    r.console.keys.push_back(ALT_K_WORD);
    r.line.type("a");
    EXPECT_EQ(r.get_key(), 'a');
    // The first get_key returned the caller's byte without taking Alt-K off the console, so the
    // second one still finds it.
    EXPECT_EQ(r.console.keys.size(), 1u);
    EXPECT_EQ(r.get_key(), EXIT_2);
    EXPECT_EQ(r.waiter.waits, 0);
    EXPECT_EQ(r.line.output, "");  // nothing written on the way out
}

TEST(KeyInput, OtherConsoleKeysInRemoteModeAreDropped) {
    Harness r(call_with(true, 180, 2700));
    r.console.type("q");
    r.console.press_extended(0x48);
    // Gives get_key something to return once both console keys are gone; had they counted as
    // input, 'q' would come back first.
    r.line.later.push_back({1003, 'z'});
    EXPECT_EQ(r.get_key(), 'z');
    EXPECT_TRUE(r.console.keys.empty());
}

TEST(KeyInput, LocalModeKeys) {
    Harness r(call_with(false, 180, 2700));
    r.console.keys.push_back(ALT_K_WORD);
    r.console.press_extended(0x48);
    r.console.type("k");
    EXPECT_EQ(r.get_key(), KEY_ALT_K);  // an ordinary key here
    // An extended key is 256 plus its scan code, here 256 + 72, which keeps it apart from the
    // one-byte characters.
    EXPECT_EQ(r.get_key(), 328);
    EXPECT_EQ(r.get_key(), 'k');
}

TEST(KeyInput, AZeroDoesNotHoldUpTheKeysBehindIt) {
    {
        SCOPED_TRACE("a caller byte 0");
        Harness r(call_with(true, 180, 2700));
        r.line.input.push_back(0);
        r.line.type("a");
        // The zero is skipped within the same call, not returned as a key or taken for an empty
        // line.
        EXPECT_EQ(r.get_key(), 'a');
    }
    {
        SCOPED_TRACE("a local key word 0 in local mode");
        Harness r(call_with(false, 180, 2700));
        r.console.keys.push_back(0);
        r.console.type("b");
        EXPECT_EQ(r.get_key(), 'b');
    }
    {
        SCOPED_TRACE("a local key word 0 before Alt-K in remote mode");
        Harness r(call_with(true, 180, 2700));
        r.console.keys.push_back(0);
        r.console.keys.push_back(ALT_K_WORD);
        // Starts at a value other than EXIT_2, so the check after the try block passes only on a
        // real answer.
        int result = 0;
        try {
            result = r.get_key();
        } catch (const BusyLoop&) {
            FAIL() << "the key wait spun on the key word 0";
        }
        EXPECT_EQ(result, EXIT_2);
    }
}

}  // namespace
}  // namespace vorlan::test

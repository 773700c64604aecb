// The command line, the start-up stream and the exit codes decided there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"

namespace vorlan::test {
namespace {

// One word and what the run must leave behind; both option-word tests use it, and the word itself
// names the case when a check fails.
struct OptionCase {
    std::string word;
    uint16_t password_given;
    // Set by an empty password, P[], and still set when a later P[two] stores one; P[secret] by
    // itself leaves it 0.
    uint16_t sysop_access;
    uint16_t show_local;
    std::string password;
    // The whole diagnostic text, compared for equality, so a word with several bad letters lists a
    // message for each in the order read.
    std::string diagnostics;
};

const std::string UNCLOSED =
    "vorlan: P[ is not closed by ] within the option word's first 49 characters; no password "
    "taken\n";

// The cut counts the characters after the "-": 47 S, the P and the "[" make 49, so in that case
// the secret and its "]" fall beyond the cut and the password counts as unclosed. In the last two
// cases an X in 49th place is reported, and one in 50th place is not.
TEST(CommandLine, OptionWords) {
    const OptionCase cases[] = {
        {"-P[]S", 1, 1, 1, "", ""},
        {"-p[]s", 1, 1, 1, "", ""},
        {"-P[secret]", 1, 0, 0, "secret", ""},
        {"-sP[secret]", 1, 0, 1, "secret", ""},
        // Over 20 characters: 20 stored, the rest to the "]" skipped, S still read.
        {"-P[123456789012345678901234]S", 1, 0, 1, "12345678901234567890", ""},
        // No "]" within the word, or none before the cut at 49 characters: no
        // password at all (an earlier one stays), and the word ends there.
        {"-P[abc", 0, 0, 0, "", UNCLOSED},
        {"-P[S", 0, 0, 0, "", UNCLOSED},
        {"-SP[", 0, 0, 1, "", UNCLOSED},
        {"-P[abcdefghijklmnopqrstuvwxyzS", 0, 0, 0, "", UNCLOSED},
        {"-P[one]P[two", 1, 0, 0, "one", UNCLOSED},
        {"-P[]P[two", 1, 1, 0, "", UNCLOSED},
        {"-" + std::string(47, 'S') + "P[secret]", 0, 0, 1, "", UNCLOSED},
        {"-P[one]P[]", 1, 1, 0, "", ""},
        {"-P[]P[two]", 1, 1, 0, "two", ""},
        {"-SX", 0, 0, 1, "", "Invalid Option : X\n\n"},
        {"-XS", 0, 0, 1, "", "Invalid Option : X\n\n"},
        {"-X]y", 0, 0, 0, "", "Invalid Option : X\n\nInvalid Option : ]\n\nInvalid Option : y\n\n"},
        {"-", 0, 0, 0, "", ""},
        // The word is cut at 49 characters after its "-": a 50th is never read.
        {"-" + std::string(49, 'S') + "X", 0, 0, 1, "", ""},
        {"-" + std::string(48, 'S') + "X", 0, 0, 1, "", "Invalid Option : X\n\n"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.word);
        Harness h;
        // The four arguments after the word are valid in each case, so a bad letter or an unclosed
        // password must neither stop the call nor change its settings.
        EXPECT_EQ(h.run({c.word, "1", "2400", "45", "180"}), -1);
        const CallSettings& cs = h.session.term.settings;
        const SysopAccess& sysop = h.session.sysop;
        EXPECT_EQ(sysop.password_given, c.password_given);
        EXPECT_EQ(sysop.sysop_access, c.sysop_access);
        EXPECT_EQ(cs.show_local, c.show_local);
        EXPECT_EQ(std::string(sysop.sysop_password), c.password);
        EXPECT_EQ(h.diagnostics.output, c.diagnostics);
        // The positional arguments still take effect.
        EXPECT_EQ(cs.port, 1);
        EXPECT_EQ(cs.rate, 2400);
        EXPECT_EQ(cs.remote, 1);
        // The time argument is in minutes and kept in seconds, 45 * 60 = 2700; the inactivity
        // argument is in seconds already.
        EXPECT_EQ(cs.time_allowed, 2700);
        EXPECT_EQ(cs.idle_allowed, 180);
        EXPECT_EQ(cs.call_start, 1000);
        EXPECT_EQ(h.line.opened_port, 1u);
    }
}

// A P without "[" right after it is harsher than an unclosed P[: it ends not only the word but the
// whole command line, so the four arguments behind it are never applied. What was read before it
// stays, such as the first S of -SpxS or the message for Q.
TEST(CommandLine, InvalidPasswordOptionStopsProcessing) {
    const OptionCase cases[] = {
        {"-Px", 0, 0, 0, "", "Invalid Password Option\n"},
        {"-P", 0, 0, 0, "", "Invalid Password Option\n"},
        {"-SpxS", 0, 0, 1, "", "Invalid Password Option\n"},
        {"-QP]", 0, 0, 0, "", "Invalid Option : Q\n\nInvalid Password Option\n"},
        // A password read before the bad P stays.
        {"-P[ab]P", 1, 0, 0, "ab", "Invalid Password Option\n"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.word);
        Harness h;
        // Local mode with both allowances 0 and call_start 0: the first key
        // wait ends the process at once.
        EXPECT_EQ(h.run({c.word, "1", "2400", "45", "180"}), 2);
        const CallSettings& cs = h.session.term.settings;
        const SysopAccess& sysop = h.session.sysop;
        EXPECT_EQ(h.diagnostics.output, c.diagnostics);
        EXPECT_EQ(sysop.password_given, c.password_given);
        EXPECT_EQ(cs.show_local, c.show_local);
        EXPECT_EQ(std::string(sysop.sysop_password), c.password);
        // Zeros although the arguments were 1 2400 45 180: this is how the test sees that reading
        // stopped at the word. A rate of 0 also means local mode.
        EXPECT_EQ(cs.port, 0);
        EXPECT_EQ(cs.rate, 0);
        EXPECT_EQ(cs.remote, 0);
        EXPECT_EQ(cs.time_allowed, 0);
        EXPECT_EQ(cs.idle_allowed, 0);
        EXPECT_EQ(cs.call_start, 0);
        EXPECT_EQ(h.line.opened_port, 0u);  // no driver call
        EXPECT_EQ(h.line.output, "");
        EXPECT_EQ(h.waiter.waits, 0);
        // The prompt reaches the console even where show_local is 0, because in local mode the
        // console is the caller's own screen.
        EXPECT_NE(h.console.output.find("Press any key ..."), std::string::npos);
    }
}

// Expected settings in the widths the arguments are cut to: port 257 becomes 1, and rate 67936
// becomes 67936 - 65536 = 2400.
struct PositionalCase {
    std::vector<std::string> args;
    uint8_t port;
    uint16_t rate;
    // The multiplication by 60 comes after the cut to 16 bits and needs 32: 32767 minutes are
    // 1966020 seconds, while 65535 is read as -1 and gives -60.
    int32_t time_allowed;
    int32_t idle_allowed;
};

TEST(CommandLine, PositionalArguments) {
    const PositionalCase cases[] = {
        {{"1", "2400", "45", "180"}, 1, 2400, 2700, 180},
        {{"257", "300", "10", "60"}, 1, 300, 600, 60},  // port: low 8 bits
        {{"2", "38400", "32767", "0"}, 2, 38400, 32767 * 60, 0},
        {{"1", "67936", "45", "180"}, 1, 2400, 2700, 180},  // rate: low 16 bits
        // Minutes and seconds are 16-bit signed before widening.
        {{"1", "2400", "32768", "180"}, 1, 2400, -32768 * 60, 180},
        {{"1", "2400", "65535", "-1"}, 1, 2400, -60, -1},
        {{"1", "2400", "65536", "65537"}, 1, 2400, 0, 1},
        // Blanks, tabs and a sign before the digits; anything after them ends the number.
        {{"1", " \t+2400", "-45", "9x"}, 1, 2400, -2700, 9},
        {{"1", "x", "45", "180"}, 1, 0, 2700, 180},  // non-numeric: 0, local mode
        {{"2", "1200", "", "q"}, 2, 1200, 0, 0},
        {{"one", "x", "45", "180"}, 0, 0, 2700, 180},
        // With an option word and four arguments the inactivity argument is
        // absent; the call's own allowance bounds each wait then.
        {{"-S", "1", "2400", "45"}, 1, 2400, 2700, 2700},
    };
    for (const PositionalCase& c : cases) {
        // Indexes the first three arguments directly, so a new case needs at least three.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        Harness h;
        // The exit code is left unchecked, since the allowances differ from case to case and
        // include zero and negative ones; only the settings matter here.
        h.run(c.args);
        const CallSettings& cs = h.session.term.settings;
        EXPECT_EQ(cs.port, c.port);
        EXPECT_EQ(cs.rate, c.rate);
        EXPECT_EQ(cs.remote, c.rate != 0 ? 1 : 0);
        EXPECT_EQ(cs.time_allowed, c.time_allowed);
        EXPECT_EQ(cs.idle_allowed, c.idle_allowed);
        EXPECT_EQ(cs.call_start, 1000);
        // The rate alone decides whether the line is opened; a port may be set and still go
        // unused, as with "1", "x".
        if (c.rate != 0) {
            EXPECT_EQ(h.line.opened_port, unsigned{c.port});
            EXPECT_EQ(h.line.rate, c.rate);
        } else {
            EXPECT_EQ(h.line.opened_port, 0u);
        }
    }
}

TEST(CommandLine, FewerThanFourArgumentsRunLocallyWithNothingAllowed) {
    // The option word counts towards the four, so -S 1 2400 is too few, and its S is then not
    // applied either. The first vector is spelled out because the list's element type is deduced
    // from it; bare braces give none.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"1"}, {"1", "2400", "45"}, {"-S", "1", "2400"}}) {
        SCOPED_TRACE(args.size());
        Harness h;
        h.console.type("x");  // a key already waiting is still taken
        EXPECT_EQ(h.run(args), 2);
        const CallSettings& cs = h.session.term.settings;
        EXPECT_EQ(cs.remote, 0);
        EXPECT_EQ(cs.show_local, 0);
        EXPECT_EQ(cs.call_start, 0);
        EXPECT_EQ(cs.time_allowed, 0);
        EXPECT_EQ(cs.idle_allowed, 0);
        EXPECT_EQ(h.line.opened_port, 0u);
        EXPECT_EQ(h.diagnostics.output,
                  "vorlan: fewer than four arguments: the editor runs locally with no time "
                  "allowed; see vorlan --help\n");
        // Past "Press any key" onto the editing screen, then the first wait
        // without a key ends the call.
        EXPECT_NE(h.console.output.find("Insert : On "), std::string::npos);
        EXPECT_EQ(h.waiter.waits, 0);
    }
}

// The call ends once the time gone by exceeds the allowance, not when it equals it. With 0
// minutes, 0 seconds gone is not more than 0, so the end comes at 1001; with a negative allowance
// 0 is already more, and no wait happens.
TEST(CommandLine, MinutesDecideWhenTheFirstEmptyWaitEnds) {
    {
        SCOPED_TRACE("0 minutes: within call_start's second the wait goes on");
        Harness h;
        h.waiter.run_out_the_clock = true;
        EXPECT_EQ(h.run({"1", "2400", "0", "180"}), 2);
        EXPECT_EQ(h.clock.seconds, 1001);
        // The editing screen begins with a form feed, so its absence shows that screen was never
        // drawn.
        EXPECT_EQ(h.line.output.find("\f"), std::string::npos);  // still at "Press any key"
    }
    {
        SCOPED_TRACE("32768 minutes are negative: at once");
        Harness h;
        EXPECT_EQ(h.run({"1", "2400", "32768", "180"}), 2);
        EXPECT_EQ(h.waiter.waits, 0);
        EXPECT_EQ(h.clock.seconds, 1000);
    }
}

// The line is opened before anything is written or the rate is set, so a failure leaves both
// outputs empty and the rate 0.
TEST(ExitCodes, LineThatCannotBeOpened) {
    Harness h;
    h.line.usable = false;
    EXPECT_EQ(h.run({"1", "2400", "45", "180"}), 1);
    EXPECT_EQ(h.diagnostics.output, "\n\aExternal communications FOSSIL driver not responding!");
    EXPECT_EQ(h.line.output, "");  // not even the banner
    EXPECT_EQ(h.console.output, "");
    EXPECT_EQ(h.line.rate, 0u);
}

TEST(ExitCodes, LimitsEndAnEditingSessionWithCode2) {
    {
        SCOPED_TRACE("carrier gone: the waiting keys are still taken, then the call ends");
        Harness h;
        h.line.has_carrier = false;
        h.line.type("xabc");
        EXPECT_EQ(h.run({"1", "2400", "45", "180"}), 2);
        // The x answers "Press any key" and is not text; only the keys after it reach the first
        // line.
        EXPECT_EQ(std::string(h.session.ws.line(0).text), "abc");
    }
    {
        SCOPED_TRACE("180 s without a key");
        Harness h;
        h.waiter.run_out_the_clock = true;
        h.line.later.push_back({1100, 'x'});
        h.line.later.push_back({1200, 'a'});
        EXPECT_EQ(h.run({"1", "2400", "45", "180"}), 2);
        // Each key starts the 180 seconds anew: the last came at 1200, and 1381 is the first
        // second past 1380. The call's own 2700 seconds are far from used up.
        EXPECT_EQ(h.clock.seconds, 1381);
        EXPECT_EQ(std::string(h.session.ws.line(0).text), "a");
    }
    {
        SCOPED_TRACE("the call's 2 minutes, counted from the start");
        Harness h;
        h.waiter.run_out_the_clock = true;
        h.line.later.push_back({1100, 'x'});
        EXPECT_EQ(h.run({"1", "2400", "2", "180"}), 2);
        // The key at 1100 does not extend this limit: 1000 + 120 is 1120, and the next second ends
        // the call, well before inactivity would at 1281.
        EXPECT_EQ(h.clock.seconds, 1121);
    }
    {
        SCOPED_TRACE("Alt-K on the sysop's keyboard");
        Harness h;
        h.line.type("xab");
        // An extended key carries its scan code in the high byte and zero in the low one. It is
        // taken from the console although the caller is remote and S was not given.
        h.console.keys.push_back(0x25 << 8);
        EXPECT_EQ(h.run({"1", "2400", "45", "180"}), 2);
        EXPECT_EQ(std::string(h.session.ws.line(0).text), "ab");
    }
}

const std::string PRESS_ANY_KEY = "Press CTRL-K ? for Help, Press any key ...\n\r";

// What follows the prompt: clear, erase each of the 25 rows, then draw the status line in row 1 in
// white and leave the pen cyan at the start of row 2, where the text begins.
std::string editing_screen_stream() {
    std::string s = "\f\x1b[2J";
    for (int row = 1; row <= 25; ++row) s += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
    s += "\x1b[2;1H";
    s += "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[2;1H";
    return s;
}

// Checks the banner at the start and the stream from "Press any key" to the
// first key wait of the main loop, byte for byte.
void expect_start_up_stream(const std::string& out, const std::string& before_banner) {
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    EXPECT_EQ(out.rfind(before_banner + "\n\rVORLAN v2.00", 0), 0u) << out;
    // Starts beyond the line break that comes before the title, which would otherwise be found as
    // the banner's end.
    const size_t banner_end = out.find("\n\r", before_banner.size() + 2);
    ASSERT_NE(banner_end, std::string::npos);
    const size_t press = out.find(PRESS_ANY_KEY);
    ASSERT_NE(press, std::string::npos) << out;
    EXPECT_GE(press, banner_end + 2);
    // Compares everything up to the end of the output, so a single extra byte after the screen
    // fails too.
    EXPECT_EQ(out.substr(press + PRESS_ANY_KEY.size()), editing_screen_stream());
}

TEST(StartUp, LocalModeWritesOnlyToTheConsole) {
    Harness h;
    h.console.type("x");
    EXPECT_EQ(h.run({"1", "0", "45", "180"}), -1);
    EXPECT_TRUE(h.console.started);
    EXPECT_FALSE(h.console.remote);
    EXPECT_EQ(h.line.opened_port, 0u);
    EXPECT_EQ(h.line.output, "");
    expect_start_up_stream(h.console.output, "");
}

TEST(StartUp, OptionSMirrorsEveryByteButTheLinesCarriageReturn) {
    Harness h;
    h.line.type("x");
    EXPECT_EQ(h.run({"-S", "1", "2400", "45", "180"}), -1);
    EXPECT_TRUE(h.console.remote);
    expect_start_up_stream(h.line.output, "\r");  // port_init's carriage return
    // The carriage return goes to the line alone, so it is put in front of the console's copy
    // before the two are compared.
    EXPECT_EQ("\r" + h.console.output, h.line.output);
}

TEST(StartUp, RemoteWithoutOptionSLeavesTheConsoleDark) {
    Harness h;
    h.line.type("x");
    EXPECT_EQ(h.run({"1", "2400", "45", "180"}), -1);
    expect_start_up_stream(h.line.output, "\r");
    EXPECT_EQ(h.console.output, "");
}

// The prompt takes one byte, the ESC, as its key; the "[" and "A" left waiting are then read by
// the editor as ordinary text.
TEST(StartUp, CursorKeyAtPressAnyKeyLeavesItsTailToBeTyped) {
    Harness h;
    h.line.type("\x1b[A");
    EXPECT_EQ(h.run({"1", "2400", "45", "180"}), -1);
    EXPECT_EQ(std::string(h.session.ws.line(0).text), "[A");
    EXPECT_EQ(h.session.ws.editor.current_column, 2);
}

}  // namespace
}  // namespace vorlan::test

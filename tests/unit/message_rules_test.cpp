// Long pseudo-random key sequences (fixed seeds) over messages with wraps,
// splits, joins, deletes and moves. After every key the message rules hold,
// and the rendered screen shows exactly the window's lines, the indicator on
// row 1 and the cursor at the editing position.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "edit_case.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

// A small generator of our own, so that a seed gives the same keys with any
// standard library.
class RandomKeys {
  public:
    explicit RandomKeys(uint32_t seed) : state_(seed) {}
    uint32_t next(uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }

    // One key as the caller's terminal sends it.
    std::string caller_key() {
        const uint32_t r = next(100);
        if (r < 4) return burst();
        if (r < 40)
            return std::string(
                1, static_cast<char>("abcdefghijklmnopqrstuvwxyzABCDE,.'-0123"[next(39)]));
        if (r < 54) return " ";
        if (r < 59) return "\r";
        if (r < 65) return "\b";
        if (r < 68) return "\x1a";  // Ctrl-Z
        if (r < 70) return "\x19";  // Ctrl-Y
        if (r < 72) return "\t";
        if (r < 84) return std::string(1, "\x05\x18\x13\x04\x01\x06"[next(6)]);  // moves
        if (r < 86) return std::string(1, "\x12\x03"[next(2)]);                  // pages
        if (r < 87) return "\x16";                                               // Ctrl-V
        if (r < 92) return std::string("\x11") + "SDEXRCAYsd"[next(10)];
        if (r < 97) return std::string("\x1b[") + "ABCD"[next(4)];
        return std::string(1, "\x14\x02\x07\x0f"[next(4)]);  // nothing, or a bell
    }

    // One key of VORLAN_KEYS=extended, a command with what it asks for.
    std::string extended_key() {
        const uint32_t r = next(100);
        if (r < 25) return "\x15";   // Ctrl-U, undo
        if (r < 35) return "\x11u";  // Ctrl-Q U, redo
        if (r < 45) return "\x02";   // Ctrl-B, reformat
        if (r < 52) return "\x14";   // Ctrl-T
        if (r < 58) return "\x11y";  // Ctrl-Q Y
        if (r < 85) return std::string("\x0b") + "BKCVYHBKKC"[next(10)] + (next(3) == 0 ? " " : "");
        if (r < 95) {
            static const char* const TEXTS[] = {"a", "e ", "the", "q", "xx"};
            static const char* const WITH[] = {"", "A", "a longer text to wrap with", "e"};
            return std::string(
                       "\x11"
                       "a") +
                   TEXTS[next(5)] + "\r" + WITH[next(4)] + "\r" + "yna\x1b"[next(4)];
        }
        return "\x0c";  // Ctrl-L
    }

    // A local key word: mostly the same keys, and a tenth extended keys.
    std::vector<int> local_key() {
        static constexpr uint8_t EXTENDED[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F,
                                               0x50, 0x51, 0x52, 0x53, 0x73, 0x74,
                                               0x75, 0x76, 0x77, 0x84, 0x3B, 0x25};
        if (next(10) == 0) return {EXTENDED[next(sizeof EXTENDED)] << 8};
        std::vector<int> words;
        for (char c : caller_key()) words.push_back(static_cast<unsigned char>(c));
        return words;
    }

  private:
    // A run of typing long enough to fill a line: words, or now and then
    // one long word that cannot be wrapped at a blank.
    std::string burst() {
        std::string text;
        const bool one_word = next(4) == 0;
        const uint32_t n = 30 + next(60);
        for (uint32_t i = 0; i < n; ++i) {
            text += (!one_word && next(6) == 0) ? ' ' : static_cast<char>('a' + next(26));
        }
        return text;
    }

    uint32_t state_;
};

std::vector<std::string> starting_message() {
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
        switch (i % 6) {
            case 0:
                lines.push_back("");
                break;
            case 1:
                lines.push_back("short line " + std::to_string(i));
                break;
            case 2:
                lines.push_back(with_blanks(74, {10, 30, 50, 70}, 'w'));
                break;
            case 3:
                lines.push_back(std::string(77, 'x'));
                break;  // cannot be wrapped at a blank
            case 4:
                lines.push_back(with_blanks(79, {5, 40, 78}, 'q'));
                break;
            default:
                lines.push_back("  indented,  with  double  blanks  ");
                break;
        }
    }
    return lines;
}

struct KeyRun {
    const char* name;
    uint32_t seed;
    int keys;
    std::vector<std::string> message;
    int32_t allocations = -1;  // line records that may still be allocated
    Mode mode = Mode::remote;
    int rows = 0;           // the caller's screen height the line tells; 0 none (25)
    bool extended = false;  // VORLAN_KEYS=extended, and a sixth of the keys its own
};

void PrintTo(const KeyRun& run, std::ostream* os) {
    *os << run.name << ", seed " << run.seed;
}

void run_sequence(const KeyRun& run) {
    SCOPED_TRACE(run.name);
    seam::Settings settings;
    if (run.extended) settings.keys = seam::Settings::Keys::extended;
    Harness f(Start::prepared()
                  .with(settings)
                  .mode(run.mode)
                  .rows(run.rows)
                  .message(run.message)
                  .at({.line = 0, .column = 0}));
    f.ws.table.allocations_left = run.allocations;
    RandomKeys keys(run.seed);
    for (int i = 0; i < run.keys; ++i) {
        if (run.extended && keys.next(6) == 0) {
            f.line.type(keys.extended_key());
        } else if (run.mode == Mode::remote) {
            f.line.type(keys.caller_key());
        } else {
            for (int word : keys.local_key()) f.console.keys.push_back(word);
        }
    }
    Screen& screen = f.screen();
    f.take();
    int handled = 0;
    bool broken_once = false;  // only the first broken key is reported
    f.after_key = [&] {
        ++handled;
        if (broken_once) return;
        // (Builds that check the rules themselves set a broken one right
        // after the key, and say so.)
        const bool reported = f.diagnostics.output.find("message rule") != std::string::npos;
        const char* broken = reported ? f.diagnostics.output.c_str() : check_message_rules(f.ws);
        screen.feed(f.take());
        const ::testing::AssertionResult shown = screen_matches(screen, f);
        broken_once = broken != nullptr || !shown;
        EXPECT_EQ(broken, nullptr) << broken << " after key " << handled;
        EXPECT_TRUE(shown) << "after key " << handled;
    };
    // -1: an error's key wait found the script at its end.
    const int ended = f.press("");
    EXPECT_THAT(ended, ::testing::AnyOf(KEEP_EDITING, -1));
    EXPECT_GT(handled, run.keys / 2);
    if (!run.extended) return;
    // Undoing everything brings back the message the run began with, when
    // the history kept every step. (A command the script's end cut short
    // is taken in first, and memory is there again.)
    History& history = f.session.history;
    history.after_command(f.ws, false);
    f.ws.table.allocations_left = -1;
    while (history.undo(f.ws)) {
    }
    screen.feed(f.take());
    // (A script that ended in a notice's key wait leaves the notice on row 1.)
    if (ended == KEEP_EDITING) {
        EXPECT_TRUE(screen_matches(screen, f)) << "after undoing everything";
    }
    if (history.dropped() == 0) {
        EXPECT_EQ(f.texts(), run.message);
    }
    EXPECT_EQ(check_message_rules(f.ws), nullptr);
}

// Where the rules are checked after every key (debug and sanitizer builds),
// a broken one is named on standard error and the cursor and the window set
// right from the lines: the caller's text is kept and can be saved.
TEST(MessageRuleCheck, ABrokenRuleIsReportedAndTheTextKept) {
#ifndef VORLAN_CHECK_RULES
    GTEST_SKIP() << "this build does not check the rules after every key";
#else
    Harness f(
        Start::prepared().message(numbered_lines(40)).at({.line = 30, .column = 2, .top = 10}));
    f.ws.editor.window_top = 35;  // the cursor line above the window
    f.press("\x14");              // Ctrl-T: does nothing
    EXPECT_NE(f.diagnostics.output.find("vorlan: message rule 2"), std::string::npos);
    EXPECT_EQ(check_message_rules(f.ws), nullptr);
    EXPECT_TRUE(screen_matches(f.screen(), f));
    EXPECT_EQ(f.press("z\x0b"
                      "D"),
              MESSAGE_SAVED);
    EXPECT_EQ(f.text(30), "lizne 30");
    EXPECT_NE(f.files.files["MSGTMP"].find("lizne 30\r\n"), std::string::npos);
#endif
}

class MessageRules : public ::testing::TestWithParam<KeyRun> {};

TEST_P(MessageRules, HoldAfterEveryKeyAndTheScreenShowsThem) {
    run_sequence(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, MessageRules,
    ::testing::Values(
        KeyRun{"varied", 1, 2500, starting_message()}, KeyRun{"empty", 2, 2500, {""}},
        KeyRun{"another_seed", 3, 2000, starting_message()},
        KeyRun{"near_the_line_limit", 4, 1500, numbered_lines(MAX_LINES - 3)},
        KeyRun{"memory_running_out", 5, 1500, starting_message(), 40},
        KeyRun{"local_keyboard", 6, 2500, starting_message(), -1, Mode::local},
        KeyRun{"at_24_rows", 7, 2500, starting_message(), -1, Mode::remote, 24},
        KeyRun{"at_50_rows", 8, 2000, starting_message(), -1, Mode::remote, 50},
        KeyRun{"local_at_30_rows", 9, 1500, starting_message(), -1, Mode::local, 30},
        KeyRun{"extended_keys", 10, 3000, starting_message(), -1, Mode::remote, 0, true},
        KeyRun{"extended_keys_empty", 11, 2500, {""}, -1, Mode::remote, 0, true},
        KeyRun{"extended_near_the_line_limit", 12, 1500, numbered_lines(MAX_LINES - 3), -1,
               Mode::remote, 0, true},
        KeyRun{"extended_at_50_rows", 13, 2000, starting_message(), 60, Mode::remote, 50, true}),
    [](const ::testing::TestParamInfo<KeyRun>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace vorlan::test

// The vt and bbs stages: the editing keys of VT220, xterm, PuTTY and
// SyncTERM callers as the editor's keys, every other key sequence consumed
// whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/vt_stage.hpp"

namespace vorlan::bytes {
namespace {

std::string run(VtStage& stage, const std::vector<std::string>& reads) {
    std::string keys, answer;
    for (const std::string& r : reads) stage.receive(r, keys, answer);
    EXPECT_EQ(answer, "");
    return keys;
}

// A caller's key sequences, in: what the editor gets, per option. "same":
// the bbs option gives what vt gives.
TEST(VtStage, KeysTable) {
    const std::string SAME = "(same)";
    const std::string HOME("\0\x47", 2), END("\0\x4f", 2);
    const std::string UP("\0\x48", 2), DOWN("\0\x50", 2), RIGHT("\0\x4d", 2), LEFT("\0\x4b", 2);
    struct Row {
        const char* name;
        std::vector<std::string> reads;  // one string per read from the line
        std::string vt;                  // what reaches the editor under vt
        std::string bbs;                 // and under bbs
    };
    const Row rows[] = {
        // Mapped to the control key with the same one-key command.
        {"PgUp VT220", {"\x1b[5~"}, "\x12", SAME},
        {"PgDn VT220", {"\x1b[6~"}, "\x03", SAME},
        {"Ins VT220", {"\x1b[2~"}, "\x16", SAME},
        {"Del VT220", {"\x1b[3~"}, "\x1a", SAME},
        {"PgUp ANSI-BBS", {"\x1b[V"}, "\x12", SAME},
        {"PgDn ANSI-BBS", {"\x1b[U"}, "\x03", SAME},
        {"Ins ANSI-BBS", {"\x1b[@"}, "\x16", SAME},
        {"DEL: Backspace, or Delete on a BBS terminal", {"\x7f"}, "\x08", "\x1a"},
        {"Backspace as BS", {"\x08"}, "\x08", SAME},
        {"Ctrl-Right", {"\x1b[1;5C"}, "\x06", SAME},
        {"Ctrl-Left", {"\x1b[1;5D"}, "\x01", SAME},
        // The local keyboard's arrows: NUL and the scan code.
        {"Up", {"\x1b[A"}, UP, SAME},
        {"Down", {"\x1b[B"}, DOWN, SAME},
        {"Right", {"\x1b[C"}, RIGHT, SAME},
        {"Left", {"\x1b[D"}, LEFT, SAME},
        // ESC O: under vt, where the arrows' mode is normal, PuTTY's
        // Ctrl-Left and Ctrl-Right; its Ctrl-Up and Ctrl-Down (no command
        // of their own) stay the arrows. The BBS terminals' arrows.
        {"ESC O A: Up", {"\x1bOA"}, UP, SAME},
        {"ESC O B: Down", {"\x1bOB"}, DOWN, SAME},
        {"ESC O D: PuTTY's Ctrl-Left", {"\x1bOD"}, "\x01", LEFT},
        {"ESC O C: PuTTY's Ctrl-Right", {"\x1bOC"}, "\x06", RIGHT},
        {"ESC O C split", {"\x1bO", "C"}, "\x06", RIGHT},
        {"Ctrl-Right, SS3 with a modifier", {"\x1bO5C"}, "\x06", SAME},
        {"Shift-Left, SS3 with a modifier", {"\x1bO2D"}, LEFT, SAME},
        {"Shift-Up is Up", {"\x1b[1;2A"}, UP, SAME},
        // The local keyboard's keys: NUL and the scan code.
        {"Home xterm and SyncTERM", {"\x1b[H"}, HOME, SAME},
        {"End xterm", {"\x1b[F"}, END, SAME},
        {"End SyncTERM", {"\x1b[K"}, "", END},
        {"Home VT220 and PuTTY", {"\x1b[1~"}, HOME, SAME},
        {"End VT220 and PuTTY", {"\x1b[4~"}, END, SAME},
        {"Home rxvt", {"\x1b[7~"}, HOME, SAME},
        {"keypad Home in application mode", {"\x1bOH"}, HOME, SAME},
        {"keypad End in application mode", {"\x1bOF"}, END, SAME},
        {"Ctrl-Home", {"\x1b[1;5H"}, std::string("\0\x77", 2), SAME},
        {"Ctrl-End", {"\x1b[1;5F"}, std::string("\0\x75", 2), SAME},
        {"Ctrl-PgUp", {"\x1b[5;5~"}, std::string("\0\x84", 2), SAME},
        {"Ctrl-PgDn", {"\x1b[6;5~"}, std::string("\0\x76", 2), SAME},
        // Consumed whole: nothing of them is typed.
        {"F1 SS3", {"\x1bOP"}, "", SAME},
        {"F4 SS3", {"\x1bOS"}, "", SAME},
        {"F1 with Shift, old xterm", {"\x1bO2P"}, "", SAME},
        {"F1 SyncTERM", {"\x1b[11~"}, "", SAME},
        {"F5", {"\x1b[15~"}, "", SAME},
        {"F12", {"\x1b[24~"}, "", SAME},
        {"F1 Linux console", {"\x1b[[A"}, "", SAME},
        {"F5 Linux console", {"\x1b[[E"}, "", SAME},
        {"Alt-Up", {"\x1b[1;3A"}, "", SAME},
        {"Shift-Tab", {"\x1b[Z"}, "", SAME},
        {"paste markers around the text", {"\x1b[200~hi\x1b[201~"}, "hi", SAME},
        {"private parameter", {"\x1b[?1;2c"}, "", SAME},
        // Around text and split across reads.
        {"between letters",
         {"a\x1b[6~"
          "b"},
         "a\x03"
         "b",
         SAME},
        {"split at every byte", {"\x1b", "[", "5", "~"}, "\x12", SAME},
        {"split arrow", {"\x1b[", "A"}, UP, SAME},
        {"split consumed key", {"x\x1b[1", "5~y"}, "xy", SAME},
        {"two keys in a row", {"\x1b[3~\x1b[3~"}, "\x1a\x1a", SAME},
        {"Alt and a letter: ESC and the letter together", {"\x1bx"}, "", SAME},
        {"Alt and a letter, split", {"\x1b", "x"}, "", SAME},
        // Not key sequences: passed as they came.
        {"ESC then a cursor key", {"\x1b\x1b[A"}, "\x1b" + UP, SAME},
        {"ESC and DEL", {"\x1b\x7f"}, "\x1b\x08", "\x1b\x1a"},
        {"control byte inside a sequence", {"\x1b[\r"}, "\x1b[\r", SAME},
        {"text and controls",
         {"Hello\r\x0b"
          "d"},
         "Hello\r\x0b"
         "d",
         SAME},
        {"upper half", {"\x82\xdb"}, "\x82\xdb", SAME},
        // The caller's own NUL (Ctrl-Space): dropped, as the editor would drop it.
        {"a NUL of the caller's", {std::string("a\0b", 3)}, "ab", SAME},
    };
    for (const Row& row : rows) {
        for (const Keyboard keyboard : {Keyboard::vt, Keyboard::bbs}) {
            SCOPED_TRACE(std::string(row.name) + (keyboard == Keyboard::vt ? " (vt)" : " (bbs)"));
            VtStage stage(keyboard);
            const std::string wanted =
                keyboard == Keyboard::bbs && row.bbs != SAME ? row.bbs : row.vt;
            EXPECT_EQ(run(stage, row.reads), wanted);
            EXPECT_FALSE(stage.holding());
        }
    }
}

TEST(VtStage, LoneEscapeIsHeldUntilTheDelay) {
    VtStage stage;
    EXPECT_EQ(run(stage, {"a\x1b"}), "a");
    EXPECT_TRUE(stage.holding());
    std::string keys;
    stage.release(keys);
    EXPECT_EQ(keys, "\x1b");
    EXPECT_FALSE(stage.holding());
    // What comes after the release starts afresh.
    EXPECT_EQ(run(stage, {"[A"}), "[A");
}

TEST(VtStage, CutOffSequenceIsLetGoAsItStands) {
    VtStage stage;
    EXPECT_EQ(run(stage, {"\x1b[5"}), "");
    EXPECT_TRUE(stage.holding());
    std::string keys;
    stage.release(keys);
    EXPECT_EQ(keys, "\x1b[5");
}

TEST(VtStage, OverlongSequenceIsConsumedWhole) {
    VtStage stage;
    std::string body = "\x1b[";
    for (int i = 0; i < 40; ++i) body += "1;";
    EXPECT_EQ(run(stage, {body + "5~", "z"}), "z");
    EXPECT_EQ(run(stage, {body + "A"}), "");  // not the plain Up
}

// Toward the caller: the arrows' mode when the line opens (vt), a scrolling
// region of the rows drawn from the program's first form feed to its end,
// set again (the cursor kept) when the height changes, and with vt a home
// after every ESC [ 2 J, however the bytes are cut. All else as it came.
TEST(VtStage, OutputKeepsARegionAndHomesAfterAClear) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        if (b != '\f') all += static_cast<char>(b);
    }
    struct Step {
        const char* what;  // "start", "rows N", "send", "flush", "finish"
        std::string bytes;
        std::string vt;
        std::string bbs;
    };
    const std::string SAME = "(same)";
    const std::string SAVE =
                          "\x1b"
                          "7",
                      RESTORE =
                          "\x1b"
                          "8";  // the cursor, around margins
    const Step steps[] = {
        {"start", "", "\x1b[?1l", ""},
        {"send", "banner\r\n", "banner\r\n", SAME},
        {"rows 24", "", "", SAME},  // told at the first key wait: no region yet
        {"flush", "", "", SAME},
        {"send", "\f\x1b[2J\x1b[2;1H", "\x1b[1;24r\f\x1b[2J\x1b[H\x1b[2;1H",
         "\x1b[1;24r\f\x1b[2J\x1b[2;1H"},
        {"send", all, all, SAME},
        {"send", "\f\x1b[", "\f\x1b[", SAME},  // no region again
        {"send", "2", "2", SAME},
        {"send", "J", "J\x1b[H", "J"},
        {"rows 24", "", "", SAME},
        {"flush", "", "", SAME},
        {"rows 50", "", "", SAME},
        {"flush", "", SAVE + "\x1b[1;50r" + RESTORE, SAME},
        {"flush", "", "", SAME},
        {"rows 30", "", "", SAME},
        {"send", "x", SAVE + "\x1b[1;30r" + RESTORE + "x", SAME},
        {"finish", "", SAVE + "\x1b[r" + RESTORE, SAME},
    };
    for (const Keyboard keyboard : {Keyboard::vt, Keyboard::bbs}) {
        VtStage stage(keyboard);
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE(std::string(keyboard == Keyboard::vt ? "vt" : "bbs") + ", step " +
                         std::to_string(i) + " " + step.what);
            const std::string what = step.what;
            std::string out;
            if (what == "start") stage.start(out);
            if (what.rfind("rows ", 0) == 0) stage.screen_rows(std::stoi(what.substr(5)));
            if (what == "send") stage.send(step.bytes, out);
            if (what == "flush") stage.flush(out);
            if (what == "finish") stage.finish(out);
            EXPECT_EQ(out, keyboard == Keyboard::bbs && step.bbs != SAME ? step.bbs : step.vt);
        }
    }
}

// A program that never cleared the screen set no region: its end sends
// nothing, however the height changed.
TEST(VtStage, NoRegionBeforeTheFirstClear) {
    VtStage stage;
    std::string out;
    stage.screen_rows(40);
    stage.send("banner\r\n\x1b[2J", out);
    stage.flush(out);
    stage.finish(out);
    EXPECT_EQ(out, "banner\r\n\x1b[2J\x1b[H");
}

// However the editor's bytes are cut between sends, vt homes after each
// ESC [ 2 J and nowhere else, near misses and a clear begun right after a
// lone ESC included.
TEST(VtStage, AClearIsFollowedWhereverTheBytesAreCut) {
    const std::string stream =
        "\f\x1b[2J.\x1b\x1b[2J.\x1b[2\x1b[2J.\x1b[2K\x1b[J\x1b[22J\x1b[2;1H\x1b[2J";
    const std::string homed =
        "\x1b[1;25r\f\x1b[2J\x1b[H.\x1b\x1b[2J\x1b[H.\x1b[2\x1b[2J\x1b[H."
        "\x1b[2K\x1b[J\x1b[22J\x1b[2;1H\x1b[2J\x1b[H";
    const auto sent = [](const std::vector<std::string>& sends) {
        VtStage stage;
        std::string out;
        for (const std::string& bytes : sends) stage.send(bytes, out);
        return out;
    };
    EXPECT_EQ(sent({stream}), homed);
    std::vector<std::string> bytewise;
    for (const char c : stream) bytewise.emplace_back(1, c);
    EXPECT_EQ(sent(bytewise), homed);
    for (size_t a = 0; a <= stream.size(); ++a) {
        for (size_t b = a; b <= stream.size(); ++b) {
            SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
            ASSERT_EQ(sent({stream.substr(0, a), stream.substr(a, b - a), stream.substr(b)}),
                      homed);
        }
    }
}

}  // namespace
}  // namespace vorlan::bytes

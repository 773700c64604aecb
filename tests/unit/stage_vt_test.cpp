// The vt stage: the editing keys of VT220, xterm and SyncTERM callers as the
// editor's one-key commands, every other key sequence consumed whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/vt_stage.hpp"

namespace vorlan::bytes {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> reads;  // one string per read from the line
    std::string keys;                // what reaches the editor
};

std::string run(VtStage& stage, const std::vector<std::string>& reads) {
    std::string keys, answer;
    for (const std::string& r : reads) stage.receive(r, keys, answer);
    EXPECT_EQ(answer, "");
    return keys;
}

TEST(VtStage, KeysTable) {
    const Case cases[] = {
        // Mapped to the control key with the same one-key command.
        {"PgUp VT220", {"\x1b[5~"}, "\x12"},
        {"PgDn VT220", {"\x1b[6~"}, "\x03"},
        {"Ins VT220", {"\x1b[2~"}, "\x16"},
        {"Del VT220", {"\x1b[3~"}, "\x1a"},
        {"PgUp ANSI-BBS", {"\x1b[V"}, "\x12"},
        {"PgDn ANSI-BBS", {"\x1b[U"}, "\x03"},
        {"Ins ANSI-BBS", {"\x1b[@"}, "\x16"},
        {"Backspace as DEL", {"\x7f"}, "\x08"},
        {"Backspace as BS", {"\x08"}, "\x08"},
        // The editor decodes these itself.
        {"Up", {"\x1b[A"}, "\x1b[A"},
        {"Down", {"\x1b[B"}, "\x1b[B"},
        {"Right", {"\x1b[C"}, "\x1b[C"},
        {"Left", {"\x1b[D"}, "\x1b[D"},
        {"Up in application mode", {"\x1bOA"}, "\x1b[A"},
        {"Left in application mode", {"\x1bOD"}, "\x1b[D"},
        // Consumed whole: nothing of them is typed.
        {"Home xterm", {"\x1b[H"}, ""},
        {"End xterm", {"\x1b[F"}, ""},
        {"End ANSI-BBS", {"\x1b[K"}, ""},
        {"Home VT220", {"\x1b[1~"}, ""},
        {"End VT220", {"\x1b[4~"}, ""},
        {"Home rxvt", {"\x1b[7~"}, ""},
        {"F1 SS3", {"\x1bOP"}, ""},
        {"F4 SS3", {"\x1bOS"}, ""},
        {"F1 with Shift, old xterm", {"\x1bO2P"}, ""},
        {"F5", {"\x1b[15~"}, ""},
        {"F12", {"\x1b[24~"}, ""},
        {"F1 Linux console", {"\x1b[[A"}, ""},
        {"F5 Linux console", {"\x1b[[E"}, ""},
        {"Ctrl-Right", {"\x1b[1;5C"}, ""},
        {"Shift-Up", {"\x1b[1;2A"}, ""},
        {"Ctrl-PgUp", {"\x1b[5;5~"}, ""},
        {"Shift-Tab", {"\x1b[Z"}, ""},
        {"keypad Home in application mode", {"\x1bOH"}, ""},
        {"paste markers around the text", {"\x1b[200~hi\x1b[201~"}, "hi"},
        {"private parameter", {"\x1b[?1;2c"}, ""},
        // Around text and split across reads.
        {"between letters",
         {"a\x1b[6~"
          "b"},
         "a\x03"
         "b"},
        {"split at every byte", {"\x1b", "[", "5", "~"}, "\x12"},
        {"split arrow", {"\x1b[", "A"}, "\x1b[A"},
        {"split consumed key", {"x\x1b[1", "5~y"}, "xy"},
        {"two keys in a row", {"\x1b[3~\x1b[3~"}, "\x1a\x1a"},
        // Not key sequences: passed as they came.
        {"ESC and a letter", {"\x1bx"}, "\x1bx"},
        {"ESC then a cursor key", {"\x1b\x1b[A"}, "\x1b\x1b[A"},
        {"ESC and DEL", {"\x1b\x7f"}, "\x1b\x08"},
        {"control byte inside a sequence", {"\x1b[\r"}, "\x1b[\r"},
        {"text and controls",
         {"Hello\r\x0b"
          "d"},
         "Hello\r\x0b"
         "d"},
        {"upper half", {"\x82\xdb"}, "\x82\xdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VtStage stage;
        EXPECT_EQ(run(stage, c.reads), c.keys);
        EXPECT_FALSE(stage.holding());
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

TEST(VtStage, OutputPassesUnchanged) {
    VtStage stage;
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string out;
    stage.send(all, out);
    EXPECT_EQ(out, all);
}

}  // namespace
}  // namespace vorlan::bytes

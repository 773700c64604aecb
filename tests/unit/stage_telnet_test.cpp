// The telnet stage, byte for byte: what reaches the editor, what is answered
// to the client, and what goes out on the line.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bytes/telnet_stage.hpp"

namespace vorlan::bytes {
namespace {

// Both strings collect over all the reads of one call, so a test compares the totals and not which
// read gave which byte.
struct Received {
    std::string keys;
    std::string answer;
};

// Each string of chunks is one read from the line.
Received receive_all(TelnetStage& stage, const std::vector<std::string>& chunks) {
    Received r;
    // One stage takes all the chunks in order, so a command or CR pair begun in one chunk is
    // finished by the next. receive() appends to both strings.
    for (const std::string& chunk : chunks) stage.receive(chunk, r.keys, r.answer);
    return r;
}

// Builds the string a byte at a time, so zeros survive: cmd({IAC, DO, BINARY}) is three bytes
// long, where a string made from a C literal would end before the 0.
std::string cmd(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// The telnet command codes in decimal. WILL, WONT, DO and DONT take one option byte after them; SB
// opens a sub-negotiation that runs to IAC SE.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31, LINEMODE = 34;

// The requests start() sends: we echo, no go-ahead either way, binary both
// ways, and the client's window size.
const std::string START = cmd({IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, BINARY,
                               IAC, DO, BINARY, IAC, DO, NAWS});

// The whole string is compared, so the order of the requests is fixed along with their content.
TEST(TelnetStage, StartAsksForCharacterModeWithoutLocalEcho) {
    TelnetStage stage;
    std::string out;
    stage.start(out);
    EXPECT_EQ(out, START);
}

// Only the keys are compared here. Some rows also draw an answer, such as the refusal of DO ECHO_
// when start() was never called; the answers have their own table below.
TEST(TelnetStage, InputTable) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string keys;
    };
    // A command between CR and LF does not break the pair: CR, IAC 241, LF, z gives CR z. Data
    // does count as the next byte, so CR, IAC IAC gives CR and FFh. In the unclosed
    // sub-negotiation, IAC DO ends the report, ECHO_ is taken as the option of DO, and only f is
    // text.
    const Case cases[] = {
        {"plain text", {"Hello, world"}, "Hello, world"},
        {"IAC IAC is one FFh", {cmd({'a', IAC, IAC, 'b'})}, cmd({'a', 0xFF, 'b'})},
        {"IAC IAC split", {cmd({IAC}), cmd({IAC})}, cmd({0xFF})},
        {"CR LF is CR", {"a\r\nb"}, "a\rb"},
        {"CR NUL is CR", {cmd({'a', '\r', 0, 'b'})}, "a\rb"},
        {"CR LF split across reads", {"a\r", "\nb"}, "a\rb"},
        {"CR NUL split across reads", {"\r", cmd({0})}, "\r"},
        {"CR then a letter keeps both", {"\rx"}, "\rx"},
        {"two Enters", {"\r\n\r\n"}, "\r\r"},
        {"CR CR LF", {"\r\r\n"}, "\r\r"},
        {"bare LF stays", {"\n"}, "\n"},
        {"bare NUL stays", {cmd({0})}, cmd({0})},
        {"LF after CR and a command still dropped", {cmd({'\r', IAC, 241, '\n', 'z'})}, "\rz"},
        {"CR then FFh data", {cmd({'\r', IAC, IAC})}, cmd({'\r', 0xFF})},
        {"NOP AYT IP GA BRK dropped",
         {cmd({'x', IAC, 241, IAC, 246, IAC, 244, IAC, 249, IAC, 243, 'y'})},
         "xy"},
        {"EOR and the linemode commands dropped", {cmd({IAC, 239, IAC, 236, IAC, 237, 'k'})}, "k"},
        {"IAC with a non-command byte dropped whole", {cmd({IAC, 'q', 'r'})}, "r"},
        {"NAWS whole", {cmd({'a', IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE, 'b'})}, "ab"},
        {"NAWS split in three reads",
         {cmd({'a', IAC, SB, NAWS, 0}), cmd({80, 0, 25, IAC}), cmd({SE, 'b'})},
         "ab"},
        {"NAWS with a doubled FFh width",
         {cmd({IAC, SB, NAWS, IAC, IAC, 0, 0, 25, IAC, SE, 'c'})},
         "c"},
        {"sub-negotiation holding CR LF and letters",
         {cmd({IAC, SB, TTYPE, 0, 'A', 'N', 'S', 'I', '\r', '\n', IAC, SE, 'd'})},
         "d"},
        {"option verbs split", {cmd({IAC}), cmd({WILL}), cmd({NAWS}), "e"}, "e"},
        {"unclosed sub-negotiation ended by the next command",
         {cmd({IAC, SB, NAWS, 0, 80, IAC, DO, ECHO_, 'f'})},
         "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetStage stage;
        EXPECT_EQ(receive_all(stage, c.reads).keys, c.keys);
        // Each row ends with its last command or pair complete, so nothing may be left waiting.
        EXPECT_FALSE(stage.holding());
    }
}

// Every option exchange after start(): the client's bytes and our answer.
TEST(TelnetStage, NegotiationTable) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string answer;
    };
    // A message that confirms our request or changes nothing gets no answer, which keeps two ends
    // from acknowledging each other forever. A change of state or an unwanted offer gets one. In
    // the row that asks for echo again, the first DO confirms the WILL of start() in silence, DONT
    // is acknowledged with WONT, and the second DO is a new request, agreed to with WILL.
    const Case cases[] = {
        {"our requests granted: silence",
         {cmd({IAC, DO, ECHO_, IAC, DO, SGA, IAC, WILL, SGA, IAC, DO, BINARY, IAC, WILL, BINARY})},
         ""},
        {"our requests refused: silence",
         {cmd({IAC, DONT, ECHO_, IAC, WONT, SGA, IAC, DONT, BINARY, IAC, WONT, BINARY})},
         ""},
        {"a grant repeated: silence", {cmd({IAC, DO, ECHO_, IAC, DO, ECHO_, IAC, DO, ECHO_})}, ""},
        {"terminal type refused", {cmd({IAC, WILL, TTYPE})}, cmd({IAC, DONT, TTYPE})},
        {"window size granted: silence", {cmd({IAC, WILL, NAWS})}, ""},
        {"linemode refused", {cmd({IAC, WILL, LINEMODE})}, cmd({IAC, DONT, LINEMODE})},
        {"client echo refused", {cmd({IAC, WILL, ECHO_})}, cmd({IAC, DONT, ECHO_})},
        {"asked to do timing mark: refused", {cmd({IAC, DO, 6})}, cmd({IAC, WONT, 6})},
        {"asked to do terminal type: refused", {cmd({IAC, DO, TTYPE})}, cmd({IAC, WONT, TTYPE})},
        {"refused again each time asked",
         {cmd({IAC, DO, 39}), cmd({IAC, DO, 39})},
         cmd({IAC, WONT, 39, IAC, WONT, 39})},
        {"unknown option turned off: silence", {cmd({IAC, WONT, NAWS, IAC, DONT, 39})}, ""},
        {"echo granted, then turned off: acknowledged",
         {cmd({IAC, DO, ECHO_}), cmd({IAC, DONT, ECHO_})},
         cmd({IAC, WONT, ECHO_})},
        {"echo turned off, then asked again: agreed",
         {cmd({IAC, DO, ECHO_, IAC, DONT, ECHO_, IAC, DO, ECHO_})},
         cmd({IAC, WONT, ECHO_, IAC, WILL, ECHO_})},
        {"client's go-ahead suppression withdrawn: acknowledged",
         {cmd({IAC, WILL, SGA, IAC, WONT, SGA})},
         cmd({IAC, DONT, SGA})},
        {"verb and option split across reads",
         {cmd({IAC}), cmd({DO}), cmd({TTYPE})},
         cmd({IAC, WONT, TTYPE})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetStage stage;
        std::string out;
        // The requests must be out before the client's bytes come in: without them a DO ECHO_
        // would be a request of the client's own and not a silent grant. They go to a separate
        // string, so the answer holds only the replies.
        stage.start(out);
        const Received r = receive_all(stage, c.reads);
        EXPECT_EQ(r.answer, c.answer);
        EXPECT_EQ(r.keys, "");
    }
}

TEST(TelnetStage, ClientFirstNegotiationIsAnsweredOnce) {
    // A client that speaks before start() has asked anything.
    TelnetStage stage;
    // The first DO SGA is agreed to with WILL SGA, the first WILL BINARY with DO BINARY. The
    // second pair asks for what is already in force and gets nothing.
    const Received r = receive_all(
        stage, {cmd({IAC, DO, SGA, IAC, WILL, BINARY, IAC, DO, SGA, IAC, WILL, BINARY})});
    EXPECT_EQ(r.answer, cmd({IAC, WILL, SGA, IAC, DO, BINARY}));
    // What start() then asks for excludes what is already in force.
    std::string out;
    stage.start(out);
    // WILL SGA and DO BINARY are missing compared with START. DO SGA and WILL BINARY still go out,
    // because each option is tracked separately for the two directions.
    EXPECT_EQ(out, cmd({IAC, WILL, ECHO_, IAC, DO, SGA, IAC, WILL, BINARY, IAC, DO, NAWS}));
}

TEST(TelnetStage, OutputDoublesFfAndStuffsCrUntilBinary) {
    TelnetStage stage;
    std::string start;
    stage.start(start);

    std::string out;
    stage.send(cmd({'a', 0xFF, 'b', 0xFF, 0xFF}), out);
    // The CR is the last byte of this send, yet its NUL follows at once and does not wait for the
    // next send.
    stage.send("\n\r", out);
    EXPECT_EQ(out, cmd({'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC, '\n', '\r', 0}));

    std::string keys, answer;
    // DO BINARY grants the WILL BINARY of start(), which makes our sending direction binary. From
    // here CR goes out without a NUL, but FFh is still doubled, since IAC keeps its meaning in
    // binary mode.
    stage.receive(cmd({IAC, DO, BINARY}), keys, answer);
    out.clear();
    stage.send(cmd({'\n', '\r', 0xFF, 0xDB}), out);
    EXPECT_EQ(out, cmd({'\n', '\r', IAC, IAC, 0xDB}));

    // Every byte value: no FFh ever goes out alone.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    out.clear();
    stage.send(all, out);
    // 256 values with only FFh doubled make 257 bytes. The CR among them adds none because the
    // line is binary by now. ASSERT stops the test here on a wrong size, before the substr calls
    // rely on it.
    ASSERT_EQ(out.size(), 257u);
    EXPECT_EQ(out.substr(255), cmd({IAC, IAC}));
    EXPECT_EQ(out.substr(0, 255), all.substr(0, 255));
}

// Random mixtures of text and telnet commands, cut at random places: the
// editor sees exactly the text, nothing of the commands.
TEST(TelnetStage, CommandsNeverReachTheEditorWhateverTheSplit) {
    // The fixed seed gives the same rounds on every run, so a failing round number can be
    // reproduced. Plain remainders are used because the standard's distributions may differ
    // between libraries.
    std::mt19937 random(4);
    // Each entry is complete in itself and adds nothing to the expected keys. One holds doubled
    // FFh inside a sub-negotiation, which must not be taken for data or for its end.
    const std::vector<std::string> commands = {
        cmd({IAC, WILL, NAWS}),
        cmd({IAC, DO, TTYPE}),
        cmd({IAC, DONT, ECHO_}),
        cmd({IAC, WONT, SGA}),
        cmd({IAC, SB, NAWS, 0, 132, 0, 50, IAC, SE}),
        cmd({IAC, SB, TTYPE, 0, 'X', 'T', 'E', 'R', 'M', IAC, SE}),
        cmd({IAC, SB, NAWS, IAC, IAC, IAC, IAC, 0, 25, IAC, SE}),
        cmd({IAC, 241}),
        cmd({IAC, 246}),
        cmd({IAC, 249}),
    };
    for (int round = 0; round < 200; ++round) {
        std::string wire, expected;
        for (int piece = 0; piece < 12; ++piece) {
            if (random() % 2) {
                wire += commands[random() % commands.size()];
            } else {
                const char c = static_cast<char>('a' + random() % 26);
                wire += c;
                expected += c;
                if (random() % 4 == 0) {
                    // A data byte FFh travels doubled and is expected once.
                    wire += cmd({IAC, IAC});
                    expected += '\xFF';
                }
            }
        }
        std::vector<std::string> reads;
        for (size_t at = 0; at < wire.size();) {
            // Reads are 1 to 5 bytes long. substr shortens the last one, and at may then step past
            // the end, which ends the loop.
            const size_t n = 1 + random() % 5;
            reads.push_back(wire.substr(at, n));
            at += n;
        }
        TelnetStage stage;
        EXPECT_EQ(receive_all(stage, reads).keys, expected) << "round " << round;
    }
}

// At the end BINARY is given back in each direction the client turned on
// because we asked; what the client asked for itself, or never answered,
// stays as the host handed it over. ECHO and SUPPRESS-GO-AHEAD are never
// given back.
TEST(TelnetStage, FinishGivesBackTheBinaryModeItTurnedOn) {
    struct Case {
        const char* name;
        std::string client;  // what the client sent during the call
        std::string finish;  // what finish() sends
    };
    // WONT gives back our direction and DONT the client's. In the row for our side only, DO grants
    // our WILL and WONT refuses our DO, so finish() sends just IAC WONT BINARY.
    const Case cases[] = {
        {"the client agreed to both", cmd({IAC, DO, BINARY, IAC, WILL, BINARY}),
         cmd({IAC, WONT, BINARY, IAC, DONT, BINARY})},
        {"only our side", cmd({IAC, DO, BINARY, IAC, WONT, BINARY}), cmd({IAC, WONT, BINARY})},
        {"only the client's side", cmd({IAC, DONT, BINARY, IAC, WILL, BINARY}),
         cmd({IAC, DONT, BINARY})},
        {"no answer: it was on already", "", ""},
        {"refused", cmd({IAC, DONT, BINARY, IAC, WONT, BINARY}), ""},
        {"turned off again by the client", cmd({IAC, DO, BINARY, IAC, DONT, BINARY}), ""},
        {"echo and go-ahead stay", cmd({IAC, DO, ECHO_, IAC, DO, SGA, IAC, WILL, SGA}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetStage stage;
        std::string out;
        stage.start(out);
        receive_all(stage, {c.client});
        // Drops the requests of start(), so that out holds only what finish() adds.
        out.clear();
        stage.finish(out);
        EXPECT_EQ(out, c.finish);
        out.clear();
        stage.finish(out);
        EXPECT_EQ(out, "") << "given back once";
    }
    // A client that asked for binary itself, before our request was answered.
    TelnetStage stage;
    std::string out;
    // Without a start() before it, both messages are the client's own requests. The stage agrees
    // to them, but as it did not ask, finish() has nothing to give back.
    receive_all(stage, {cmd({IAC, WILL, BINARY, IAC, DO, BINARY})});
    out.clear();
    stage.finish(out);
    EXPECT_EQ(out, "");
}

// The client's window size (NAWS): every report is taken, its height is the
// caller's screen height; a height of 0 (unknown) keeps the last one, and a
// sub-negotiation of any other shape or option is no report.
TEST(TelnetStage, WindowSizeReports) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        int rows;
    };
    // A report has exactly four data bytes, counted after doubled FFh is undone, and the last two
    // are the height, high byte first: 1, 44 is 256 + 44 = 300. Three or five bytes leave the
    // height at 0, the value before any report.
    const Case cases[] = {
        {"80 x 24", {cmd({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE})}, 24},
        {"split at every byte",
         {cmd({IAC}), cmd({SB}), cmd({NAWS}), cmd({0}), cmd({80}), cmd({0}), cmd({50}), cmd({IAC}),
          cmd({SE})},
         50},
        {"a height of 255, doubled", {cmd({IAC, SB, NAWS, 0, 80, 0, IAC, IAC, IAC, SE})}, 255},
        {"a height of 300", {cmd({IAC, SB, NAWS, 0, 80, 1, 44, IAC, SE})}, 300},
        {"the last report counts",
         {cmd({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE}),
          cmd({IAC, SB, NAWS, 0, 132, 0, 43, IAC, SE})},
         43},
        {"unknown height keeps the last",
         {cmd({IAC, SB, NAWS, 0, 80, 0, 30, IAC, SE}), cmd({IAC, SB, NAWS, 0, 80, 0, 0, IAC, SE})},
         30},
        {"too short", {cmd({IAC, SB, NAWS, 0, 80, 24, IAC, SE})}, 0},
        {"too long", {cmd({IAC, SB, NAWS, 0, 80, 0, 24, 0, IAC, SE})}, 0},
        {"another option", {cmd({IAC, SB, TTYPE, 0, 80, 0, 24, IAC, SE})}, 0},
        {"none", {"text"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetStage stage;
        std::string out;
        // No row sends WILL NAWS, so a report counts even when the client never confirmed the
        // option.
        stage.start(out);
        const Received r = receive_all(stage, c.reads);
        EXPECT_EQ(stage.caller_rows(), c.rows);
        // The std::string makes this a comparison of text and not of pointers. Only that row
        // contains anything typed.
        EXPECT_EQ(r.keys, c.name == std::string("none") ? "text" : "");
        EXPECT_EQ(r.answer, "");
    }
}

}  // namespace
}  // namespace vorlan::bytes

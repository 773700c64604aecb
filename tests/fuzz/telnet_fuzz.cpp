// The telnet stage. The input builds what a client sends: text with FFh
// doubled, option requests, sub-negotiations and one-byte commands, cut into
// reads anywhere. What reaches the editor must be exactly the text (CR LF and
// CR NUL as CR); answers must be whole option commands, and two ends running
// this stage must fall quiet. Toward the caller FFh is never sent alone.
// The same bytes, taken as raw input, must give the same keys and answers
// whether they come in one read or byte by byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytes/telnet_stage.hpp"

using vorlan::bytes::TelnetStage;

namespace {

constexpr char IAC = '\xff';
constexpr char SB = '\xfa';
constexpr char SE = '\xf0';

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Option commands only: IAC, then WILL, WONT, DO or DONT, then the option.
bool whole_option_commands(const std::string& s) {
    if (s.size() % 3 != 0) return false;
    for (size_t i = 0; i < s.size(); i += 3) {
        const auto verb = static_cast<unsigned char>(s[i + 1]);
        if (s[i] != IAC || verb < 251) return false;
    }
    return true;
}

// The data the editor gets: CR LF and CR NUL are CR.
std::string after_cr_rule(const std::string& data) {
    std::string keys;
    bool after_cr = false;
    for (const char c : data) {
        if (after_cr) {
            after_cr = false;
            if (c == '\n' || c == '\0') continue;
        }
        keys += c;
        after_cr = c == '\r';
    }
    return keys;
}

void append_doubled(std::string& wire, const std::string& bytes) {
    for (const char c : bytes) {
        wire += c;
        if (c == IAC) wire += IAC;
    }
}

// The two ends answer each other until nothing more is said.
void talk_until_quiet(TelnetStage& ours, std::string to_theirs) {
    TelnetStage theirs;
    std::string to_ours;
    theirs.start(to_ours);
    for (int round = 0; round < 16; ++round) {
        if (to_theirs.empty() && to_ours.empty()) return;
        std::string keys, answer_ours, answer_theirs;
        theirs.receive(to_theirs, keys, answer_theirs);
        ours.receive(to_ours, keys, answer_ours);
        if (!keys.empty()) fail("negotiation gave keys");
        if (!whole_option_commands(answer_ours) || !whole_option_commands(answer_theirs))
            fail("an answer is not whole option commands");
        to_theirs = answer_ours;
        to_ours = answer_theirs;
    }
    fail("the two ends never fall quiet");
}

void check_send(TelnetStage& stage, const std::string& data, bool fresh) {
    std::string out;
    stage.send(data, out);
    std::string doubled, network;
    for (const char c : data) {
        doubled += c;
        network += c;
        if (c == IAC) {
            doubled += IAC;
            network += IAC;
        } else if (c == '\r') {
            network += '\0';
        }
    }
    // Until the client agrees to binary, a CR goes out as CR NUL.
    if (out != network && (fresh || out != doubled)) fail("sent bytes wrong");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string wire, text;
    std::vector<size_t> cuts;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: {
                const std::string run = in.ConsumeRandomLengthString(24);
                append_doubled(wire, run);
                text += run;
                break;
            }
            case 1:
                wire += IAC;
                wire += static_cast<char>(in.ConsumeIntegralInRange<int>(251, 254));
                wire += static_cast<char>(in.ConsumeIntegral<uint8_t>());
                break;
            case 2:
                wire += IAC;
                wire += SB;
                append_doubled(wire, in.ConsumeRandomLengthString(12));
                wire += IAC;
                wire += SE;
                break;
            case 3: {
                // NOP to GA, and SE outside a sub-negotiation.
                const int command = in.ConsumeIntegralInRange<int>(240, 249);
                wire += IAC;
                wire += static_cast<char>(command);
                break;
            }
            case 4:
                cuts.push_back(wire.size());
                break;
            default:
                wire += IAC;
                wire += IAC;
                text += IAC;
                break;
        }
    }
    cuts.push_back(wire.size());

    TelnetStage stage;
    std::string requests;
    stage.start(requests);
    if (!whole_option_commands(requests)) fail("start() is not whole option commands");
    std::string keys, answers;
    size_t from = 0;
    for (const size_t cut : cuts) {
        if (cut < from) continue;
        stage.receive(std::string_view(wire).substr(from, cut - from), keys, answers);
        from = cut;
    }
    if (keys != after_cr_rule(text)) fail("keys are not exactly the text");
    if (!whole_option_commands(answers)) fail("an answer is not whole option commands");
    check_send(stage, text, false);
    TelnetStage fresh;
    check_send(fresh, text, true);
    talk_until_quiet(stage, requests);

    // Any bytes at all: cut into reads or not, the same keys and answers.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    TelnetStage whole, bytewise;
    std::string keys_whole, answers_whole, keys_bytewise, answers_bytewise;
    whole.receive(raw, keys_whole, answers_whole);
    for (const char c : raw)
        bytewise.receive(std::string_view(&c, 1), keys_bytewise, answers_bytewise);
    if (keys_whole != keys_bytewise || answers_whole != answers_bytewise)
        fail("raw input depends on how it is cut");
    if (!whole_option_commands(answers_whole)) fail("a raw answer is not whole option commands");
    return 0;
}

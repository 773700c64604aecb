// Bytes on the caller's line with and without the lean line option, for the
// shared workload of ../shared/bench/peers.py and a few typical sessions.
// Each session runs on fakes; the stream is cut at every key wait and the
// cuts go through the lean stage as the Linux line sends them. Prints
// figures and the targets beside them; it passes or fails nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.hpp"
#include "keystrokes.hpp"
#include "lean_compare.hpp"

namespace {

using vorlan::test::ctrl;
using vorlan::test::operator+=;
using vorlan::test::Harness;
using vorlan::test::Keys;
using vorlan::test::Recording;
using vorlan::test::Start;
using vorlan::test::through_lean;
using vorlan::test::typed;

const std::string UP = "\x1b[A";
const std::string DOWN = "\x1b[B";

// The workload of peers.py, key for key.
const char* const LINES[] = {
    "Hello everyone, and thanks for the warm welcome to the board last week.",
    "I have been reading the messages here for a while before writing one.",
    "Our club meets on the first Saturday of every month at the old library.",
    "The next meeting will cover how to set up a small weather station.",
    "Bring a notebook, a pencil, and any questions you have been saving up.",
    "We will also look at the wiring diagram that was posted in the files.",
    "If you cannot come in person, the notes will be uploaded the day after.",
    "Several members asked about parking, so here is what I have learned.",
    "The lot behind the building is free after six in the evening on weekdays.",
    "On weekends it is free all day, but it fills up quickly before noon.",
    "There is also a bus stop at the corner, served every twenty minutes.",
    "Coffee and tea will be provided, thanks to a kind donation from Marta.",
    "Please let me know by the end of the week if you plan to attend.",
    "That way we can make sure there are enough chairs and enough cups.",
    "Last month we had more people than seats, which was a nice problem.",
    "I would also like to thank everyone who helped clean up afterwards.",
    "It made the evening much easier for the people who stayed behind.",
    "Finally, we are looking for someone to lead the session in the spring.",
    "It does not need to be an expert, just someone willing to share.",
    "Reply here or send me a private message if you would like to help.",
};

const char* const PARAGRAPH =
    "One more thing before I go: the library has asked us to keep the noise "
    "down in the reading room, because the meeting room shares a thin wall "
    "with it and sound carries further than you would think, especially when "
    "a dozen people are laughing at the same joke, so if the talk gets lively "
    "we will step out into the hallway and continue the discussion there "
    "until the evening is over and everyone has gone home.";

struct Run {
    Recording plain;
    std::vector<std::string> lean;
    // Bytes of the chunks that follow keys [from, to): chunk i + 1 is what
    // key i made the editor send.
    size_t plain_bytes(size_t from, size_t to) const { return sum(plain.chunks, from, to); }
    size_t lean_bytes(size_t from, size_t to) const { return sum(lean, from, to); }
    static size_t sum(const std::vector<std::string>& chunks, size_t from, size_t to) {
        size_t n = 0;
        for (size_t i = from + 1; i <= to && i < chunks.size(); ++i) n += chunks[i].size();
        return n;
    }
};

Run run(const Start& start, const Keys& keys, const std::vector<std::string>& args) {
    Harness h(start);
    Run r;
    r.plain = h.record(keys, args);
    r.lean = through_lean(r.plain.chunks);
    return r;
}

void row(const char* what, double plain, double lean, const char* unit) {
    std::printf("  %-44s %10.2f %10.2f %7.2f  %s\n", what, plain, lean,
                lean > 0 ? plain / lean : 0.0, unit);
}

void header(const char* title) {
    std::printf("%s\n  %-44s %10s %10s %7s\n", title, "", "plain", "lean", "ratio");
}

void shared_workload() {
    Keys keys;
    size_t end_of_line_keys = 0;
    std::vector<std::pair<size_t, size_t>> line_keys;  // [from, to) of each typed line
    for (const char* line : LINES) {
        const size_t from = keys.size();
        keys += typed(line);
        line_keys.emplace_back(from, keys.size());
        keys += "\r";
    }
    keys += typed(PARAGRAPH);
    keys += "\r";
    const size_t typing_end = keys.size();
    struct Phase {
        const char* name;
        Keys keys;
    };
    const Phase phases[] = {
        {"up 10", Keys(10, UP)},
        {"down 10", Keys(10, DOWN)},
        {"page up", {ctrl('R')}},
        {"page down", {ctrl('C')}},
        {"end of message", {ctrl('Q'), "C"}},
        {"top of message", {ctrl('Q'), "R"}},
        {"delete a line", {ctrl('Y')}},
        {"save and exit", {ctrl('K'), "D"}},
    };
    std::vector<size_t> phase_start;
    for (const Phase& p : phases) {
        phase_start.push_back(keys.size());
        keys += p.keys;
    }
    // As peers.py runs it: remote over stdio at 38400 bit/s. Its first key
    // answers "Press any key".
    const Run r = run(Start(), keys, {"1", "38400", "60", "300"});
    header("Shared workload of peers.py (20 lines, a 407-character paragraph, moves, save)");
    row("whole workload, start-up included",
        static_cast<double>(vorlan::test::total_size(r.plain.chunks)),
        static_cast<double>(vorlan::test::total_size(r.lean)),
        "bytes (target: under joe's 9.8 KB)");
    const double typed_keys = static_cast<double>(typing_end);
    row("typing phase, per typed key",
        static_cast<double>(r.plain_bytes(0, typing_end)) / typed_keys,
        static_cast<double>(r.lean_bytes(0, typing_end)) / typed_keys, "bytes (joe 4.6, nano 6.0)");
    for (size_t i = 0; i < std::size(phases); ++i) {
        const size_t to = i + 1 < std::size(phases) ? phase_start[i + 1] : keys.size();
        row(phases[i].name, static_cast<double>(r.plain_bytes(phase_start[i], to)),
            static_cast<double>(r.lean_bytes(phase_start[i], to)), "bytes");
    }
    // A character typed at the end of a line: every key of the 20 lines
    // but the first, which answers "Press any key".
    size_t plain_eol = 0;
    size_t lean_eol = 0;
    for (const auto& [from, to] : line_keys) {
        const size_t start = from == 0 ? 1 : from;
        plain_eol += r.plain_bytes(start, to);
        lean_eol += r.lean_bytes(start, to);
        end_of_line_keys += to - start;
    }
    row("typing at the end of a line, per key",
        static_cast<double>(plain_eol) / static_cast<double>(end_of_line_keys),
        static_cast<double>(lean_eol) / static_cast<double>(end_of_line_keys),
        "bytes (target: 1.5 or fewer)");
    std::printf("  exit code %d\n\n", r.plain.exit_code);
}

// Lines of prose made from the workload's words in a fixed pseudo-random
// order, 40 to 75 characters long, so that neighbouring lines share no
// more than real text does; each ends in CR LF, after prefix.
std::string prose_lines(int count, const std::string& prefix) {
    std::vector<std::string> words;
    std::string all = PARAGRAPH;
    for (const char* line : LINES) all += std::string(" ") + line;
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = std::min(all.find(' ', start), all.size());
        if (end > start) words.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    std::string text;
    for (int i = 0; i < count; ++i) {
        const size_t length = 40 + next() % 36;
        std::string line = prefix;
        while (line.size() < length) {
            const std::string& w = words[next() % words.size()];
            if (line.size() + w.size() + 1 > 75) break;
            if (line.size() > prefix.size()) line += ' ';
            line += w;
        }
        text += line + "\r\n";
    }
    return text;
}

void typical_sessions() {
    header("Typical sessions");
    {
        const Start reply = Start().msgtmp(prose_lines(40, "> "));
        Keys keys{" "};
        for (int i = 0; i < 3; ++i) {
            keys += typed(PARAGRAPH);
            keys += Keys{"\r", "\r"};
        }
        const Run r = run(reply, keys, {"1", "2400", "60", "300"});
        row("typing a reply, 3 wrapped paragraphs",
            static_cast<double>(r.plain_bytes(1, keys.size())),
            static_cast<double>(r.lean_bytes(1, keys.size())), "bytes");
    }
    {
        const Start reply = Start().msgtmp(prose_lines(150, "> "));
        Keys keys{" ", ctrl('K'), "Q", " "};
        for (int i = 0; i < 100; ++i) keys += Keys{"\r", DOWN};
        keys += ctrl('Q');
        const Run r = run(reply, keys, {"1", "2400", "60", "300"});
        row("browsing and marking 100 quote lines",
            static_cast<double>(r.plain_bytes(1, keys.size())),
            static_cast<double>(r.lean_bytes(1, keys.size())), "bytes");
    }
    {
        const Start import = Start().file("BIG.TXT", prose_lines(373, ""));
        Keys keys{" ", ctrl('K'), "I"};
        keys += typed("BIG.TXT");
        keys += Keys{"\r", " ", ctrl('Q'), "R"};
        const size_t from = keys.size();
        for (int i = 0; i < 16; ++i) keys += ctrl('C');
        for (int i = 0; i < 16; ++i) keys += ctrl('R');
        const Run r = run(import, keys, {"-P[]", "1", "2400", "60", "300"});
        row("paging through a 374-line message, down and up",
            static_cast<double>(r.plain_bytes(from, keys.size())),
            static_cast<double>(r.lean_bytes(from, keys.size())), "bytes (16 pages down, 16 up)");
    }
}

}  // namespace

int main() {
    shared_workload();
    typical_sessions();
    return 0;
}

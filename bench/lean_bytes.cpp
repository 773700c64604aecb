// Bytes on the caller's line plain, with the lean line option, and with
// lean on a terminal a line option names (vt, bbs: insert and delete line,
// reverse index), for the shared workload of ../shared/bench/peers.py and a
// few typical sessions. Each session runs on fakes; the stream is cut at
// every key wait and the cuts go through the lean stage as the Linux line
// sends them. Prints figures and the targets beside them; it passes or
// fails nothing.
//
//   lean_bytes                          the byte figures
//   lean_bytes --dump [vt]              every key of the workload: its plain and lean bytes
//   lean_bytes --instructions PROGRAM [OUT]
//                                       the workload typed into the built program under
//                                       callgrind, plain and lean: instructions of the
//                                       whole process (callgrind's files kept as OUT.*)
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "editor_process.hpp"
#include "harness.hpp"
#include "keystrokes.hpp"
#include "lean_compare.hpp"

namespace {

using vorlan::test::ctrl;
using vorlan::test::operator+=;
using vorlan::test::Harness;
using vorlan::test::Keys;
using vorlan::test::LeanLine;
using vorlan::test::Recording;
using vorlan::test::Start;
using vorlan::test::through_lean;
using vorlan::test::total_size;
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

// As peers.py runs it: remote over stdio at 38400 bit/s.
const std::vector<std::string> CALL = {"1", "38400", "60", "300"};

// What joe (4.6, WordStar mode, TERM=ansi) sends for the same phases, as
// peers.py measured it (medians of 3 runs): the figures to stay under.
struct Phase {
    const char* name;
    Keys keys;
    // Bytes joe sent for the phase. The comparison allows equality, so a 0 is met only by a phase
    // that sends nothing.
    int joe;
};

// The positions here are indexes into keys, and ranges leave out their end. Run::sum takes the
// same kind of range, so they can be passed to it unchanged.
struct Workload {
    Keys keys;
    size_t typing_end = 0;                             // keys [1, typing_end) are typed
    std::vector<std::pair<size_t, size_t>> line_keys;  // [from, to) of each typed line
    std::vector<Phase> phases;
    // Index in keys of each phase's first key, parallel to phases. A phase ends where the next one
    // starts, and the last ends with the keys.
    std::vector<size_t> phase_start;
};

Workload shared_keys() {
    Workload w;
    w.keys = {" "};  // answers "Press any key"
    for (const char* line : LINES) {
        // The range is closed before the Enter is added, so line_keys covers the characters of a
        // line and not the key that ends it. The first range starts at 1, after the key that
        // answers the notice.
        const size_t from = w.keys.size();
        w.keys += typed(line);
        w.line_keys.emplace_back(from, w.keys.size());
        w.keys += "\r";
    }
    w.keys += typed(PARAGRAPH);
    w.keys += "\r";
    // Taken after the paragraph's Enter and before the first phase, so the typed part includes
    // every Enter but none of the moves.
    w.typing_end = w.keys.size();
    w.phases = {
        {"up 10", Keys(10, UP), 145},
        {"down 10", Keys(10, DOWN), 141},
        {"page up", {ctrl('R')}, 266},
        {"page down", {ctrl('C')}, 163},
        {"end of message", {ctrl('Q'), "C"}, 0},
        {"top of message", {ctrl('Q'), "R"}, 262},
        {"delete a line", {ctrl('Y')}, 85},
        {"save and exit", {ctrl('K'), "D"}, 34},
    };
    for (const Phase& p : w.phases) {
        // The start must be noted before the phase's keys are appended; afterwards it would point
        // at the next phase.
        w.phase_start.push_back(w.keys.size());
        w.keys += p.keys;
    }
    return w;
}

// One session on the three lines. chunks[i + 1] is what key i made the
// editor send.
struct Run {
    Recording plain;
    std::vector<std::string> lean;
    std::vector<std::string> named;  // lean on a terminal a line option names

    // Bytes sent in answer to keys [from, to). Chunk 0 came before any key, so the range moves up
    // by one: sum(c, 1, 3) adds chunks[2] and chunks[3], the answers to keys 1 and 2. A session
    // that ended early has fewer chunks, and the missing ones count as nothing.
    static size_t sum(const std::vector<std::string>& chunks, size_t from, size_t to) {
        size_t n = 0;
        for (size_t i = from + 1; i <= to && i < chunks.size(); ++i) n += chunks[i].size();
        return n;
    }
};

// The editor runs once, and both lean streams are made from that one recording, so differences
// between the columns come from the lean stage alone. The height goes to the editor and to the
// lean stage alike, because both must work on the same screen; at 25 rows the start is left as it
// was given.
Run run(const Start& start, const Keys& keys, const std::vector<std::string>& args, int rows = 25) {
    Start how = start;
    if (rows != 25) how.rows(rows);
    Harness h(how);
    Run r;
    r.plain = h.record(keys, args);
    r.lean = through_lean(r.plain.chunks, LeanLine{rows, false});
    r.named = through_lean(r.plain.chunks, LeanLine{rows, true});
    return r;
}

void header(const char* title) {
    std::printf("%s\n  %-40s %9s %9s %9s  %s\n", title, "", "plain", "lean", "vt,lean", "target");
}

void row(const char* what, double plain, double lean, double named, const std::string& target) {
    // Counts print without decimals and averages with two. Only plain and lean decide which, and
    // the third column follows them: 145 and 90 print as whole numbers, 4.63 and 1.27 with their
    // decimals.
    const bool whole = plain == static_cast<double>(static_cast<long>(plain)) &&
                       lean == static_cast<double>(static_cast<long>(lean));
    if (whole) {
        std::printf("  %-40s %9.0f %9.0f %9.0f  %s\n", what, plain, lean, named, target.c_str());
    } else {
        std::printf("  %-40s %9.2f %9.2f %9.2f  %s\n", what, plain, lean, named, target.c_str());
    }
}

std::string met(double figure, double most, bool below) {
    return (below ? figure < most : figure <= most) ? "met" : "NOT met";
}

void shared_workload() {
    const Workload w = shared_keys();
    const Run r = run(Start(), w.keys, CALL);
    header("Shared workload of peers.py (20 lines, a 407-character paragraph, moves, save)");
    const auto total = [](const std::vector<std::string>& c) {
        return static_cast<double>(total_size(c));
    };
    // Adds up all chunks, including chunk 0, which the key ranges of the later rows leave out.
    row("whole workload, start-up included", total(r.plain.chunks), total(r.lean), total(r.named),
        "under 5,000 (joe 9,802): lean " + met(total(r.lean), 5000, true) + ", vt,lean " +
            met(total(r.named), 5000, true));
    // Key 0 only answers the notice, so it is not counted among the typed keys.
    const double typed_keys = static_cast<double>(w.typing_end - 1);
    const auto per_key = [&](const std::vector<std::string>& c) {
        // The sum starts at key 0, so the bytes sent in answer to the notice are spread over the
        // typed keys too.
        return static_cast<double>(Run::sum(c, 0, w.typing_end)) / typed_keys;
    };
    row("typing phase, per typed key", per_key(r.plain.chunks), per_key(r.lean), per_key(r.named),
        "1.3 or fewer (joe 4.63): lean " + met(per_key(r.lean), 1.3, false) + ", vt,lean " +
            met(per_key(r.named), 1.3, false));
    for (size_t i = 0; i < w.phases.size(); ++i) {
        const size_t from = w.phase_start[i];
        // The last phase has no successor to mark its end, so it runs to the end of the keys and
        // takes in what the editor sends as it leaves.
        const size_t to = i + 1 < w.phases.size() ? w.phase_start[i + 1] : w.keys.size();
        const auto bytes = [&](const std::vector<std::string>& c) {
            return static_cast<double>(Run::sum(c, from, to));
        };
        const double joe = w.phases[i].joe;
        row(w.phases[i].name, bytes(r.plain.chunks), bytes(r.lean), bytes(r.named),
            "joe's " + std::to_string(w.phases[i].joe) + ": lean " +
                met(bytes(r.lean), joe, false) + ", vt,lean " + met(bytes(r.named), joe, false));
    }
    // A character typed at the end of a line: every key of the 20 lines.
    size_t plain_eol = 0, lean_eol = 0, named_eol = 0, eol_keys = 0;
    // Adds bytes and keys over all lines before dividing, so a long line weighs more than a short
    // one. The Enter keys lie outside these ranges and affect neither sum.
    for (const auto& [from, to] : w.line_keys) {
        plain_eol += Run::sum(r.plain.chunks, from, to);
        lean_eol += Run::sum(r.lean, from, to);
        named_eol += Run::sum(r.named, from, to);
        eol_keys += to - from;
    }
    const auto eol = [&](size_t bytes) {
        return static_cast<double>(bytes) / static_cast<double>(eol_keys);
    };
    row("typing at the end of a line, per key", eol(plain_eol), eol(lean_eol), eol(named_eol),
        "1.5 or fewer");
    // Each height needs a session of its own, since the editor draws differently on a taller or
    // shorter screen. These rows have no target.
    for (const int rows : {24, 50}) {
        const Run tall = run(Start(), w.keys, CALL, rows);
        const std::string what = "whole workload at " + std::to_string(rows) + " rows";
        row(what.c_str(), total(tall.plain.chunks), total(tall.lean), total(tall.named), "");
    }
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
        // After the last word find() gives npos, which min() turns into the end of the text. Empty
        // pieces, as two spaces in a row would make, are skipped; punctuation stays with its word.
        const size_t end = std::min(all.find(' ', start), all.size());
        if (end > start) words.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // The fixed seed gives the same text on every run, so byte figures can be compared between
    // runs. The unsigned state wraps at 32 bits by definition, and the upper half is used because
    // the low bits of such a generator repeat after short cycles.
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The remainder is 0 to 35, so the length aimed at is 40 to 75, prefix included.
        const size_t length = 40 + next() % 36;
        std::string line = prefix;
        while (line.size() < length) {
            const std::string& w = words[next() % words.size()];
            // The 1 stands for the space before the word. A line of 70 characters refuses a word
            // of 6, as 77 is over 75, and ends there even if it was meant to reach 74.
            if (line.size() + w.size() + 1 > 75) break;
            // The first word follows the prefix directly, so no second space appears after "> ".
            if (line.size() > prefix.size()) line += ' ';
            line += w;
        }
        text += line + "\r\n";
    }
    return text;
}

void session_row(const char* what, const Start& start, const Keys& keys,
                 const std::vector<std::string>& args, size_t from, const char* note) {
    // from is the first key whose answer counts. The keys before it still run, as they bring the
    // editor to the state to be measured.
    const Run r = run(start, keys, args);
    const auto bytes = [&](const std::vector<std::string>& c) {
        return static_cast<double>(Run::sum(c, from, keys.size()));
    };
    row(what, bytes(r.plain.chunks), bytes(r.lean), bytes(r.named), note);
}

void typical_sessions() {
    header("Typical sessions");
    // The first two sessions call at 2400 bit/s, not at the 38400 of the shared workload, so their
    // figures should not be set beside its rows.
    const std::vector<std::string> slow = {"1", "2400", "60", "300"};
    {
        Keys keys{" "};
        for (int i = 0; i < 3; ++i) {
            keys += typed(PARAGRAPH);
            keys += Keys{"\r", "\r"};
        }
        session_row("typing a reply, 3 wrapped paragraphs", Start().msgtmp(prose_lines(40, "> ")),
                    keys, slow, 1, "");
    }
    {
        // Opens the quote window and dismisses its notice. Each Enter then marks a line and the
        // down key moves to the next; the closing Ctrl-Q leaves the window and inserts the marked
        // lines. Counting from key 1 leaves out the start-up and the answer to the first key, but
        // includes opening the window.
        Keys keys{" ", ctrl('K'), "Q", " "};
        for (int i = 0; i < 100; ++i) keys += Keys{"\r", DOWN};
        keys += ctrl('Q');
        session_row("browsing and marking 100 quote lines", Start().msgtmp(prose_lines(150, "> ")),
                    keys, slow, 1, "");
    }
    {
        Keys keys{" ", ctrl('K'), "I"};
        keys += typed("BIG.TXT");
        keys += Keys{"\r", " ", ctrl('Q'), "R"};
        // Taken once the file is loaded and the cursor is back at the top, so loading costs the
        // row nothing and only the 32 page keys are counted.
        const size_t from = keys.size();
        for (int i = 0; i < 16; ++i) keys += ctrl('C');
        for (int i = 0; i < 16; ++i) keys += ctrl('R');
        session_row("paging a 374-line message, 16 down, 16 up",
                    Start().file("BIG.TXT", prose_lines(373, "")), keys,
                    {"-P[]", "1", "2400", "60", "300"}, from, "");
    }
}

std::string visible(const std::string& bytes) {
    std::string s;
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative, pass for a control
        // character and print with extra hex digits. As unsigned, 0xC4 gives <c4>, a carriage
        // return <0d> and an escape ^[.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1b) {
            s += "^[";
        } else if (b < 0x20 || b >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02x>", b);
            s += hex;
        } else {
            s += c;
        }
    }
    return s;
}

void dump(bool named) {
    const Workload w = shared_keys();
    const Run r = run(Start(), w.keys, CALL);
    const std::vector<std::string>& lean = named ? r.named : r.lean;
    // Entry 0 is what was sent before any key, so it has no key to show; entry i belongs to keys[i
    // - 1]. The plain and lean chunks share the index, which relies on the lean stage keeping the
    // cuts.
    for (size_t i = 0; i < lean.size(); ++i) {
        std::printf("key %zu %s\n  plain %s\n  lean  %s\n", i,
                    i == 0 ? "" : visible(w.keys[i - 1]).c_str(),
                    visible(r.plain.chunks[i]).c_str(), visible(lean[i]).c_str());
    }
}

// The workload typed into the program under callgrind, each key once the
// bytes of the one before have come and the program sleeps waiting for it
// (as a caller's keys come, and so that the count does not hang on whether
// a key arrived before the program slept): the instructions of the whole
// process, or -1 when it did not run as in process.
long long instructions(const std::string& program, const std::string& port,
                       const std::vector<std::string>& expected, const std::string& keep) {
    vorlan::bench::ScratchDir dir;
    std::vector<std::string> argv = {"/usr/bin/valgrind", "--tool=callgrind",
                                     "--callgrind-out-file=" + (keep.empty() ? "/dev/null" : keep),
                                     "--log-file=" + dir.path + "/callgrind.log", program};
    argv.insert(argv.end(), CALL.begin(), CALL.end());
    vorlan::bench::EditorProcess p;
    if (!p.start(vorlan::bench::Launch{argv, {{"VORLAN_PORT1", port}}, dir.path})) return -1;
    const Workload w = shared_keys();
    const auto asleep = [&p](int timeout_ms) {
        const int64_t end = vorlan::bench::now_us() + int64_t{timeout_ms} * 1000;
        while (!p.sleeping_in_poll()) {
            if (vorlan::bench::now_us() >= end) return false;
            p.pump(1);
        }
        return true;
    };
    size_t sent = expected[0].size();
    if (!p.wait_for_size(sent, 60000)) {
        std::fprintf(stderr, "first %zu got %zu\n", sent, p.output().size());
        return -1;
    }
    for (size_t i = 0; i < w.keys.size(); ++i) {
        if (!asleep(20000)) {
            std::fprintf(stderr, "key %zu: the program did not go to sleep\n", i);
            return -1;
        }
        p.type(w.keys[i]);
        sent += i + 1 < expected.size() ? expected[i + 1].size() : 0;
        if (!p.wait_for_size(sent, 20000)) {
            std::fprintf(stderr, "key %zu want %zu got %zu\n", i, sent, p.output().size());
            return -1;
        }
    }
    const int code = p.wait_exit(120000);
    if (code != 0 || p.output().size() != sent) {
        std::fprintf(stderr, "exit %d size %zu want %zu\n", code, p.output().size(), sent);
        return -1;
    }
    const std::string log = dir.read("callgrind.log");
    const size_t at = log.find("Collected : ");
    return at == std::string::npos ? -1 : std::atoll(log.c_str() + at + 12);
}

// keep: where callgrind's files go (keep.plain, keep.lean, keep.vt-lean)
// for callgrind_annotate; empty: nowhere.
void instruction_counts(const std::string& program, const std::string& keep) {
    const Workload w = shared_keys();
    const Run r = run(Start(), w.keys, CALL);
    std::printf("Instructions of the whole process on the shared workload (callgrind)\n");
    const auto kept = [&keep](const char* what) { return keep.empty() ? keep : keep + "." + what; };
    const long long plain = instructions(program, "stdio", r.plain.chunks, kept("plain"));
    const long long lean = instructions(program, "stdio,lean", r.lean, kept("lean"));
    // The vt stage adds bytes of its own (the scrolling region it keeps).
    const std::vector<std::string> vt_lean = vorlan::test::through_line(
        r.plain.chunks, {{"vt", "lean"}, 25, true, r.plain.exit_code >= 0});
    const long long named = instructions(program, "stdio,vt,lean", vt_lean, kept("vt-lean"));
    const auto no_figure = [](const char* what) {
        std::printf("  %-12s no figure: the run did not end as it does in process\n", what);
    };
    if (plain < 0) {
        no_figure("plain");
    } else {
        std::printf("  %-12s %12lld  (target: under 7,000,000: %s)\n", "plain", plain,
                    plain < 7'000'000 ? "met" : "NOT met");
    }
    const auto line = [plain, &no_figure](const char* what, long long count) {
        if (count < 0) {
            no_figure(what);
            return;
        }
        if (plain <= 0) {
            std::printf("  %-12s %12lld\n", what, count);
            return;
        }
        const double ratio = static_cast<double>(count) / static_cast<double>(plain);
        std::printf("  %-12s %12lld  %.2f times the plain line's (target: 3 or fewer: %s)\n", what,
                    count, ratio, ratio <= 3.0 ? "met" : "NOT met");
    };
    line("lean", lean);
    line("vt,lean", named);
}

}  // namespace

// The byte figures are the fallback: an unknown mode, or --instructions without a program, ends up
// there too. Missed targets do not change the exit status; only a program path that cannot be
// resolved returns 1.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--dump") {
        dump(argc > 2 && std::string(argv[2]) == "vt");
        return 0;
    }
    if (mode == "--instructions" && argc > 2) {
        // The runs happen in scratch directories.
        char* program = realpath(argv[2], nullptr);
        if (program == nullptr) {
            std::fprintf(stderr, "lean_bytes: no program %s\n", argv[2]);
            return 1;
        }
        instruction_counts(program, argc > 3 ? argv[3] : "");
        // realpath() allocated the result because it was given no buffer, so it is released here,
        // after the last run has used it.
        std::free(program);
        return 0;
    }
    shared_workload();
    typical_sessions();
    return 0;
}

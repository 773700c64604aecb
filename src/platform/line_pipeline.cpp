// Line options and the order of their stages.
#include "platform/line_pipeline.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace vorlan::platform {

namespace {

// A name's index here is its slot in stages_, and the three order tables further down use the same
// numbers, so they must change together.
constexpr const char* SLOT_NAMES[] = {"lean", "utf8", "telnet", "vt", "crlf"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Nine digits at most, so the largest value, 999999999, fits an int without overflow. Signs and
// blanks are refused, and value is written only on success.
bool decimal(std::string_view s, int& value) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

}  // namespace

// "fd:3,Telnet,,VT,telnet" gives descriptor 3 with the options telnet and vt: names are lowered,
// empty ones skipped and repeats dropped. The part before the comma keeps its case, so "STDIO" is
// taken as a device path. False comes only from a bad descriptor number; option names are not
// judged until build().
bool parse_line_place(const char* value, LinePlace& place) {
    place = LinePlace{};
    const std::string_view text = value == nullptr ? std::string_view{} : std::string_view{value};
    const size_t comma = text.find(',');
    const std::string_view where = text.substr(0, comma);
    if (comma != std::string_view::npos) {
        std::string_view rest = text.substr(comma + 1);
        for (;;) {
            const size_t next = rest.find(',');
            const std::string option = lower(rest.substr(0, next));
            if (!option.empty() && std::find(place.options.begin(), place.options.end(), option) ==
                                       place.options.end())
                place.options.push_back(option);
            if (next == std::string_view::npos) break;
            rest = rest.substr(next + 1);
        }
    }
    if (where.empty() || where == "stdio") {
        place.kind = LinePlace::Kind::stdio;
        return true;
    }
    if (where.substr(0, 3) == "fd:") {
        place.kind = LinePlace::Kind::descriptor;
        return decimal(where.substr(3), place.fd);
    }
    place.kind = LinePlace::Kind::device;
    place.path = std::string(where);
    return true;
}

// The slot, not the order of the options, decides where a stage works. A name must be known both
// to the factory and to SLOT_NAMES; if either lacks it, all slots are emptied, so no half-built
// pipeline remains.
bool LinePipeline::build(const std::vector<std::string>& options, const Factory& factory) {
    for (auto& stage : stages_) stage.reset();
    for (const std::string& option : options) {
        std::unique_ptr<LineFilter> stage = factory(option);
        int slot = -1;
        for (int s = 0; s < SLOTS; ++s) {
            if (option == SLOT_NAMES[s]) slot = s;
        }
        if (stage == nullptr || slot < 0) {
            for (auto& st : stages_) st.reset();
            return false;
        }
        stages_[slot] = std::move(stage);
    }
    return true;
}

bool LinePipeline::empty() const {
    return std::none_of(std::begin(stages_), std::end(stages_),
                        [](const auto& s) { return s != nullptr; });
}

namespace {

// Where a stage's own output (start bytes, flushed bytes, answers) enters
// the outgoing chain: after the stage itself. vt and crlf act on input
// only, so what they would send passes every outgoing stage.
constexpr int OUT_AFTER[] = {1, 2, 3, 0, 0};         // lean, utf8, telnet, vt, crlf
// Positions in this table, not slot numbers, are what incoming() counts in. lean is absent, so
// received bytes never reach it, and holding() and release() do not ask it either.
constexpr int IN_ORDER[] = {2, 4, 1, 3};             // telnet, crlf, utf8, vt
// Stages whose output enters the chain earliest come first. On a flush, lean's last bytes thus
// pass through utf8 before utf8 is itself flushed, and telnet comes last.
constexpr int OWN_OUTPUT_ORDER[] = {3, 4, 0, 1, 2};  // vt, crlf, lean, utf8, telnet
constexpr int IN_STAGES = static_cast<int>(std::size(IN_ORDER));

}  // namespace

// Runs bytes through the slots from `from` up to telnet, skipping empty ones, and appends the
// result to to_line. Telnet's own output starts at 3, past the loop's end, so it goes out
// unchanged.
void LinePipeline::outgoing(int from, std::string_view bytes, std::string& to_line) {
    std::string current(bytes);
    std::string next;
    for (int slot = from; slot <= TELNET; ++slot) {
        if (stages_[slot] == nullptr) continue;
        next.clear();
        stages_[slot]->send(current, next);
        current.swap(next);
    }
    to_line += current;
}

// Each stage's output becomes the next one's input; what leaves the last is appended to keys.
// `after` is the position in IN_ORDER to begin at: 0 for fresh bytes.
void LinePipeline::incoming(int after, std::string_view bytes, std::string& keys,
                            std::string& to_line) {
    std::string current(bytes);
    std::string next;
    std::string answer;
    for (int i = after; i < IN_STAGES; ++i) {
        const int slot = IN_ORDER[i];
        if (stages_[slot] == nullptr) continue;
        next.clear();
        answer.clear();
        stages_[slot]->receive(current, next, answer);
        // An answer travels the outgoing way at once, before later stages see the input. One from
        // vt starts at slot 0 and so passes lean, utf8 and telnet.
        if (!answer.empty()) outgoing(OUT_AFTER[slot], answer, to_line);
        current.swap(next);
    }
    keys += current;
}

void LinePipeline::start(std::string& to_line) {
    std::string own;
    for (int slot : OWN_OUTPUT_ORDER) {
        if (stages_[slot] == nullptr) continue;
        own.clear();
        stages_[slot]->start(own);
        if (!own.empty()) outgoing(OUT_AFTER[slot], own, to_line);
    }
}

void LinePipeline::send(std::string_view bytes, std::string& to_line) {
    outgoing(LEAN, bytes, to_line);
}

void LinePipeline::flush(std::string& to_line) {
    std::string own;
    for (int slot : OWN_OUTPUT_ORDER) {
        if (stages_[slot] == nullptr) continue;
        own.clear();
        stages_[slot]->flush(own);
        if (!own.empty()) outgoing(OUT_AFTER[slot], own, to_line);
    }
}

void LinePipeline::receive(std::string_view bytes, std::string& keys, std::string& to_line) {
    incoming(0, bytes, keys, to_line);
}

bool LinePipeline::holding() const {
    for (int slot : IN_ORDER) {
        if (stages_[slot] != nullptr && stages_[slot]->holding()) return true;
    }
    return false;
}

// Lets go of held bytes in input order. They re-enter at i + 1, so a stage is not fed its own
// bytes again: what telnet releases goes on to crlf. If a later stage then holds some of them, the
// same pass reaches it afterwards and releases those too.
void LinePipeline::release(std::string& keys, std::string& to_line) {
    std::string released;
    for (int i = 0; i < IN_STAGES; ++i) {
        const int slot = IN_ORDER[i];
        if (stages_[slot] == nullptr || !stages_[slot]->holding()) continue;
        released.clear();
        stages_[slot]->release(released);
        incoming(i + 1, released, keys, to_line);
    }
}

}  // namespace vorlan::platform

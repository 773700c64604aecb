// Line options and the order of their stages.
#include "bytes/stage_chain.hpp"

#include <algorithm>
#include <cstdlib>

namespace vorlan::bytes {

namespace {

constexpr const char* SLOT_NAMES[] = {"lean", "utf8", "telnet", "vt"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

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

bool parse_line_place(const char* value, LinePlace& place, std::string* why) {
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
    if (where.empty() || lower(where) == "stdio") {
        place.kind = LinePlace::Kind::stdio;
        return true;
    }
    if (lower(where.substr(0, 3)) == "fd:") {
        place.kind = LinePlace::Kind::descriptor;
        if (decimal(where.substr(3), place.fd)) return true;
        if (why != nullptr) *why = "\"fd:\" wants the number of an open descriptor, e.g. fd:3";
        return false;
    }
    place.kind = LinePlace::Kind::device;
    place.path = std::string(where);
    return true;
}

bool StageChain::build(const std::vector<std::string>& options, const Factory& factory,
                       std::string* why) {
    for (auto& stage : stages_) stage.reset();
    for (const std::string& option : options) {
        std::unique_ptr<LineStage> stage = factory(option);
        int slot = -1;
        for (int s = 0; s < SLOTS; ++s) {
            if (option == SLOT_NAMES[s]) slot = s;
        }
        if (stage == nullptr || slot < 0) {
            for (auto& st : stages_) st.reset();
            if (why != nullptr) {
                *why = "unknown line option \"" + option + "\" (the options are";
                for (const char* name : SLOT_NAMES) *why += std::string(" ") + name;
                *why += ")";
            }
            return false;
        }
        stages_[slot] = std::move(stage);
    }
    return true;
}

bool StageChain::empty() const {
    return std::none_of(std::begin(stages_), std::end(stages_),
                        [](const auto& s) { return s != nullptr; });
}

namespace {

// Where a stage's own output (start bytes, flushed bytes, answers) enters
// the outgoing chain: after the stage itself. vt stands nearest the editor,
// so what it sends passes every outgoing stage.
constexpr int OUT_AFTER[] = {1, 2, 3, 0};         // lean, utf8, telnet, vt
constexpr int IN_ORDER[] = {2, 1, 3};             // telnet, utf8, vt
constexpr int OWN_OUTPUT_ORDER[] = {3, 0, 1, 2};  // vt, lean, utf8, telnet

}  // namespace

void StageChain::outgoing(int from, std::string_view bytes, std::string& to_line) {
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

void StageChain::incoming(int after, std::string_view bytes, std::string& keys,
                          std::string& to_line) {
    std::string current(bytes);
    std::string next;
    std::string answer;
    for (int i = after; i < 3; ++i) {
        const int slot = IN_ORDER[i];
        if (stages_[slot] == nullptr) continue;
        next.clear();
        answer.clear();
        stages_[slot]->receive(current, next, answer);
        if (!answer.empty()) outgoing(OUT_AFTER[slot], answer, to_line);
        current.swap(next);
    }
    keys += current;
}

void StageChain::start(std::string& to_line) {
    own_output(&LineStage::start, to_line);
}

void StageChain::send(std::string_view bytes, std::string& to_line) {
    outgoing(LEAN, bytes, to_line);
}

void StageChain::own_output(void (LineStage::*what)(std::string&), std::string& to_line) {
    std::string own;
    for (int slot : OWN_OUTPUT_ORDER) {
        if (stages_[slot] == nullptr) continue;
        own.clear();
        (stages_[slot].get()->*what)(own);
        if (!own.empty()) outgoing(OUT_AFTER[slot], own, to_line);
    }
}

void StageChain::flush(std::string& to_line) {
    own_output(&LineStage::flush, to_line);
}

void StageChain::finish(std::string& to_line) {
    own_output(&LineStage::finish, to_line);
}

void StageChain::receive(std::string_view bytes, std::string& keys, std::string& to_line) {
    incoming(0, bytes, keys, to_line);
}

bool StageChain::holding() const {
    for (int slot : IN_ORDER) {
        if (stages_[slot] != nullptr && stages_[slot]->holding()) return true;
    }
    return false;
}

void StageChain::release(std::string& keys, std::string& to_line) {
    std::string released;
    for (int i = 0; i < 3; ++i) {
        const int slot = IN_ORDER[i];
        if (stages_[slot] == nullptr || !stages_[slot]->holding()) continue;
        released.clear();
        stages_[slot]->release(released);
        incoming(i + 1, released, keys, to_line);
    }
}

}  // namespace vorlan::bytes

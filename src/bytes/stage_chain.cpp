// The line options' stages in their fixed order.
#include "bytes/stage_chain.hpp"

#include <algorithm>
#include <iterator>

namespace vorlan::bytes {

// The chain is built from nothing on each call. A false return leaves it empty, whether an option
// was refused or two stages claim one place; the same option given twice fails the second way too.
bool StageChain::build(const std::vector<std::string>& options, const Factory& factory,
                       std::string* why) {
    stages_.clear();
    for (const std::string& option : options) {
        const auto* place = std::find_if(std::begin(STAGE_ORDER), std::end(STAGE_ORDER),
                                         [&](const StagePlace& p) { return option == p.name; });
        // The factory is asked only for names in STAGE_ORDER, and a null from it is reported just
        // like an unknown name.
        std::unique_ptr<LineStage> stage =
            place == std::end(STAGE_ORDER) ? nullptr : factory(option);
        if (stage == nullptr) {
            stages_.clear();
            if (why != nullptr) {
                *why = "unknown line option \"" + option + "\" (the options are";
                for (const StagePlace& p : STAGE_ORDER) *why += std::string(" ") + p.name;
                *why += ")";
            }
            return false;
        }
        stages_.push_back({place, std::move(stage)});
    }
    // Sorting also brings equal places side by side, so the loop below need only compare
    // neighbours. vt and bbs, both at place 0, meet there whatever stood between them in the
    // options.
    std::sort(stages_.begin(), stages_.end(),
              [](const Placed& a, const Placed& b) { return a.place->place < b.place->place; });
    for (size_t i = 1; i < stages_.size(); ++i) {
        if (stages_[i].place->place != stages_[i - 1].place->place) continue;
        if (why != nullptr) {
            *why = std::string("line options \"") + stages_[i - 1].place->name + "\" and \"" +
                   stages_[i].place->name + "\" both read the caller's keys: give one";
        }
        stages_.clear();
        return false;
    }
    any_toward_editor_ = std::any_of(stages_.begin(), stages_.end(),
                                     [](const Placed& p) { return p.place->toward_editor; });
    holding_ = false;
    const bool named = std::any_of(stages_.begin(), stages_.end(),
                                   [](const Placed& p) { return p.place->names_terminal; });
    // Told only once the whole chain has been accepted, and to every stage, not just the one that
    // names the terminal.
    if (named) {
        for (Placed& p : stages_) p.stage->terminal_named();
    }
    return true;
}

// With utf8 and crlf in the chain, from 0 gives 0, because crlf at index 1 leaves the editor's
// bytes alone; from 1 gives 2, the size, meaning none. A from equal to the size is allowed and
// also gives none.
size_t StageChain::last_toward_line(size_t from) const {
    for (size_t i = stages_.size(); i-- > from;) {
        if (stages_[i].place->toward_line) return i;
    }
    return stages_.size();
}

void StageChain::toward_line(size_t from, std::string_view bytes, std::string& to_line) {
    // Stages append what they pass on: the first reads the bytes where they
    // are, the last writes into to_line, and those between take turns with
    // two buffers.
    const size_t last = last_toward_line(from);
    if (last == stages_.size()) {
        to_line.append(bytes);
        return;
    }
    std::string_view current = bytes;
    int next = 0;
    for (size_t i = from; i < last; ++i) {
        if (!stages_[i].place->toward_line) continue;
        // next is never the buffer that current views, so clearing it cannot destroy the input.
        // With vt, lean, utf8 and telnet, vt writes buffer 0, lean reads 0 and writes 1, utf8
        // reads 1 and writes 0, and telnet reads 0 and writes to_line.
        between_[next].clear();
        stages_[i].stage->send(current, between_[next]);
        current = between_[next];
        next = 1 - next;
    }
    stages_[last].stage->send(current, to_line);
}

void StageChain::toward_editor(size_t before, std::string_view bytes, std::string& keys,
                               std::string& to_line) {
    if (!any_toward_editor_) {  // no stage reads the caller's keys (lean alone)
        keys.append(bytes);
        return;
    }
    std::string current(bytes);
    std::string next;
    std::string answer;
    // A before of 0 runs no stage, and the bytes reach keys as they are.
    for (size_t i = before; i-- > 0;) {
        if (!stages_[i].place->toward_editor) continue;
        next.clear();
        answer.clear();
        stages_[i].stage->receive(current, next, answer);
        // Answers skip the stages already passed on the editor's side but still get the encoding
        // of those nearer the line: one from vt is doubled and padded by telnet, while telnet's
        // own goes straight out.
        if (!answer.empty()) toward_line(i + 1, answer, to_line);
        current.swap(next);
    }
    keys += current;
}

// Goes from the editor's side to the line's, so at finish the bytes of earlier stages pass through
// telnet before telnet gives up binary mode and changes how it sends CR.
void StageChain::own_output(void (LineStage::*what)(std::string&), std::string& to_line) {
    std::string own;
    for (size_t i = 0; i < stages_.size(); ++i) {
        LineStage* stage = stages_[i].stage.get();
        if (last_toward_line(i + 1) == stages_.size()) {
            (stage->*what)(to_line);  // no stage behind it changes them
            continue;
        }
        own.clear();
        (stage->*what)(own);
        if (!own.empty()) toward_line(i + 1, own, to_line);
    }
}

void StageChain::start(std::string& to_line) {
    own_output(&LineStage::start, to_line);
}

void StageChain::send(std::string_view bytes, std::string& to_line) {
    toward_line(0, bytes, to_line);
}

void StageChain::flush(std::string& to_line) {
    own_output(&LineStage::flush, to_line);
}

void StageChain::finish(std::string& to_line) {
    own_output(&LineStage::finish, to_line);
}

void StageChain::receive(std::string_view bytes, std::string& keys, std::string& to_line) {
    toward_editor(stages_.size(), bytes, keys, to_line);
    holding_ = any_stage_holding();
}

int StageChain::caller_rows() const {
    for (const Placed& p : stages_) {
        const int rows = p.stage->caller_rows();
        if (rows > 0) return rows;
    }
    return 0;
}

void StageChain::screen_rows(int rows) {
    for (Placed& p : stages_) p.stage->screen_rows(rows);
}

void StageChain::last_row_scrolls(bool scrolls) {
    for (Placed& p : stages_) p.stage->last_row_scrolls(scrolls);
}

bool StageChain::keeps_scroll_region() const {
    return std::any_of(stages_.begin(), stages_.end(),
                       [](const Placed& p) { return p.stage->keeps_scroll_region(); });
}

bool StageChain::key_pairs() const {
    return std::any_of(stages_.begin(), stages_.end(),
                       [](const Placed& p) { return p.stage->key_pairs(); });
}

bool StageChain::screen_lost() {
    bool lost = false;
    // The call stands left of the || so that it is made for every stage; the other way round, a
    // first true would leave later stages' reports pending for the next call.
    for (Placed& p : stages_) lost = p.stage->screen_lost() || lost;
    return lost;
}

bool StageChain::any_stage_holding() const {
    return std::any_of(stages_.begin(), stages_.end(),
                       [](const Placed& p) { return p.stage->holding(); });
}

// Runs from the line's side, asking each stage only when its turn comes. What utf8 lets go may
// make vt hold in turn, and vt, at a lower index, is then released in the same call.
void StageChain::release(std::string& keys, std::string& to_line) {
    std::string released;
    for (size_t i = stages_.size(); i-- > 0;) {
        if (!stages_[i].stage->holding()) continue;
        released.clear();
        stages_[i].stage->release(released);
        toward_editor(i, released, keys, to_line);
    }
    holding_ = any_stage_holding();
}

}  // namespace vorlan::bytes

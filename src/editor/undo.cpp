// The undo history: steps found by comparing the message with a copy of it
// after every command, so that every command, those of other subsystems
// (the quote window, the import) included, is undone alike.
#include "editor/undo.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/blocks.hpp"
#include "editor/editor.hpp"
#include "editor/lines.hpp"

namespace vorlan {

namespace {

bool same_place(const EditorState& a, const EditorState& b) {
    return a.current_line == b.current_line && a.current_column == b.current_column;
}

}  // namespace

bool History::same(const Copy& a, const MessageLine& b) {
    return a.length == b.length && a.soft_break == b.soft_break &&
           std::memcmp(a.text, b.text, static_cast<size_t>(a.length)) == 0;
}

std::string History::encode(const std::vector<Copy>& lines, size_t from, size_t count) {
    size_t size = 0;
    for (size_t i = from; i < from + count; ++i) size += 2 + static_cast<size_t>(lines[i].length);
    std::string bytes;
    bytes.reserve(size);
    for (size_t i = from; i < from + count; ++i) {
        const Copy& line = lines[i];
        bytes += static_cast<char>(line.length);
        bytes += static_cast<char>(line.soft_break);
        bytes.append(line.text, static_cast<size_t>(line.length));
    }
    return bytes;
}

std::vector<History::Copy> History::decode(const std::string& bytes) {
    std::vector<Copy> lines;
    for (size_t at = 0; at + 2 <= bytes.size();) {
        Copy line;
        line.length = static_cast<uint8_t>(bytes[at]);
        line.soft_break = static_cast<uint8_t>(bytes[at + 1]);
        std::memcpy(line.text, bytes.data() + at + 2, static_cast<size_t>(line.length));
        lines.push_back(line);
        at += 2 + static_cast<size_t>(line.length);
    }
    return lines;
}

void History::take_copy(const Workspace& ws) {
    copy_.clear();
    copy_.reserve(MAX_LINES);
    for (int16_t i = 0; i < ws.line_count(); ++i) copy_.push_back(*ws.table.lines[i]);
}

void History::before_command(const Workspace& ws) {
    if (!ready_) {
        take_copy(ws);
        ready_ = true;
    }
    before_ = ws.editor;
    marks_before_ = marks_of(ws.block);
}

// The lines that differ from the copy: copy_[top .. old_count - tail - 1]
// became lines top .. new_count - tail - 1; top == both counts: none.
void History::compare(const Workspace& ws, int16_t& top, int16_t& tail) const {
    const auto old_count = static_cast<int16_t>(copy_.size());
    const int16_t new_count = ws.line_count();
    top = 0;
    while (top < old_count && top < new_count &&
           same(copy_[static_cast<size_t>(top)], *ws.table.lines[top]))
        ++top;
    tail = 0;
    if (top == old_count && top == new_count) return;
    while (tail < old_count - top && tail < new_count - top &&
           same(copy_[static_cast<size_t>(old_count - 1 - tail)],
                *ws.table.lines[new_count - 1 - tail]))
        ++tail;
}

// A typed character changes only the cursor line and, by its wrap, adds
// the line below it: only those are compared. (Debug and sanitizer builds
// compare everything as well; when that finds more, they say so on standard
// error and the whole comparison is taken.)
bool History::compare_typed(const Workspace& ws, int16_t& top, int16_t& tail) const {
    const auto old_count = static_cast<int16_t>(copy_.size());
    const int16_t new_count = ws.line_count();
    const int16_t k = before_.current_line;
    if (k >= old_count || (new_count != old_count && new_count != old_count + 1)) return false;
    if (new_count == old_count && same(copy_[static_cast<size_t>(k)], *ws.table.lines[k])) {
        top = new_count;
        tail = 0;
    } else {
        top = k;
        tail = static_cast<int16_t>(old_count - k - 1);
    }
#ifdef VORLAN_CHECK_RULES
    // The lines outside the range must be the copy's.
    for (int16_t i = 0; i < old_count && i < new_count; ++i) {
        const bool above = i < top;
        const bool below = i < tail;
        const bool same_above = !above || same(copy_[static_cast<size_t>(i)], *ws.table.lines[i]);
        const bool same_below = !below || same(copy_[static_cast<size_t>(old_count - 1 - i)],
                                               *ws.table.lines[new_count - 1 - i]);
        if (!same_above || !same_below) {
            std::fprintf(stderr, "vorlan: a typed key changed lines outside its own\n");
            return false;
        }
    }
#endif
    return true;
}

void History::after_command(const Workspace& ws, bool typed) {
    if (!ready_) return;  // no command began
    const auto old_count = static_cast<int16_t>(copy_.size());
    const int16_t new_count = ws.line_count();
    int16_t top = 0;
    int16_t tail = 0;
    if (!typed || !compare_typed(ws, top, tail)) compare(ws, top, tail);
    if (top == old_count && top == new_count) {
        // A blank typed at a line's end only moves the cursor: the run goes
        // on from there.
        if (typed && run_open_ && done_ == steps_.size()) {
            steps_.back().after_state = ws.editor;
        } else {
            run_open_ = false;
        }
        return;
    }

    Step step;
    step.first = top;
    step.before_count = static_cast<int16_t>(old_count - top - tail);
    step.after_count = static_cast<int16_t>(new_count - top - tail);
    step.before_state = before_;
    step.after_state = ws.editor;
    step.before_marks = marks_before_;
    step.after_marks = marks_of(ws.block);
    step.typed = typed;
    step.before = encode(copy_, static_cast<size_t>(top), static_cast<size_t>(step.before_count));
    std::vector<Copy> now;
    now.reserve(static_cast<size_t>(step.after_count));
    for (int16_t i = top; i < top + step.after_count; ++i) now.push_back(*ws.table.lines[i]);
    step.after = encode(now, 0, now.size());

    copy_.erase(copy_.begin() + top, copy_.begin() + top + step.before_count);
    copy_.insert(copy_.begin() + top, now.begin(), now.end());

    if (!(typed && run_open_ && merge(step))) push(std::move(step));
    run_open_ = typed;
}

bool History::merge(Step& b) {
    if (steps_.empty() || done_ != steps_.size()) return false;
    Step& a = steps_.back();
    // The run goes on where the last key left the cursor, on the line it
    // began on.
    if (!a.typed || !same_place(b.before_state, a.after_state) ||
        b.before_state.current_line != a.before_state.current_line)
        return false;
    const int a_lo = a.first, a_hi = a.first + a.after_count;
    const int b_lo = b.first, b_hi = b.first + b.before_count;
    if (b_lo > a_hi || b_hi < a_lo) return false;
    bytes_ -= a.size();
    if (b_lo == a_lo && b_hi == a_hi) {
        // The same lines again, as with every key of a run on one line.
        a.after_count = b.after_count;
        a.after = std::move(b.after);
        a.after_state = b.after_state;
        a.after_marks = b.after_marks;
        bytes_ += a.size();
        drop_oldest_but_last();
        return true;
    }
    const std::vector<Copy> a_before = decode(a.before), a_after = decode(a.after);
    const std::vector<Copy> b_before = decode(b.before), b_after = decode(b.after);
    const int lo = std::min(a_lo, b_lo), hi = std::max(a_hi, b_hi);
    // The lines of the union as they stood between the two steps.
    std::vector<Copy> between;
    for (int i = lo; i < hi; ++i)
        between.push_back(i >= a_lo && i < a_hi ? a_after[static_cast<size_t>(i - a_lo)]
                                                : b_before[static_cast<size_t>(i - b_lo)]);
    auto spliced = [&](int from, int to, const std::vector<Copy>& middle) {
        std::vector<Copy> out(between.begin(), between.begin() + (from - lo));
        out.insert(out.end(), middle.begin(), middle.end());
        out.insert(out.end(), between.begin() + (to - lo), between.end());
        return out;
    };
    const std::vector<Copy> before = spliced(a_lo, a_hi, a_before);
    const std::vector<Copy> after = spliced(b_lo, b_hi, b_after);
    a.first = static_cast<int16_t>(lo);
    a.before_count = static_cast<int16_t>(before.size());
    a.after_count = static_cast<int16_t>(after.size());
    a.before = encode(before, 0, before.size());
    a.after = encode(after, 0, after.size());
    a.after_state = b.after_state;
    a.after_marks = b.after_marks;
    bytes_ += a.size();
    drop_oldest_but_last();
    return true;
}

void History::drop_oldest_but_last() {
    while (bytes_ > limit_ && steps_.size() > 1) {
        bytes_ -= steps_.front().size();
        steps_.pop_front();
        --done_;
        ++dropped_;
    }
}

void History::push(Step step) {
    while (steps_.size() > done_) {
        bytes_ -= steps_.back().size();
        steps_.pop_back();
    }
    // Room is made before the step goes in, so that the history never holds
    // more than its bound (a step larger than the bound alone excepted).
    while (!steps_.empty() && bytes_ + step.size() > limit_) {
        bytes_ -= steps_.front().size();
        steps_.pop_front();
        ++dropped_;
    }
    bytes_ += step.size();
    steps_.push_back(std::move(step));
    done_ = steps_.size();
}

bool History::apply(Workspace& ws, const Step& step, bool backwards) {
    const std::vector<Copy> lines = decode(backwards ? step.before : step.after);
    const int16_t count = backwards ? step.after_count : step.before_count;
    PlainLines plain;
    plain.reserve(lines.size());
    for (const Copy& line : lines)
        plain.push_back(
            {std::string(line.text, static_cast<size_t>(line.length)), line.soft_break});
    const WindowPicture picture(ws);
    if (replace_lines(ws, step.first, count, plain) != Refusal::none) return false;
    // Marks set again since the step stay where they are, moved with the
    // lines; the marks the step left go back to where they stood.
    if (marks_of(ws.block) == (backwards ? step.after_marks : step.before_marks)) {
        const Marks& back = backwards ? step.before_marks : step.after_marks;
        ws.block.begin = back.begin;
        ws.block.end = back.end;
    } else {
        BlockFollow follow(ws);
        follow.lines_replaced(step.first, count, static_cast<int16_t>(lines.size()));
        follow.apply();
    }
    copy_.erase(copy_.begin() + step.first, copy_.begin() + step.first + count);
    copy_.insert(copy_.begin() + step.first, lines.begin(), lines.end());
    // The cursor and the window come back; insert mode is the caller's
    // choice of now and stays.
    const uint16_t insert_mode = ws.editor.insert_mode;
    ws.editor = backwards ? step.before_state : step.after_state;
    ws.editor.insert_mode = insert_mode;
    settle_window(ws);
    picture.repaint_changes(ws);
    run_open_ = false;
    return true;
}

bool History::undo(Workspace& ws) {
    if (done_ == 0) return false;
    if (!apply(ws, steps_[done_ - 1], true)) return false;
    --done_;
    return true;
}

bool History::redo(Workspace& ws) {
    if (done_ == steps_.size()) return false;
    if (!apply(ws, steps_[done_], false)) return false;
    ++done_;
    return true;
}

}  // namespace vorlan

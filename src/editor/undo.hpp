// The history behind Ctrl-U (undo) and Ctrl-Q U (redo). After every command
// the message is compared with a copy of it taken after the command before;
// what differs becomes a step: the range of lines before and after, with
// the cursor and the window before and after. A run of typed characters on
// one line, with the wrap that ends it, is one step. The history is bounded
// in bytes: the oldest steps go first, and an edit is never refused for
// want of room. Nothing is kept until the first command. The block's marks
// come back with the text: where they still stand as the step left them,
// they go back to where they stood before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "message/message.hpp"

namespace vorlan {

class History {
  public:
    static constexpr size_t DEFAULT_LIMIT = 192 * 1024;

    explicit History(size_t limit = DEFAULT_LIMIT) : limit_(limit) {}

    // Around every command of the main loop. typed: the command was a
    // character typed into the message.
    void before_command(const Workspace& ws);
    void after_command(const Workspace& ws, bool typed);

    // Each repaints what it changed; false when there was nothing to undo
    // or redo (nothing happens), or the records for it could not be had
    // (reported).
    bool undo(Workspace& ws);
    bool redo(Workspace& ws);

    // For tests and benchmarks.
    size_t bytes() const { return bytes_; }  // the steps' memory
    size_t steps() const { return steps_.size(); }
    size_t undoable() const { return done_; }
    size_t dropped() const { return dropped_; }  // steps given up for room
    size_t limit() const { return limit_; }

  private:
    using Copy = MessageLine;  // a line as the copy holds it
    struct Marks {
        TextPlace begin, end;
        bool operator==(const Marks&) const = default;
    };
    struct Step {
        int16_t first = 0;  // the first line that changed
        int16_t before_count = 0;
        int16_t after_count = 0;
        EditorState before_state, after_state;
        Marks before_marks, after_marks;
        std::string before, after;  // the lines: length, end, text, one after another
        bool typed = false;
        size_t size() const { return sizeof(Step) + before.capacity() + after.capacity(); }
    };

    static bool same(const Copy& a, const MessageLine& b);
    static std::string encode(const std::vector<Copy>& lines, size_t from, size_t count);
    static std::vector<Copy> decode(const std::string& bytes);
    void take_copy(const Workspace& ws);
    void compare(const Workspace& ws, int16_t& top, int16_t& tail) const;
    bool compare_typed(const Workspace& ws, int16_t& top, int16_t& tail) const;
    static Marks marks_of(const Block& block) { return {block.begin, block.end}; }
    void push(Step step);
    bool merge(Step& step);
    void drop_oldest_but_last();  // after a step grew
    bool apply(Workspace& ws, const Step& step, bool backwards);

    size_t limit_;
    bool ready_ = false;
    std::vector<Copy> copy_;  // the message after the last command
    std::deque<Step> steps_;  // oldest first
    size_t done_ = 0;         // steps_[0 .. done_ - 1] can be undone, the rest redone
    size_t bytes_ = 0;
    size_t dropped_ = 0;
    EditorState before_;     // the cursor when the command began
    Marks marks_before_;     // the block's marks when the command began
    bool run_open_ = false;  // the last step is a typing run that may go on
};

}  // namespace vorlan

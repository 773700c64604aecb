// The chain of stages that the line options build, between the editor's
// byte stream and the caller's line. With no option there is no stage and
// the bytes pass unchanged.
//
// Each stage has one place in the chain whatever the order of the options,
// from the editor's side to the line's (STAGE_ORDER), and works on one or
// both directions:
//   vt, bbs the keys, which it sees after utf8 and telnet took theirs out
//           (one of the two: both read the caller's keys); each names the
//           caller's terminal's kind, and every stage is told it is named;
//           toward the line its scrolling region and the home after a
//           clear, which lean follows as the editor's own bytes
//   lean    the screen only, as the editor draws it, before any re-encoding
//   utf8    both ways: code page 437 as UTF-8
//   crlf    keys only: a relaying host's CR LF and CR NUL as one Enter
//   telnet  both ways, next to the line, where IAC sequences and CR NUL belong
// Bytes toward the line pass the stages from the editor's side, bytes from
// the line from the line's side. What a stage sends of its own (telnet's
// answers, lean's flush, the start and finish bytes) enters the chain right
// behind it, toward the line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/line_stage.hpp"

namespace vorlan::bytes {

struct StagePlace {
    const char* name;
    int place;            // from the editor's side; one stage a place
    bool toward_line;     // it works on the editor's bytes
    bool toward_editor;   // it works on the caller's bytes
    bool names_terminal;  // it names the caller's terminal's kind (LineStage::terminal_named)
};
constexpr StagePlace STAGE_ORDER[] = {
    {"vt", 0, true, true, true},     {"bbs", 0, true, true, true},
    {"lean", 1, true, false, false}, {"utf8", 2, true, true, false},
    {"crlf", 3, false, true, false}, {"telnet", 4, true, true, false},
};

class StageChain {
  public:
    using Factory = std::function<std::unique_ptr<LineStage>(std::string_view)>;

    // False when an option names no stage (why then says which); the
    // chain is then empty.
    bool build(const std::vector<std::string>& options, const Factory& factory,
               std::string* why = nullptr);
    bool empty() const { return stages_.empty(); }

    // Each call appends what must go out on the line to to_line.
    void start(std::string& to_line);
    void send(std::string_view bytes, std::string& to_line);
    void flush(std::string& to_line);
    void finish(std::string& to_line);
    // Bytes from the line: keys for the editor, and the stages' answers.
    void receive(std::string_view bytes, std::string& keys, std::string& to_line);
    // Whether a stage holds input back; asked at every look for a key, so
    // kept from the calls that change it (receive, release).
    bool holding() const { return holding_; }
    int caller_rows() const;  // the first stage's that knows it; 0 none
    void screen_rows(int rows);
    void last_row_scrolls(bool scrolls);
    bool keeps_scroll_region() const;
    bool key_pairs() const;
    bool screen_lost();  // any stage's, each told once
    // No input came within the delay: each holding stage lets go.
    void release(std::string& keys, std::string& to_line);

  private:
    // The index of the last stage from `from` on that works on the bytes
    // toward the line; stages_.size() when none does.
    size_t last_toward_line(size_t from) const;
    // Toward the line through the stages from index `from` on.
    void toward_line(size_t from, std::string_view bytes, std::string& to_line);
    // Toward the editor through the stages before index `before`, nearest
    // the line first.
    void toward_editor(size_t before, std::string_view bytes, std::string& keys,
                       std::string& to_line);
    // Each stage's own bytes (start, flush, finish), each entering behind it.
    void own_output(void (LineStage::*what)(std::string&), std::string& to_line);
    bool any_stage_holding() const;

    struct Placed {
        const StagePlace* place;
        std::unique_ptr<LineStage> stage;
    };
    std::vector<Placed> stages_;      // in chain order, the editor's side first
    bool any_toward_editor_ = false;  // a stage works on the caller's bytes
    bool holding_ = false;            // as the last receive or release left the stages
    std::string between_[2];          // toward the line, the bytes between two stages
};

}  // namespace vorlan::bytes

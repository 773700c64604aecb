/*
 * Builds a Session on the fakes, brings it to the state a Start describes, and turns the ways the
 * program can stop into plain return values. The Start methods only store choices; the Harness
 * constructor applies them in a fixed order: screen heights and files, typed keys, then settings
 * or start-up, and last the message and cursor. The fakes throw to leave the program, and run,
 * start and get_key catch that and hand back a number. Output piles up in one string per side, and
 * mark_ divides what take() has yet to return from what came before.
 */
#include "harness.hpp"

#include <cstring>
#include <stdexcept>

#include "editor/editor.hpp"
#include "message/msgtmp.hpp"
#include "ui/status_line.hpp"

namespace vorlan::test {

namespace {

std::vector<std::string> usual_call(Mode mode, const std::string& option_word) {
    std::vector<std::string> args;
    if (!option_word.empty()) args.push_back(option_word);
    for (const char* a : {"1", mode == Mode::local ? "0" : "2400", "45", "180"}) args.push_back(a);
    return args;
}

}  // namespace

Start Start::settings() {
    Start s;
    s.begin_ = Begin::settings;
    return s;
}

Start Start::prepared() {
    Start s;
    s.begin_ = Begin::prepared;
    return s;
}

Start Start::command_line(std::vector<std::string> args) {
    Start s;
    s.begin_ = Begin::command_line;
    s.args_ = std::move(args);
    return s;
}

// Leaves args_ unset, so the constructor builds the arguments once the mode is final:
// call().mode(Mode::local) gets rate 0, not 2400.
Start Start::call(std::string option_word) {
    Start s;
    s.begin_ = Begin::command_line;
    s.option_word_ = std::move(option_word);
    return s;
}

Start& Start::mode(Mode m) {
    mode_ = m;
    return *this;
}

Start& Start::keys(std::string typed) {
    keys_ = std::move(typed);
    return *this;
}

Start& Start::msgtmp(std::string bytes, FakeFiles::Faults faults) {
    return file(MESSAGE_FILE, std::move(bytes), faults);
}

// A second file of the same name replaces the first, faults included.
Start& Start::file(std::string name, std::string bytes, FakeFiles::Faults faults) {
    files_[std::move(name)] = {std::move(bytes), faults};
    return *this;
}

Start& Start::file_system(seam::FileSystem& other) {
    file_system_ = &other;
    return *this;
}

Start& Start::message(std::vector<std::string> lines) {
    message_ = std::move(lines);
    return *this;
}

Start& Start::at(Position where) {
    at_ = where;
    return *this;
}

Start& Start::allowances(int32_t time_allowed, int32_t idle_allowed) {
    time_allowed_ = time_allowed;
    idle_allowed_ = idle_allowed;
    return *this;
}

Start& Start::show_local(bool on) {
    show_local_ = on;
    return *this;
}

Start& Start::terminal(Screen::Clears clears) {
    clears_ = clears;
    return *this;
}

Start& Start::rows(int height) {
    rows_ = height;
    return *this;
}

Start& Start::with(seam::Settings settings) {
    settings_ = std::move(settings);
    return *this;
}

Harness::Harness(const Start& how)
    : waiter(clock, line, console),
      settings(how.settings_),
      backends{line, console,     clock,    waiter, file_system_of(how, files),
               exit, diagnostics, settings, drafts},
      session(backends),
      term(session.term),
      ws(session.ws),
      quotes(session.quotes),
      mode_(how.mode_),
      clears_(how.clears_),
      screen_rows_(how.rows_ > 0 ? how.rows_ : 25) {
    // Only the mode's own side is told the height; the other keeps 0, not known.
    line.rows = how.mode_ == Mode::remote ? how.rows_ : 0;
    console.rows = how.mode_ == Mode::local ? how.rows_ : 0;
    for (const auto& [name, file] : how.files_) {
        files.files[name] = file.bytes;
        files.faults[name] = file.faults;
    }
    const bool starts = how.begin_ == Start::Begin::command_line;
    // The keys must be waiting before start-up runs: with none, its key wait would end the script
    // and start would return -1.
    type(how.keys_.value_or(starts ? "x" : ""));
    // An empty message still counts as given: the line already there stays as it is, but the
    // window is painted again.
    const bool editing = how.message_ || how.at_;
    switch (how.begin_) {
        case Start::Begin::nothing:
        case Start::Begin::settings:
            if (editing) throw std::logic_error("a message needs a prepared state or a start-up");
            if (how.begin_ == Start::Begin::settings) write_settings(how);
            return;
        case Start::Begin::prepared:
            write_settings(how);
            draw_start_screen();
            break;
        case Start::Begin::command_line:
            if (start(how.args_.value_or(usual_call(mode_, how.option_word_))) != KEEP_EDITING)
                throw std::runtime_error("start-up did not reach the main loop");
            break;
    }
    if (!editing) {
        mark_ = output().size();
        return;
    }
    const std::vector<std::string>& lines = how.message_.value_or(std::vector<std::string>{});
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) append_line(ws, "");
        set_line_text(ws.line(static_cast<int16_t>(i)), lines[i]);
    }
    place(how.at_.value_or(Position{}));
}

// Static because it runs in the initializer list, before the Session exists. Another file system
// is used by reference and must outlive the harness; files given to the Start still go into the
// fakes, where the Session then does not look.
seam::FileSystem& Harness::file_system_of(const Start& how, FakeFiles& fakes) {
    return how.file_system_ != nullptr ? *how.file_system_ : fakes;
}

void Harness::write_settings(const Start& how) {
    CallSettings& cs = term.settings;
    cs.port = 1;
    cs.rate = mode_ == Mode::remote ? 2400 : 0;
    cs.remote = mode_ == Mode::remote ? 1 : 0;
    cs.show_local = how.show_local_ ? 1 : 0;
    cs.time_allowed = how.time_allowed_;
    cs.idle_allowed = how.idle_allowed_;
    // The call starts at the fake clock's present second, 1000 in a new harness.
    cs.call_start = clock.seconds;
    console.start(mode_ == Mode::remote);
}

// What start-up draws once its key has come: the screen cleared, the
// message's first line, row 1; the screen is the editor's from then on.
void Harness::draw_start_screen() {
    term.follow_screen_size();
    term.clear_screen();
    term.erase_all_rows();
    term.goto_xy(1, 2);
    append_line(ws, "");
    show_status_line(ws);
    session.screen.drawn(term.rows());
    term.set_screen_owner(&session.screen);
}

int Harness::run(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"vorlan"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // The lambda returns no value, so run_program must leave by an exception: FakeExit throws
    // ProcessEnded, and until_ended turns it into the exit code.
    return until_ended(
        [&]() -> int { run_program(session, static_cast<int>(argv.size()), argv.data()); });
}

int Harness::run() {
    return run(usual_call(mode_, ""));
}

int Harness::start(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"vorlan"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return until_ended([&] {
        start_up(session, static_cast<int>(argv.size()), argv.data());
        return int{KEEP_EDITING};
    });
}

Recording Harness::record(const std::vector<std::string>& keys,
                          const std::vector<std::string>& args) {
    Recording r;
    size_t next = 0;
    size_t cut = 0;
    // The waiter calls this before it looks for input, so a keystroke typed here lets the same
    // wait return at once. With no keystroke left, the wait usually ends the script.
    waiter.before_wait = [&] {
        r.chunks.push_back(line.output.substr(cut));
        cut = line.output.size();
        if (next < keys.size()) line.type(keys[next++]);
    };
    r.exit_code = run(args);
    // The hook refers to locals of this function, so it must be gone before they are.
    waiter.before_wait = nullptr;
    // When the keys ran out, the last wait has already cut the output; only a real exit leaves a
    // rest to add.
    if (r.exit_code >= 0) r.chunks.push_back(line.output.substr(cut));
    return r;
}

int Harness::get_key() {
    try {
        return term.get_key();
    } catch (const ProcessEnded& ended) {
        // Keeps exit codes apart from keys and from -1: code 0 gives -2, code 3 gives -5.
        return -2 - ended.code;
    } catch (const ScriptEnded&) {
        return -1;
    }
}

std::string Harness::take() {
    std::string bytes = output().substr(mark_);
    mark_ = output().size();
    return bytes;
}

Screen& Harness::screen() {
    // Renders from the first kept byte each time, so the screen of an earlier call is replaced,
    // and bytes forgotten by drop_output() are missing from it.
    screen_.emplace(clears_, screen_rows_);
    screen_->feed(output());
    return *screen_;
}

std::vector<std::string> Harness::texts() const {
    std::vector<std::string> out;
    for (int16_t i = 0; i < ws.table.line_count; ++i) out.emplace_back(ws.table.lines[i]->text);
    return out;
}

void Harness::place(Position where) {
    EditorState& e = ws.editor;
    e.current_line = where.line;
    e.current_column = where.column;
    e.window_top = where.top;
    e.insert_mode = where.insert_mode;
    // Must come before the painting, which shows the state this leaves.
    apply_window_rule(ws);
    redraw_window(ws);
    show_status_line(ws);
    mark_ = output().size();
}

void set_line_text(MessageLine& line, const std::string& text) {
    // A text of 100 characters keeps its first 79, with the closing NUL at index 79.
    const size_t n = text.size() < 79 ? text.size() : 79;
    std::memcpy(line.text, text.data(), n);
    line.text[n] = '\0';
    line.length = static_cast<int16_t>(n);
}

std::vector<std::string> numbered_lines(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("line " + std::to_string(i));
    return out;
}

std::string numbered_quotes(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "quote " + std::to_string(i) + "\r\n";
    return out;
}

}  // namespace vorlan::test

// Process entry after the backends exist: the command line, the fixed
// start-up sequence and the main key loop. Every way out is an
// end_process() with the exit code the BBS reads.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "version.hpp"

#include "control/session.hpp"
#include "editor/editor.hpp"
#include "editor/keys.hpp"
#include "editor/lines.hpp"
#include "quotes/quote_prefix.hpp"
#include "quotes/quote_window.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

constexpr size_t OPTION_BUFFER_SIZE = 50;  // the option word less its "-", cut at 49

// Leading blanks and tabs, an optional sign, then digits; no digits is 0.
// Accumulated in 32 bits, wrapping as the BBS's numbers always did.
int32_t decimal_value(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    uint32_t value = 0;
    while (*s >= '0' && *s <= '9') value = value * 10 + static_cast<uint32_t>(*s++ - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

// Returns false after "Invalid Password Option": processing stops there.
bool parse_option_word(Session& s, const char* word) {
    CallSettings& cs = s.term.settings;
    SysopAccess& sysop = s.sysop;
    char buffer[OPTION_BUFFER_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", word);
    sysop.sysop_password[0] = '\0';
    for (const char* p = buffer; *p != '\0';) {
        const char c = *p++;
        if (c == 'P' || c == 'p') {
            if (*p != '[') {
                s.backends.diagnostics.write("Invalid Password Option\n");
                return false;
            }
            ++p;
            // A bracket that the word, or its cut at 49 characters, leaves
            // open holds no password anyone meant: what is left of it could
            // be empty, or a prefix of the real one, and either would let a
            // caller in. It gives no password; the rest of the word is in it.
            const char* close = std::strchr(p, ']');
            if (close == nullptr) {
                s.backends.diagnostics.write(
                    "vorlan: P[ is not closed by ] within the option word's first 49 "
                    "characters; no password taken\n");
                break;
            }
            int stored = 0;
            while (p < close && stored < PASSWORD_LIMIT) sysop.sysop_password[stored++] = *p++;
            sysop.sysop_password[stored] = '\0';
            p = close + 1;
            sysop.password_given = 1;
            if (stored == 0) sysop.sysop_access = 1;
        } else if (c == 'S' || c == 's') {
            cs.show_local = 1;
        } else {
            char line[32];
            std::snprintf(line, sizeof line, "Invalid Option : %c\n\n", c);
            s.backends.diagnostics.write(line);
        }
    }
    return true;
}

void parse_command_line(Session& s, int argc, const char* const* argv) {
    CallSettings& cs = s.term.settings;
    int next = 1;
    if (argv[1][0] == '-') {
        if (!parse_option_word(s, argv[1] + 1)) return;
        next = 2;
    }
    auto argument = [&](int offset, bool* present) -> int32_t {
        const int index = next + offset;
        *present = index < argc;
        return *present ? decimal_value(argv[index]) : 0;
    };
    bool present = false;
    cs.port = static_cast<uint8_t>(argument(0, &present));
    cs.rate = static_cast<uint16_t>(argument(1, &present));
    cs.time_allowed = int32_t{static_cast<int16_t>(argument(2, &present))} * 60;
    const auto idle = static_cast<int16_t>(argument(3, &present));
    // With an option word and only four arguments the inactivity allowance is
    // absent: the call's own time allowance then bounds every wait.
    cs.idle_allowed = present ? int32_t{idle} : cs.time_allowed;
    if (cs.rate != 0) {
        cs.remote = 1;
        s.term.port_init(cs.port);
        s.term.port_set_rate(cs.port, cs.rate);
    } else {
        cs.remote = 0;
    }
    cs.call_start = s.term.clock_now();
}

#ifdef VORLAN_CHECK_RULES
// Debug and sanitizer builds check the message's rules after every key. A
// broken rule is a fault of ours, but the caller's text is not lost to it:
// the rule is named on standard error (the host's log), the cursor and the
// window are set right from the lines, and editing goes on.
void check_after_key(Session& s) {
    const char* broken = check_message_rules(s.ws);
    if (broken == nullptr) return;
    s.backends.diagnostics.write(
        (std::string("vorlan: message rule ") + broken + "; the window is set right\n").c_str());
    Workspace& ws = s.ws;
    LineTable& table = ws.table;
    for (int16_t i = 0; i < table.line_count; ++i) {
        if (!table.lines[i]) table.lines[i] = std::make_unique<MessageLine>();
        MessageLine& line = *table.lines[i];
        line.text[LINE_CAPACITY] = '\0';
        line.length = static_cast<int16_t>(std::strlen(line.text));
    }
    while (table.line_count < 1) append_line(ws, "");
    EditorState& e = ws.editor;
    if (e.current_line < 0) e.current_line = 0;
    if (e.window_top < 0) e.window_top = 0;
    if (e.current_column < 0) e.current_column = 0;
    if (e.current_column > LAST_COLUMN) e.current_column = LAST_COLUMN;
    settle_window(ws);
    s.term.repaint_screen();
}
#else
void check_after_key(Session&) {}
#endif

}  // namespace

Session::Session(seam::Backends& services)
    : backends(services),
      term(services),
      ws(term, services.files),
      extended_keys(services.settings.keys == seam::Settings::Keys::extended) {
    backends.exit.set_hook(&drafts);
    quotes.prefix = quote_prefix(services.settings.quote_author);
}

void start_up(Session& s, int argc, const char* const* argv) {
    Terminal& t = s.term;
    t.settings.remote = 0;
    if (argc > 4) {
        parse_command_line(s, argc, argv);
    } else {
        // Nothing is read of such a command line, and no time is allowed:
        // say so, for whoever started it by hand.
        s.backends.diagnostics.write(
            "vorlan: fewer than four arguments: the editor runs locally with no time allowed; "
            "see vorlan --help\n");
    }
    s.backends.console.start(t.settings.remote != 0);

    t.put_string("\n\r");
    t.put_string(BANNER_TITLE);
    t.put_string(" -- full-screen message editor for BBS callers");
    t.put_string("\n\r");
    load_quotes(s.ws, s.quotes);
    t.put_string("Press CTRL-K ? for Help, Press any key ...\n\r");
    t.get_key();
    t.clear_screen();
    t.erase_all_rows();
    t.goto_xy(1, 2);
    // No message without its first line: a refusal (no memory) has been
    // shown and has taken its two keys, so ask the line store again.
    while (append_line(s.ws, "") == 0) {
    }
    show_status_line(s.ws);
    s.screen.drawn(t.rows());
    t.set_screen_owner(&s.screen);
    t.set_limit_warning(&s.limit_notice);
    s.drafts.offer();
}

CommandResult handle_key(Session& s) {
    const KeyCode key = read_key(s.ws, editor_keys());
    if (key == 0) return KEEP_EDITING;
    if (s.extended_keys) s.history.before_command(s.ws);
    const CommandResult result = dispatch_control(s, key);
    if (s.extended_keys) s.history.after_command(s.ws, (key & 0xFF) >= 32);
    check_after_key(s);
    return result;
}

void run_program(Session& s, int argc, const char* const* argv) {
    start_up(s, argc, argv);
    CommandResult result = KEEP_EDITING;
    while (result == KEEP_EDITING) result = handle_key(s);
    if (result == MESSAGE_SAVED) s.term.end_process(0, Ending::saved);
    s.term.end_process(1, Ending::abandoned);
}

}  // namespace vorlan

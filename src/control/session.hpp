// Program control: the command line, the start-up sequence, the main key
// loop and the dispatch of every key. One Session holds every record of a
// run; main() builds it on the Linux backends, a test on fakes.
#pragma once

#include <cstdint>

#include "control/drafts.hpp"
#include "editor/editor.hpp"
#include "editor/search.hpp"
#include "editor/undo.hpp"
#include "files/sysop.hpp"
#include "message/message.hpp"
#include "quotes/quote_buffer.hpp"
#include "terminal/terminal.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

// What a command tells the main loop.
enum CommandResult : int16_t { MESSAGE_SAVED = 0, MESSAGE_ABANDONED = 1, KEEP_EDITING = 4 };

struct Session {
    explicit Session(seam::Backends& services);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    seam::Backends& backends;  // the console's start and the start-up messages
    Terminal term;
    Workspace ws;
    Quotes quotes;
    SearchState search;
    SysopAccess sysop;
    const bool extended_keys;  // VORLAN_KEYS=extended
    History history;           // kept only with the extended keys
    EditorScreen screen{ws};   // owns the screen once start-up has drawn it
    LimitNotice limit_notice{ws};
    DraftKeeper drafts{ws, backends};
};

// The command line and the start-up sequence, up to the first key wait of
// the main loop.
void start_up(Session& s, int argc, const char* const* argv);
// One pass of the main loop: read a key, normalise it, dispatch it.
CommandResult handle_key(Session& s);
// The whole program after process entry: command line, start-up, main loop.
// Ends through Exit with 0, 1 or 2; never returns.
[[noreturn]] void run_program(Session& s, int argc, const char* const* argv);

// Key normalisation and dispatch.
CommandResult dispatch_control(Session& s, KeyCode key);

}  // namespace vorlan

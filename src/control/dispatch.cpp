// What every key does in the editor. Keys from the caller and from the
// local keyboard are brought onto one vocabulary, the control codes 1 to 26,
// and each table below has one row per key with what it does.
#include <array>

#include "control/key_tables.hpp"
#include "control/session.hpp"
#include "editor/blocks.hpp"
#include "editor/editor.hpp"
#include "editor/reformat.hpp"
#include "editor/replace.hpp"
#include "editor/search.hpp"
#include "files/help.hpp"
#include "files/message_file.hpp"
#include "files/sysop.hpp"
#include "quotes/quote_window.hpp"
#include "ui/status_line.hpp"

namespace vorlan {

namespace {

// Declared ahead because second_key_k and second_key_q call these two, while their definitions
// stand after the tables they search.
CommandResult dispatch_k(Session& s, KeyCode key);
CommandResult dispatch_q(Session& s, KeyCode key);

// Also the answer for a key with no action. It returns KEEP_EDITING, so an unknown key costs the
// caller a beep and not the session.
CommandResult bell(Session& s) {
    s.term.put_char(7);
    return KEEP_EDITING;
}

// A row with this action is silent, whereas a row with nullptr, or no row at all, rings the bell.
// The two are not interchangeable.
CommandResult nothing(Session&) {
    return KEEP_EDITING;
}

// Fits an editor command that takes just the Workspace to the signature the tables need. The
// command is a template argument, so each row gets a plain function pointer that a constexpr table
// can hold.
template <void (*Command)(Workspace&)>
CommandResult run(Session& s) {
    Command(s.ws);
    return KEEP_EDITING;
}

CommandResult page_down(Session& s) {
    scroll_down(s.ws, s.ws.window_span());
    return KEEP_EDITING;
}

CommandResult page_up(Session& s) {
    scroll_up(s.ws, s.ws.window_span());
    return KEEP_EDITING;
}

CommandResult toggle_insert(Session& s) {
    // Any value other than 1 turns into 1, so the mode is 0 or 1 afterwards.
    s.ws.editor.insert_mode = s.ws.editor.insert_mode == 1 ? 0 : 1;
    show_status_line(s.ws);
    return KEEP_EDITING;
}

// The second key is read inside the action, so no half-typed command has to be remembered in the
// Session between two dispatches.
CommandResult second_key_k(Session& s) {
    return dispatch_k(s, s.term.get_key());
}

CommandResult second_key_q(Session& s) {
    return dispatch_q(s, s.term.get_key());
}

CommandResult abandon(Session& s) {
    // Just the answer 1 ends the session; whatever else confirm returns goes back to editing.
    return confirm(s.ws, "Are you sure you want to abort this Message? [y/N] ") == 1
               ? MESSAGE_ABANDONED
               : KEEP_EDITING;
}

CommandResult help(Session& s) {
    if (show_help(s.ws, s.extended_keys) == 0) {
        show_error(s.ws, "Sysop Error : Unable to find Help files.  Please notify Sysop.");
        show_notice(s.ws, "Ctrl-K D to save.  Ctrl-K A to abort.");
    }
    return KEEP_EDITING;
}

// Import and export answer only after the sysop password; before it they
// do nothing at all, not even ring the bell.
template <void (*Command)(Workspace&)>
CommandResult sysop_only(Session& s) {
    // The access is tested at each key press, not when the tables are built, so these rows start
    // to answer as soon as sysop_password has set it in the same s.sysop.
    if (s.sysop.sysop_access != 0) Command(s.ws);
    return KEEP_EDITING;
}

CommandResult sysop_password(Session& s) {
    sysop_login(s.ws, s.sysop);
    return KEEP_EDITING;
}

CommandResult search(Session& s) {
    // replace and repeat are handed this same s.search, which is how Ctrl-L can know what to do
    // again.
    search_text(s.ws, s.search);
    return KEEP_EDITING;
}

CommandResult undo(Session& s) {
    s.history.undo(s.ws);  // nothing to undo: nothing happens
    return KEEP_EDITING;
}

CommandResult redo(Session& s) {
    s.history.redo(s.ws);
    return KEEP_EDITING;
}

CommandResult replace(Session& s) {
    replace_text(s.ws, s.search);
    return KEEP_EDITING;
}

CommandResult repeat(Session& s) {
    // Both branches keep editing; the bell is the sole sign that the repeat came to nothing.
    return repeat_search(s.ws, s.search) ? KEEP_EDITING : bell(s);
}

CommandResult save(Session& s) {
    // A save that returns anything but 1 leaves the caller in the editor, so the message can be
    // saved again or abandoned.
    return save_message(s.ws) == 1 ? MESSAGE_SAVED : KEEP_EDITING;
}

CommandResult open_quotes(Session& s) {
    quote_window(s.ws, s.quotes, s.extended_keys);
    return KEEP_EDITING;
}

// Control codes 0 to 31; 27 to 31 ring the bell.
constexpr KeyEntry CONTROL_KEYS[32] = {
    {0, "(no key)", nullptr},
    {CTRL_A, "Ctrl-A: word left", run<word_left>},
    {CTRL_B, "Ctrl-B", nullptr},
    {CTRL_C, "Ctrl-C: page down", page_down},
    {CTRL_D, "Ctrl-D: character right", run<char_right>},
    {CTRL_E, "Ctrl-E: line up", run<line_up>},
    {CTRL_F, "Ctrl-F: word right", run<word_right>},
    {CTRL_G, "Ctrl-G", nullptr},
    {CTRL_H, "Ctrl-H, Backspace: delete left", run<backspace>},
    {CTRL_I, "Ctrl-I, Tab: next tab stop", run<tab_forward>},
    {CTRL_J, "Ctrl-J, line feed", nullptr},
    {CTRL_K, "Ctrl-K: block and file commands", second_key_k},
    {CTRL_L, "Ctrl-L", nullptr},
    {CTRL_M, "Ctrl-M, Enter: new line", run<new_line>},
    {CTRL_N, "Ctrl-N", nullptr},
    {CTRL_O, "Ctrl-O", nullptr},
    {CTRL_P, "Ctrl-P", nullptr},
    {CTRL_Q, "Ctrl-Q: quick movement", second_key_q},
    {CTRL_R, "Ctrl-R: page up", page_up},
    {CTRL_S, "Ctrl-S: character left", run<char_left>},
    {CTRL_T, "Ctrl-T: does nothing", nothing},
    {CTRL_U, "Ctrl-U", nullptr},
    {CTRL_V, "Ctrl-V: insert mode on or off", toggle_insert},
    {CTRL_W, "Ctrl-W", nullptr},
    {CTRL_X, "Ctrl-X: line down", run<line_down>},
    {CTRL_Y, "Ctrl-Y: delete line", run<delete_line>},
    {CTRL_Z, "Ctrl-Z: delete character", run<delete_char>},
    {KEY_ESC, "ESC", nullptr},
    {28, "code 28", nullptr},
    {29, "code 29", nullptr},
    {30, "code 30", nullptr},
    {31, "code 31", nullptr},
};

// Letters stand here in upper case, because dispatch_second folds the typed key to upper case
// before it compares. A row in lower case would not be found.
constexpr SecondKey K_KEYS[] = {
    {'?', "Ctrl-K ?: help", help},
    {'/', "Ctrl-K /: help", help},
    {'A', "Ctrl-K A: abandon the message", abandon},
    {'D', "Ctrl-K D: save the message", save},
    {'E', "Ctrl-K E: export (sysop)", sysop_only<export_file>},
    {'I', "Ctrl-K I: import (sysop)", sysop_only<import_file>},
    {'P', "Ctrl-K P: sysop password", sysop_password},
    {'Q', "Ctrl-K Q: quote window", open_quotes},
};

// The rows for A and Y keep those keys silent; without them they would ring the bell. Q_EXTENDED
// puts real commands in their place.
constexpr SecondKey Q_KEYS[] = {
    {'A', "Ctrl-Q A: does nothing", nothing},
    {'C', "Ctrl-Q C: end of message", run<end_of_message>},
    {'D', "Ctrl-Q D: end of line", run<line_end>},
    {'E', "Ctrl-Q E: top of window", run<top_of_window>},
    {'F', "Ctrl-Q F: search", search},
    {'G', "Ctrl-Q G: go to line", run<goto_line>},
    {'R', "Ctrl-Q R: top of message", run<top_of_message>},
    {'S', "Ctrl-Q S: start of line", run<line_start>},
    {'X', "Ctrl-Q X: bottom of window", run<bottom_of_window>},
    {'Y', "Ctrl-Q Y: does nothing", nothing},
};

// The extended keys' rows, put into the standard tables by with_overrides.
constexpr KeyEntry CONTROL_EXTENDED[] = {
    {CTRL_B, "Ctrl-B: reformat the paragraph", run<reformat_paragraph>},
    {CTRL_L, "Ctrl-L: repeat the last search or replace", repeat},
    {CTRL_T, "Ctrl-T: delete the word right", run<delete_word>},
    {CTRL_U, "Ctrl-U: undo", undo},
};

// None of these letters has a row in K_KEYS, so all six are added after its eight, which makes 14
// rows.
constexpr SecondKey K_EXTENDED[] = {
    {'B', "Ctrl-K B: mark the block's beginning", run<mark_block_begin>},
    {'K', "Ctrl-K K: mark the block's end", run<mark_block_end>},
    {'C', "Ctrl-K C: copy the block to the cursor", run<copy_block>},
    {'V', "Ctrl-K V: move the block to the cursor", run<move_block>},
    {'Y', "Ctrl-K Y: delete the block", run<delete_block>},
    {'H', "Ctrl-K H: hide or show the block", run<hide_block>},
};

// A, Y, R and C take over rows of Q_KEYS and U is new, so the ten standard rows become 11.
constexpr SecondKey Q_EXTENDED[] = {
    {'A', "Ctrl-Q A: search and replace", replace},
    {'Y', "Ctrl-Q Y: delete to the end of the line", run<delete_line_end>},
    {'U', "Ctrl-Q U: redo", redo},
    {'R', "Ctrl-Q R: start of the message", run<to_message_start>},
    {'C', "Ctrl-Q C: end of the message", run<to_message_end>},
};

// How many rows a table has once the overrides are put in.
template <typename Row, size_t N, size_t M>
constexpr size_t rows_with(const Row (&standard)[N], const Row (&overrides)[M]) {
    // A key may stand only once in an override table: a new key given twice would be counted twice
    // here but stored once by with_overrides, leaving an empty row at the end.
    size_t rows = N;
    for (const Row& o : overrides) {
        bool known = false;
        for (const Row& r : standard) known = known || key_of(r) == key_of(o);
        if (!known) ++rows;
    }
    return rows;
}

// The one way the extended tables change the standard ones: each override
// takes the place of the standard row for its key, or comes after the
// standard rows when the standard table has no row for its key.
template <size_t Rows, typename Row, size_t N, size_t M>
constexpr std::array<Row, Rows> with_overrides(const Row (&standard)[N],
                                               const Row (&overrides)[M]) {
    std::array<Row, Rows> rows{};
    size_t count = 0;
    for (const Row& r : standard) rows[count++] = r;
    for (const Row& o : overrides) {
        // The search covers the rows filled so far. For the Ctrl-Q tables, A is found at 0 and
        // replaced there, while U runs to at == count == 10 and becomes the eleventh row.
        size_t at = 0;
        while (at < count && key_of(rows[at]) != key_of(o)) ++at;
        if (at == count) ++count;
        rows[at] = o;
    }
    return rows;
}

// No key has two rows: the first would answer and the other never.
template <typename Rows>
constexpr bool one_row_a_key(const Rows& rows) {
    for (size_t i = 0; i < std::size(rows); ++i) {
        for (size_t j = i + 1; j < std::size(rows); ++j) {
            if (key_of(rows[i]) == key_of(rows[j])) return false;
        }
    }
    return true;
}

// dispatch_control uses the key code as an index and does not search, so row i must be the row of
// code i.
template <typename Rows>
constexpr bool in_code_order(const Rows& rows) {
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (key_of(rows[i]) != static_cast<int>(i)) return false;
    }
    return true;
}

// Each control override replaces a row in place, so the table keeps its 32 rows and its order, as
// the fixed span of extended_control_keys() requires.
constexpr auto EXTENDED_CONTROL_KEYS =
    with_overrides<rows_with(CONTROL_KEYS, CONTROL_EXTENDED)>(CONTROL_KEYS, CONTROL_EXTENDED);
constexpr auto EXTENDED_K_KEYS = with_overrides<rows_with(K_KEYS, K_EXTENDED)>(K_KEYS, K_EXTENDED);
constexpr auto EXTENDED_Q_KEYS = with_overrides<rows_with(Q_KEYS, Q_EXTENDED)>(Q_KEYS, Q_EXTENDED);

static_assert(in_code_order(CONTROL_KEYS) && in_code_order(EXTENDED_CONTROL_KEYS));
// The second-key tables are searched from the top, so their order is free and just a repeated key
// would do harm.
static_assert(one_row_a_key(K_KEYS) && one_row_a_key(Q_KEYS) && one_row_a_key(EXTENDED_K_KEYS) &&
              one_row_a_key(EXTENDED_Q_KEYS));

// Takes a second key in three forms: after Ctrl-K, the keys d, D and Ctrl-D all save. The first is
// folded to D; the last is code 4, which equals 'D' - 'A' + CTRL_A, or 3 + 1.
CommandResult dispatch_second(Session& s, std::span<const SecondKey> table, KeyCode key) {
    auto c = static_cast<uint8_t>(key & 0xFF);
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    for (const SecondKey& entry : table) {
        // Signs such as ? and / have no control form and match just as themselves.
        const bool letter = entry.letter >= 'A' && entry.letter <= 'Z';
        if (c == entry.letter || (letter && c == entry.letter - 'A' + CTRL_A)) {
            return entry.action != nullptr ? entry.action(s) : bell(s);
        }
    }
    return bell(s);
}

// The result is handed up unchanged, since Ctrl-K D and Ctrl-K A end the session through it.
CommandResult dispatch_k(Session& s, KeyCode key) {
    return dispatch_second(s, s.extended_keys ? extended_k_keys() : k_keys(), key);
}

CommandResult dispatch_q(Session& s, KeyCode key) {
    // The result is dropped: the actions in both Ctrl-Q tables return KEEP_EDITING. A row added
    // there that should end the session would have no effect until this returns its result.
    dispatch_second(s, s.extended_keys ? extended_q_keys() : q_keys(), key);
    return KEEP_EDITING;
}

}  // namespace

std::span<const KeyEntry, 32> control_keys() {
    return CONTROL_KEYS;
}

// The spans returned by these functions view constexpr tables of static storage, so they stay
// valid for the whole run.
std::span<const SecondKey> k_keys() {
    return K_KEYS;
}

std::span<const SecondKey> q_keys() {
    return Q_KEYS;
}

std::span<const KeyEntry, 32> extended_control_keys() {
    return EXTENDED_CONTROL_KEYS;
}

std::span<const SecondKey> extended_k_keys() {
    return EXTENDED_K_KEYS;
}

std::span<const SecondKey> extended_q_keys() {
    return EXTENDED_Q_KEYS;
}

CommandResult dispatch_control(Session& s, KeyCode key) {
    const auto c = static_cast<uint8_t>(key & 0xFF);
    // Codes 32 to 255 are typed as text, 7Fh and the upper half included. Below this test c is at
    // most 31, so it indexes the 32 rows without a further check.
    if (c >= 32) {
        type_char(s.ws, c);
        return KEEP_EDITING;
    }
    const KeyEntry& entry = s.extended_keys ? EXTENDED_CONTROL_KEYS[c] : CONTROL_KEYS[c];
    // Ctrl-B shows the choice: its standard row has no action and rings the bell, while its
    // extended row reformats the paragraph.
    return entry.action != nullptr ? entry.action(s) : bell(s);
}

}  // namespace vorlan

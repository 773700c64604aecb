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

CommandResult dispatch_k(Session& s, KeyCode key);
CommandResult dispatch_q(Session& s, KeyCode key);

CommandResult bell(Session& s) {
    s.term.put_char(7);
    return KEEP_EDITING;
}

CommandResult nothing(Session&) {
    return KEEP_EDITING;
}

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
    s.ws.editor.insert_mode = s.ws.editor.insert_mode == 1 ? 0 : 1;
    show_status_line(s.ws);
    return KEEP_EDITING;
}

CommandResult second_key_k(Session& s) {
    return dispatch_k(s, s.term.get_key());
}

CommandResult second_key_q(Session& s) {
    return dispatch_q(s, s.term.get_key());
}

CommandResult abandon(Session& s) {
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
    if (s.sysop.sysop_access != 0) Command(s.ws);
    return KEEP_EDITING;
}

CommandResult sysop_password(Session& s) {
    sysop_login(s.ws, s.sysop);
    return KEEP_EDITING;
}

CommandResult search(Session& s) {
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
    return repeat_search(s.ws, s.search) ? KEEP_EDITING : bell(s);
}

CommandResult save(Session& s) {
    return save_message(s.ws) == 1 ? MESSAGE_SAVED : KEEP_EDITING;
}

CommandResult open_quotes(Session& s) {
    quote_window(s.ws, s.quotes, s.extended_keys);
    return KEEP_EDITING;
}

// Control codes 0 to 31; 27 to 31 ring the bell.
constexpr KeyEntry CONTROL_KEYS[32] = {
    {"(no key)", nullptr},
    {"Ctrl-A: word left", run<word_left>},
    {"Ctrl-B", nullptr},
    {"Ctrl-C: page down", page_down},
    {"Ctrl-D: character right", run<char_right>},
    {"Ctrl-E: line up", run<line_up>},
    {"Ctrl-F: word right", run<word_right>},
    {"Ctrl-G", nullptr},
    {"Ctrl-H, Backspace: delete left", run<backspace>},
    {"Ctrl-I, Tab: next tab stop", run<tab_forward>},
    {"Ctrl-J, line feed", nullptr},
    {"Ctrl-K: block and file commands", second_key_k},
    {"Ctrl-L", nullptr},
    {"Ctrl-M, Enter: new line", run<new_line>},
    {"Ctrl-N", nullptr},
    {"Ctrl-O", nullptr},
    {"Ctrl-P", nullptr},
    {"Ctrl-Q: quick movement", second_key_q},
    {"Ctrl-R: page up", page_up},
    {"Ctrl-S: character left", run<char_left>},
    {"Ctrl-T: does nothing", nothing},
    {"Ctrl-U", nullptr},
    {"Ctrl-V: insert mode on or off", toggle_insert},
    {"Ctrl-W", nullptr},
    {"Ctrl-X: line down", run<line_down>},
    {"Ctrl-Y: delete line", run<delete_line>},
    {"Ctrl-Z: delete character", run<delete_char>},
    {"ESC", nullptr},
    {"code 28", nullptr},
    {"code 29", nullptr},
    {"code 30", nullptr},
    {"code 31", nullptr},
};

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

// The extended keys: the rows above, and in place of some of their bells
// and silences the extended commands.
constexpr std::array<KeyEntry, 32> extended_controls() {
    std::array<KeyEntry, 32> keys = std::to_array(CONTROL_KEYS);
    keys[2] = {"Ctrl-B: reformat the paragraph", run<reformat_paragraph>};
    keys[12] = {"Ctrl-L: repeat the last search or replace", repeat};
    keys[20] = {"Ctrl-T: delete the word right", run<delete_word>};
    keys[21] = {"Ctrl-U: undo", undo};
    return keys;
}
constexpr std::array<KeyEntry, 32> EXTENDED_CONTROL_KEYS = extended_controls();

template <size_t N, size_t M>
constexpr std::array<SecondKey, N + M> with_rows(const SecondKey (&kept)[N],
                                                 const SecondKey (&added)[M]) {
    std::array<SecondKey, N + M> rows{};
    for (size_t i = 0; i < N; ++i) rows[i] = kept[i];
    for (size_t i = 0; i < M; ++i) rows[N + i] = added[i];
    return rows;
}

constexpr SecondKey K_BLOCK_KEYS[] = {
    {'B', "Ctrl-K B: mark the block's beginning", run<mark_block_begin>},
    {'K', "Ctrl-K K: mark the block's end", run<mark_block_end>},
    {'C', "Ctrl-K C: copy the block to the cursor", run<copy_block>},
    {'V', "Ctrl-K V: move the block to the cursor", run<move_block>},
    {'Y', "Ctrl-K Y: delete the block", run<delete_block>},
    {'H', "Ctrl-K H: hide or show the block", run<hide_block>},
};
constexpr auto EXTENDED_K_KEYS = with_rows(K_KEYS, K_BLOCK_KEYS);

// These come first: the first row for a key is the one that answers.
constexpr SecondKey Q_EDIT_KEYS[] = {
    {'A', "Ctrl-Q A: search and replace", replace},
    {'Y', "Ctrl-Q Y: delete to the end of the line", run<delete_line_end>},
    {'U', "Ctrl-Q U: redo", redo},
    {'R', "Ctrl-Q R: start of the message", run<to_message_start>},
    {'C', "Ctrl-Q C: end of the message", run<to_message_end>},
};
constexpr auto EXTENDED_Q_KEYS = with_rows(Q_EDIT_KEYS, Q_KEYS);

CommandResult dispatch_second(Session& s, std::span<const SecondKey> table, KeyCode key) {
    auto c = static_cast<uint8_t>(key & 0xFF);
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    for (const SecondKey& entry : table) {
        const bool letter = entry.letter >= 'A' && entry.letter <= 'Z';
        if (c == entry.letter || (letter && c == entry.letter - 'A' + 1)) {
            return entry.action != nullptr ? entry.action(s) : bell(s);
        }
    }
    return bell(s);
}

CommandResult dispatch_k(Session& s, KeyCode key) {
    return dispatch_second(s, s.extended_keys ? extended_k_keys() : k_keys(), key);
}

CommandResult dispatch_q(Session& s, KeyCode key) {
    dispatch_second(s, s.extended_keys ? extended_q_keys() : q_keys(), key);
    return KEEP_EDITING;
}

}  // namespace

std::span<const KeyEntry, 32> control_keys() {
    return CONTROL_KEYS;
}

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
    if (c >= 32) {
        type_char(s.ws, c);
        return KEEP_EDITING;
    }
    const KeyEntry& entry = s.extended_keys ? EXTENDED_CONTROL_KEYS[c] : CONTROL_KEYS[c];
    return entry.action != nullptr ? entry.action(s) : bell(s);
}

}  // namespace vorlan

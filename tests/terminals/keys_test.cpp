// The editing keys of the vt and bbs line options as each caller's program
// really sends them: pressed in its window, recorded at the relay, and
// checked by what the editor then shows in that window. A key that stands
// for one of the editor's own keys must leave the same picture as that key
// typed from the same place (and not the picture before it); a key that
// does nothing must leave the picture as it was, without a bell. The
// bytes each program sends are part of each row: they are what the README
// table is written from.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "rig.hpp"

namespace vorlan::terminals {
namespace {

// Where each key is pressed: at the end of a message of two lines, at its
// start, or at the end or the top of a message three pages long.
enum class Place { end, start, long_end, long_top };

std::string place_keys(Place place) {
    const std::string two = "One two three\rFour five six";
    std::string long_message;
    for (int i = 1; i <= 60; ++i) {
        if (i > 1) long_message += '\r';
        long_message += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i);
    }
    switch (place) {
        case Place::end:
            return two;
        case Place::start:
            return two +
                   "\x05\x11"
                   "s";  // a line up, to its start
        case Place::long_end:
            return long_message;
        case Place::long_top:
            return long_message +
                   "\x12\x12\x12\x11"
                   "e";  // three pages up, to the window's top row
    }
    return "";
}

// A program's bytes for a key: what it sends (NOTHING when it sends
// nothing), or NOT_PRESSED where pressing the key does something else
// in the program itself.
constexpr const char* NOTHING = "";
constexpr const char* NOT_PRESSED = nullptr;

struct KeyRow {
    const char* key;      // as the README's table names it
    const char* xdotool;  // as xdotool names it
    const char* gets;     // the editor's own keys it stands for; nullptr: none
    Place place;
    const char* syncterm;
    const char* putty;
    const char* xterm;
};

// What each program sends, as recorded: SyncTERM in its ANSI-BBS mode,
// PuTTY 0.78 and xterm with their defaults, both in normal cursor key mode
// (vt asks for it). SyncTERM keeps Alt and the keys it sends nothing for to
// itself (Alt-X ends it, Alt-Z is its menu), and PuTTY sends nothing for
// the Ctrl forms of Home, End, PgUp and PgDn.
const KeyRow KEYS[] = {
    {"PgUp", "Prior", "\x12", Place::long_end, "\x1b[V", "\x1b[5~", "\x1b[5~"},
    {"PgDn", "Next", "\x03", Place::long_top, "\x1b[U", "\x1b[6~", "\x1b[6~"},
    {"Ins", "Insert", "\x16", Place::end, "\x1b[@", "\x1b[2~", "\x1b[2~"},
    {"Del", "Delete", "\x1a", Place::start, "\x7f", "\x1b[3~", "\x1b[3~"},
    {"Backspace", "BackSpace", "\x08", Place::end, "\x08", "\x7f", "\x7f"},
    {"Up", "Up", "\x05", Place::end, "\x1b[A", "\x1b[A", "\x1b[A"},
    {"Down", "Down", "\x18", Place::start, "\x1b[B", "\x1b[B", "\x1b[B"},
    {"Left", "Left", "\x13", Place::end, "\x1b[D", "\x1b[D", "\x1b[D"},
    {"Right", "Right", "\x04", Place::start, "\x1b[C", "\x1b[C", "\x1b[C"},
    {"Shift-Up", "shift+Up", "\x05", Place::end, NOTHING, "\x1b[A", "\x1b[1;2A"},
    {"Shift-Down", "shift+Down", "\x18", Place::start, NOTHING, "\x1b[B", "\x1b[1;2B"},
    {"Shift-Left", "shift+Left", "\x13", Place::end, NOTHING, "\x1b[D", "\x1b[1;2D"},
    {"Shift-Right", "shift+Right", "\x04", Place::start, NOTHING, "\x1b[C", "\x1b[1;2C"},
    {"Ctrl-Left", "ctrl+Left", "\x01", Place::end, NOTHING, "\x1bOD", "\x1b[1;5D"},
    {"Ctrl-Right", "ctrl+Right", "\x06", Place::start, NOTHING, "\x1bOC", "\x1b[1;5C"},
    {"Home", "Home",
     "\x11"
     "s",
     Place::end, "\x1b[H", "\x1b[1~", "\x1b[H"},
    {"End", "End",
     "\x11"
     "d",
     Place::start, "\x1b[K", "\x1b[4~", "\x1b[F"},
    {"Ctrl-Home", "ctrl+Home",
     "\x11"
     "e",
     Place::long_end, NOTHING, NOTHING, "\x1b[1;5H"},
    {"Ctrl-End", "ctrl+End",
     "\x11"
     "x",
     Place::long_top, NOTHING, NOTHING, "\x1b[1;5F"},
    {"Ctrl-PgUp", "ctrl+Prior",
     "\x11"
     "r",
     Place::long_end, NOTHING, NOTHING, "\x1b[5;5~"},
    {"Ctrl-PgDn", "ctrl+Next",
     "\x11"
     "c",
     Place::long_top, NOTHING, NOTHING, "\x1b[6;5~"},
    {"F1", "F1", nullptr, Place::end, "\x1b[11~", "\x1b[11~", "\x1bOP"},
    {"Shift-Tab", "shift+Tab", nullptr, Place::end, "\x1b[Z", "\x1b[Z", "\x1b[Z"},
    {"Alt-X", "alt+x", nullptr, Place::end, NOT_PRESSED, "\x1bx", "\x1bx"},
};

const char* sent_by(const KeyRow& row, const Terminal& t) {
    switch (t.kind) {
        case Kind::syncterm:
            return row.syncterm;
        case Kind::putty:
            return row.putty;
        case Kind::xterm:
            return row.xterm;
    }
    return nullptr;
}

// The editor on the caller's line with the recipe's options, past its
// opening screen, at the place; its look there.
Look editor_at(Rig& rig, Place place) {
    const Terminal& t = rig.terminal();
    rig.host_screen();
    EXPECT_TRUE(rig.start_editor({line_options(t, t.keyboard), {}, {}}));
    rig.relay().inject("x" + place_keys(place));
    return rig.look();
}

void abandon(Rig& rig) {
    rig.relay().inject(
        "\x0b"
        "ay");
    EXPECT_EQ(rig.editor_ended(), 1) << rig.editor_file("editor.log");
}

std::string where(const Look& look) {
    return std::to_string(look.cursor.column) + "," + std::to_string(look.cursor.row);
}

void press_every_key(const Terminal& t, const std::string& test_name) {
    Rig rig(t, test_name);
    ASSERT_TRUE(rig.ready());
    for (const KeyRow& row : KEYS) {
        SCOPED_TRACE(std::string(t.name) + " " + row.key);
        const char* expected = sent_by(row, t);
        if (expected == NOT_PRESSED) {
            std::cout << t.name << ": " << row.key << " is the program's own\n";
            continue;
        }
        const Look before = editor_at(rig, row.place);
        const size_t from = rig.relay().received_size();
        const size_t shown_from = rig.relay().sent_size();
        rig.keys({row.xdotool});
        const Look pressed = rig.look();
        const std::string sent = rig.relay().received(from);
        const std::string drawn = rig.relay().sent(shown_from);
        abandon(rig);
        std::cout << t.name << ": " << row.key << " sends " << key_bytes(sent) << "\n";
        EXPECT_EQ(key_bytes(sent), key_bytes(expected));
        if (sent.empty()) continue;  // the program keeps the key: nothing to see

        const std::string name = std::string(row.key) + "-";
        if (row.gets == nullptr) {
            const auto cells = rig.differences(before, pressed);
            EXPECT_TRUE(cells.empty() && before.cursor == pressed.cursor)
                << "the key changed cells " << cells_text(cells) << ", cursor " << where(before)
                << " to " << where(pressed) << ": " << rig.keep(name + "before", before.picture)
                << " " << rig.keep(name + "pressed", pressed.picture, cells);
            EXPECT_EQ(drawn.find('\a'), std::string::npos) << "the bell: " << key_bytes(drawn);
            continue;
        }
        editor_at(rig, row.place);
        rig.relay().inject(row.gets);
        const Look own = rig.look();
        abandon(rig);
        const auto cells = rig.differences(own, pressed);
        EXPECT_TRUE(cells.empty() && own.cursor == pressed.cursor)
            << "not what " << key_bytes(row.gets) << " does: cells " << cells_text(cells)
            << ", cursor " << where(pressed) << " for " << where(own) << ": "
            << rig.keep(name + "pressed", pressed.picture, cells) << " "
            << rig.keep(name + "own-key", own.picture, cells);
        EXPECT_FALSE(rig.differences(before, own).empty() && before.cursor == own.cursor)
            << key_bytes(row.gets) << " changes nothing here: the case shows nothing";
    }
}

TEST(TerminalKeys, SyncTerm) {
    press_every_key(SYNCTERM, "syncterm-keys");
}

TEST(TerminalKeys, Putty) {
    press_every_key(PUTTY, "putty-keys");
}

TEST(TerminalKeys, Xterm) {
    press_every_key(XTERM, "xterm-keys");
}

}  // namespace
}  // namespace vorlan::terminals

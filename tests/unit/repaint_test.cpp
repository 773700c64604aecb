// A screen the terminal has lost (the program was stopped and went on, and a
// shell drew over it) is drawn again whole at the next key wait, by whatever
// shows it then: the editing screen, a row-1 question or field over it, the
// quote window. What is drawn after the loss alone must be the whole screen.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace vorlan::test {
namespace {

struct RepaintCase {
    const char* name;
    std::string keys;   // into the state; the screen is lost at the first wait after them
    std::string after;  // the key that wait gets
    std::string row1;   // what rows 1 and 2 show at the end
    std::string row2;
};

TEST(Repaint, WhatShowsIsDrawnAgainWholeAfterTheScreenIsLost) {
    std::vector<std::string> message;
    for (int i = 0; i < 30; ++i) message.push_back("message line " + std::to_string(i));
    const RepaintCase cases[] = {
        {"editing", "\x18\x18\x04", "\x04", "Insert : On", "message line 0"},
        {"a field",
         "\x11"
         "Fabc",
         "d", "String to search for : abcd", "message line 0"},
        {"a question",
         "\x0b"
         "A",
         "x", "Are you sure you want to abort this Message? [y/N]", "message line 0"},
        {"a notice", "\x0bQ", "", "Press CTRL-K ? for Help. Press a key ...", "message line 0"},
        {"the quote window", "\x0bQ ", "\x18", "Insert : On", "quote 0"},
    };
    for (const RepaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        Harness r(Start::call().mode(Mode::local).msgtmp(numbered_quotes(40)).message(message));
        size_t mark = std::string::npos;
        int waits = 0;
        r.waiter.before_wait = [&] {
            if (++waits == 1) {
                mark = r.output().size();
                r.console.lost = true;
                r.console.type(c.after);
            }
        };
        if (r.press(c.keys) == KEEP_EDITING) {
            // At the main loop's own key wait.
            try {
                handle_key(r.session);
                handle_key(r.session);
            } catch (const ScriptEnded&) {
            }
        }
        ASSERT_NE(mark, std::string::npos);
        Screen whole;
        whole.feed(r.output());
        Screen redrawn;
        redrawn.feed(r.output().substr(mark));
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(redrawn.row(row), whole.row(row)) << "row " << row;
            EXPECT_EQ(redrawn.cell(1, row).foreground, whole.cell(1, row).foreground) << row;
        }
        EXPECT_EQ(redrawn.cursor_row(), whole.cursor_row());
        EXPECT_EQ(redrawn.cursor_column(), whole.cursor_column());
        EXPECT_EQ(whole.row(1), c.row1);
        EXPECT_EQ(whole.row(2), c.row2);
    }
}

}  // namespace
}  // namespace vorlan::test

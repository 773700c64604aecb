// Adding and removing message lines, with each operation's own texts for
// its refusals.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor.hpp"
#include "harness.hpp"
#include "streams.hpp"

namespace vorlan::test {
namespace {

TEST(LineStore, AppendTakesUpTo78Characters) {
    Harness f(Start::prepared());
    EXPECT_EQ(append_line(f.ws, std::string(78, 'a').c_str()), 1);
    EXPECT_EQ(f.take(), "");
    EXPECT_EQ(f.ws.line_count(), 2);
    EXPECT_EQ(f.ws.line(1).length, 78);
    EXPECT_EQ(f.ws.line(1).soft_break, 0);

    // An error waits for a key, so one must be typed before the call that fails.
    f.line.type("k");
    EXPECT_EQ(append_line(f.ws, std::string(79, 'b').c_str()), 0);
    EXPECT_EQ(f.take(), error_bytes("Internal Error : Line to long."));
    EXPECT_EQ(f.ws.line_count(), 2);
    EXPECT_TRUE(f.line.input.empty());  // the error waited for one key
}

TEST(LineStore, InsertReportsA79CharacterLineAndInsertsItAllTheSame) {
    Harness f(Start::prepared().message({"first", "second"}));
    // Set on the line above, to show that the inserted line doesn't take it over.
    f.ws.line(0).soft_break = 1;
    f.line.type("k");
    EXPECT_EQ(insert_line(f.ws, std::string(79, 'c').c_str(), 0), 1);
    EXPECT_EQ(f.take(), error_bytes("Internal Error : Line too long"));
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"first", std::string(79, 'c'), "second"}));
    EXPECT_EQ(f.ws.line(1).length, 79);
    EXPECT_EQ(f.ws.line(1).soft_break, 0);  // whatever the line above has
    EXPECT_EQ(f.ws.line(0).soft_break, 1);
}

TEST(LineStore, InsertBelowTheLastLineOrAtTheCountAppends) {
    Harness f(Start::prepared().message({"a", "b"}));
    // Index 1 is the last of two lines. That makes three, so index 3 in the next call equals the
    // count; both end up appending.
    EXPECT_EQ(insert_line(f.ws, "c", 1), 1);
    EXPECT_EQ(insert_line(f.ws, "d", 3), 1);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(f.take(), "");

    // At the count a 79-character text is reported by both, and refused.
    f.line.type("12");
    // Two errors are shown one after the other, and each uses up one of the two keys typed.
    EXPECT_EQ(insert_line(f.ws, std::string(79, 'e').c_str(), 4), 0);
    EXPECT_EQ(f.take(), error_bytes("Internal Error : Line too long") +
                            error_bytes("Internal Error : Line to long."));
    EXPECT_EQ(f.ws.line_count(), 4);
}

TEST(LineStore, FullMessageRefusesWithEachOperationsText) {
    Harness f(Start::prepared().message(numbered_lines(MAX_LINES)));
    // One key for each of the three refusals below.
    f.line.type("123");
    EXPECT_EQ(append_line(f.ws, "x"), 0);
    EXPECT_EQ(f.take(), error_bytes("Message too large you must save or abort"));
    EXPECT_EQ(insert_line(f.ws, "x", 0), 0);
    EXPECT_EQ(f.take(), error_bytes("Message too large.  You must save or abort."));
    EXPECT_EQ(insert_line(f.ws, "x", MAX_LINES), 0);  // hands over to append_line
    EXPECT_EQ(f.take(), error_bytes("Message too large you must save or abort"));
    EXPECT_EQ(f.ws.line_count(), MAX_LINES);
    // The last line is still the original one, so none of the refused calls pushed a line out.
    EXPECT_EQ(f.text(MAX_LINES - 1), "line 373");
}

TEST(LineStore, OutOfMemoryWaitsForTwoKeys) {
    {
        Harness f(Start::prepared().message({"a"}));
        // Enough for one more line record: "b" uses it up and "c" finds none.
        f.ws.table.allocations_left = 1;
        EXPECT_EQ(append_line(f.ws, "b"), 1);
        // The error takes "1" and "2". The third key shows that the wait ends there.
        f.line.type("12z");
        EXPECT_EQ(append_line(f.ws, "c"), 0);
        EXPECT_EQ(f.take(), error_bytes("Out of Memory.  Press any key."));
        EXPECT_EQ(f.line.input.size(), 1u);  // "z" is left for the editor
        EXPECT_EQ(f.texts(), (std::vector<std::string>{"a", "b"}));
    }
    {
        Harness f(Start::prepared().message({"a", "b"}));
        f.ws.table.allocations_left = 0;
        f.line.type("12z");
        EXPECT_EQ(insert_line(f.ws, "c", 0), 0);
        EXPECT_EQ(f.take(), error_bytes("Out Of File Storage Memory.  Press any key."));
        EXPECT_EQ(f.line.input.size(), 1u);
        EXPECT_EQ(f.texts(), (std::vector<std::string>{"a", "b"}));
    }
    // The first key is Enter, which has to split the line and so needs a record that isn't there;
    // what follows answers the error.
    for (const char* keys : {"\r1", "\r12"}) {
        SCOPED_TRACE("Enter at the end of the last line, then two keys or one");
        Harness f(Start::prepared().message({"a"}).at({.line = 0, .column = 1}));
        f.ws.table.allocations_left = 0;
        const bool both = std::string(keys).size() == 3;
        // 4 is KEEP_EDITING: both waits were answered. With one key the second wait finds the
        // script at its end, which gives -1.
        EXPECT_EQ(f.press(keys), both ? 4 : -1);
        if (both) {
            EXPECT_EQ(f.ws.line_count(), 1);
            // The cursor goes to column 0 even though no line was added.
            EXPECT_EQ(f.ws.editor.current_column, 0);
        }
    }
}

TEST(LineStore, RemoveLine) {
    Harness f(Start::prepared().message({"zero", "one", "two"}));
    remove_line(f.ws, 1);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"zero", "two"}));
    remove_line(f.ws, 0);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"two"}));
    EXPECT_EQ(f.take(), "");
}

}  // namespace
}  // namespace vorlan::test

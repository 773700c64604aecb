// A table case for the editor: a message and a cursor, the keys the caller
// sends, and what must follow: the lines, the cursor and window, and, where
// the bytes matter, the exact stream the keys produce.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "screen.hpp"
#include "streams.hpp"

namespace vorlan::test {

struct EditCase {
    const char* name;
    std::vector<std::string> before;
    Position at;
    std::string keys;
    std::vector<std::string> after = {};  // empty: the message is unchanged
    int16_t line;                         // the cursor and window afterwards
    int16_t column;
    int16_t top;
    std::optional<std::string> stream = std::nullopt;  // the exact output, when given
    std::vector<uint16_t> soft_breaks = {};            // per line, when given
};

inline std::string shown_text(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The rendered screen shows what the records say: the indicator on row 1,
// the window's lines, the cursor at the editing position, colour 36.
inline ::testing::AssertionResult screen_matches(const Screen& screen, const Harness& f) {
    const EditorState& e = f.ws.editor;
    const std::string indicator = e.insert_mode ? "Insert : On" : "Insert : Off";
    if (screen.row(1) != indicator)
        return ::testing::AssertionFailure() << "row 1: " << screen.row(1);
    for (int r = 0; r <= f.ws.window_span(); ++r) {
        const int index = e.window_top + r;
        const std::string expected =
            index < f.ws.line_count() ? shown_text(f.text(static_cast<int16_t>(index))) : "";
        if (screen.row(r + 2) != expected) {
            return ::testing::AssertionFailure()
                   << "row " << r + 2 << " shows \"" << screen.row(r + 2) << "\", line " << index
                   << " is \"" << expected << "\"\n"
                   << screen.dump();
        }
    }
    if (screen.cursor_row() != e.current_line - e.window_top + 2 ||
        screen.cursor_column() != e.current_column + 1) {
        return ::testing::AssertionFailure()
               << "cursor at column " << screen.cursor_column() << ", row " << screen.cursor_row()
               << "; editing position column " << e.current_column + 1 << ", row "
               << e.current_line - e.window_top + 2;
    }
    if (f.term.state.foreground != 6) return ::testing::AssertionFailure() << "colour is not 36";
    return ::testing::AssertionSuccess();
}

inline void run_case(const EditCase& c) {
    SCOPED_TRACE(c.name);
    Harness f(Start::prepared().message(c.before).at(c.at));
    EXPECT_EQ(f.press(c.keys), 4);
    EXPECT_EQ(f.texts(), c.after.empty() ? c.before : c.after);
    EXPECT_EQ(f.ws.editor.current_line, c.line);
    EXPECT_EQ(f.ws.editor.current_column, c.column);
    EXPECT_EQ(f.ws.editor.window_top, c.top);
    const char* broken = check_message_rules(f.ws);
    EXPECT_EQ(broken, nullptr) << broken;
    if (c.stream) {
        EXPECT_EQ(f.take(), *c.stream);
    }
    // A fault that leaves fewer lines than the case expects fails here with
    // the line it lacks; the message has no record past its last line.
    const auto count = static_cast<size_t>(f.ws.line_count());
    for (size_t i = 0; i < c.soft_breaks.size(); ++i) {
        if (i >= count) {
            ADD_FAILURE() << c.name << ": line " << i << " is past the message's end (it has "
                          << count << (count == 1 ? " line)" : " lines)");
            break;
        }
        EXPECT_EQ(f.ws.line(static_cast<int16_t>(i)).soft_break, c.soft_breaks[i]) << "line " << i;
    }
}

// A line of n characters: letters, with blanks at the given columns.
inline std::string with_blanks(int n, std::initializer_list<int> blanks, char letter = 'a') {
    std::string s(static_cast<size_t>(n), letter);
    for (int b : blanks) s[static_cast<size_t>(b)] = ' ';
    return s;
}

// The message with one line replaced, lines inserted or one removed.
inline std::vector<std::string> with_line(std::vector<std::string> lines, size_t index,
                                          std::string text) {
    lines[index] = std::move(text);
    return lines;
}

inline std::vector<std::string> inserted(std::vector<std::string> lines, size_t index,
                                         std::initializer_list<std::string> texts) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), texts);
    return lines;
}

inline std::vector<std::string> without(std::vector<std::string> lines, size_t index) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    return lines;
}

}  // namespace vorlan::test

// VORLAN_QUOTE_AUTHOR: quoted lines behind the answered author's initials,
// paragraphs wrapped again to fit, lines with a prefix of their own left as
// they are, and the soft ends an editor like this one leaves inside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"
#include "quotes/quote_prefix.hpp"

namespace vorlan::test {
namespace {

TEST(QuotePrefix, InitialsOfTheFirstAndLastWords) {
    const std::pair<std::string, std::string> cases[] = {
        {"John Smith", " JS> "},
        {"john q. public", " JP> "},
        {"J.R.R. Tolkien", " JT> "},
        {"Madonna", " M> "},
        {"  \x81"
         "ber \x94lmann  ",
         " \x9a\x99> "},           // upper case of code page 437
        {"\x85ngel", " \x85> "},   // no upper case in it: kept
        {"(sysop) Bob", " SB> "},  // a word's first letter
        {"123 456", " > "},
        {"", ""},
    };
    for (const auto& [name, prefix] : cases) EXPECT_EQ(quote_prefix(name), prefix) << name;
}

TEST(QuotePrefix, LinesThatCarryOneAlready) {
    for (const char* line :
         {" > quoted", " JS> quoted", "JS>quoted", ">", "  ABC> x", " \x9a\x99> x"})
        EXPECT_TRUE(has_quote_prefix(line)) << line;
    for (const char* line : {"plain text", "a -> b", "x = y > z", "   ABC> x", " ABCD> x", ""})
        EXPECT_FALSE(has_quote_prefix(line)) << line;
}

// The quote window with every line marked, then Ctrl-Q.
std::vector<std::string> quoted(const std::string& msgtmp, int lines, seam::Settings settings) {
    std::string keys = "\x0bQx";
    for (int i = 0; i < lines; ++i) keys += "\r\x18";
    Harness h(Start::call().with(settings).msgtmp(msgtmp));
    EXPECT_EQ(h.press(keys + "\x11"), KEEP_EDITING);
    std::vector<std::string> texts = h.texts();
    const char* broken = check_message_rules(h.ws);
    EXPECT_EQ(broken, nullptr) << broken;
    // With the extended keys one Ctrl-U takes the whole insertion back.
    if (settings.keys == seam::Settings::Keys::extended) {
        h.press("\x15");
        EXPECT_EQ(h.texts(), std::vector<std::string>{""});
    }
    return texts;
}

TEST(QuotePrefix, InsertedLinesWrappedBehindThePrefix) {
    const std::string long_line =
        "This hard line is seventy-seven characters long, so the prefix takes it over!";
    ASSERT_EQ(long_line.size(), 77u);
    // A line of 77 comes in as the line and an empty piece for its end (which
    // the prefix joins again); one of 100 characters as two pieces, 77 and 23.
    const std::string piece =
        std::string(60, 'p') + " and on past the size of a piece of the buffer";
    const std::string msgtmp = "A short line\r\n" + long_line + "\r\n" +
                               " > already quoted by the host\r\n" +
                               "written with soft \x8d"
                               "ends inside \x8d"
                               "it\r\n" +
                               piece + "\r\n" + "\r\n";
    seam::Settings settings;
    settings.quote_author = "John Smith";
    const std::vector<std::string> expected = {
        "",
        " JS> A short line",
        " JS> This hard line is seventy-seven characters long, so the prefix takes it",
        " JS> over!",
        " > already quoted by the host",
        " JS> written with soft ends inside it",
        " JS> " + std::string(60, 'p') + " and on past",
        " JS> the size of a piece of the buffer",
        " JS>",
    };
    EXPECT_EQ(quoted(msgtmp, 8, settings), expected);
    settings.keys = seam::Settings::Keys::extended;
    EXPECT_EQ(quoted(msgtmp, 8, settings), expected);
    for (const std::string& line : expected) EXPECT_LE(line.size(), 78u) << line;

    // Without an author the lines go in as the host wrote them.
    EXPECT_EQ(quoted(msgtmp, 8, seam::Settings{}),
              (std::vector<std::string>{"", "A short line", long_line, "",
                                        " > already quoted by the host",
                                        "written with soft \x8d"
                                        "ends inside \x8d"
                                        "it",
                                        piece.substr(0, 77), piece.substr(77), ""}));
}

}  // namespace
}  // namespace vorlan::test

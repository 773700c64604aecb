// Start-up: the byte stream from the command line to the first key wait.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

TEST(Startup, RemoteStreamIsExact) {
    Harness h;
    h.line.type("x");  // the key at "Press any key"
    EXPECT_EQ(h.run(), -1);
    std::string expected = "\r";  // port_init's carriage return
    expected += "\n\rVORLAN v2.00 -- full-screen message editor for BBS callers\n\r";
    expected += "Not a Reply -- No Quotes in Quote buffer.\n\r";  // no MSGTMP
    expected += "Press CTRL-K ? for Help, Press any key ...\n\r";
    expected += "\f\x1b[2J";
    for (int row = 1; row <= 25; ++row) expected += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
    expected += "\x1b[2;1H";
    expected += "\x1b[37m\x1b[1;1H\x1b[KInsert : On \x1b[36m\x1b[2;1H";
    EXPECT_EQ(h.line.output, expected);
    EXPECT_EQ(h.line.opened_port, 1u);
    EXPECT_EQ(h.line.rate, 2400u);
}

TEST(Startup, TypingShowsOnScreen) {
    Harness h;
    h.line.type("x");
    h.line.type("Hello world");
    EXPECT_EQ(h.run(), -1);
    Screen screen;
    screen.feed(h.line.output);
    EXPECT_EQ(screen.row(1), "Insert : On");
    EXPECT_EQ(screen.row(2), "Hello world");
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 12);
}

}  // namespace
}  // namespace vorlan::test

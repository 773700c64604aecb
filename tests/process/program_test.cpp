// The two command lines no BBS passes: --version and --help print to
// standard output and end with 0; the version is the project's own.
#include <gtest/gtest.h>

#include <string>

#include "child.hpp"

namespace vorlan::test {
namespace {

TEST(Program, VersionAndHelp) {
    {
        ChildSpec setup;
        setup.args = {"--version"};
        Child child(setup);
        EXPECT_EQ(child.wait_exit(), 0);
        EXPECT_EQ(child.output(), std::string("vorlan ") + VORLAN_PROJECT_VERSION + "\r\n");
    }
    {
        ChildSpec setup;
        setup.args = {"--help"};
        Child child(setup);
        EXPECT_EQ(child.wait_exit(), 0);
        EXPECT_EQ(
            child.output().rfind("usage: vorlan [-OPTIONWORD] PORT RATE MINUTES IDLE_SECONDS", 0),
            0u)
            << child.output();
    }
}

// The rows the start-up erases, one by one, are the rows drawn for: the
// last of them.
int rows_erased(const std::string& output) {
    int rows = 0;
    while (output.find("\x1b[" + std::to_string(rows + 1) + ";1H\x1b[K") != std::string::npos)
        ++rows;
    return rows;
}

// The two heights a sysop or a host may set, on a remote call whose line is
// a pseudo-terminal: VORLAN_ROWS wins over the line's own size,
// VORLAN_HOST_ROWS only stands in where the line tells none. A value
// outside 16 to 200 is left out, with a line on standard error, and the
// height is then found as if it were not set.
TEST(Program, ScreenHeightSettings) {
    const std::string REFUSED = " is not a whole number from 16 to 200; it is left out\n";
    const struct {
        const char* name;
        const char* value;
        int pty_rows;  // the line's window size; 0 none
        int drawn;
        bool refused;
    } cases[] = {
        {"VORLAN_ROWS", "0", 30, 30, true},       {"VORLAN_ROWS", "-1", 30, 30, true},
        {"VORLAN_ROWS", "15", 30, 30, true},      {"VORLAN_ROWS", "16", 30, 16, false},
        {"VORLAN_ROWS", "200", 30, 200, false},   {"VORLAN_ROWS", "201", 30, 30, true},
        {"VORLAN_ROWS", "999999", 30, 30, true},  {"VORLAN_ROWS", "abc", 30, 30, true},
        {"VORLAN_ROWS", "24", 30, 24, false},     {"VORLAN_HOST_ROWS", "24", 30, 30, false},
        {"VORLAN_HOST_ROWS", "50", 0, 50, false}, {"VORLAN_HOST_ROWS", "999999", 0, 25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value + " on " + std::to_string(c.pty_rows));
        ChildSpec setup;
        setup.args = {"1", "2400", "10", "300"};
        setup.env = {{c.name, c.value}};
        setup.rows = c.pty_rows;
        Child child(setup);
        ASSERT_TRUE(child.wait_for("Press any key ..."));
        child.type("x");
        ASSERT_TRUE(child.wait_for("Insert : On"));
        child.type(
            "\x0b"
            "ay");
        EXPECT_EQ(child.wait_exit(), 1);
        EXPECT_EQ(rows_erased(child.output()), c.drawn);
        EXPECT_EQ(child.errors(), c.refused ? "vorlan: " + std::string(c.name) + REFUSED : "");
    }
}

}  // namespace
}  // namespace vorlan::test

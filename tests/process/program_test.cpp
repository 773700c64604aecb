// The two command lines no BBS passes: --version and --help print to
// standard output and end with 0; the version is the project's own.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorlan::test

// The sysop password given on the command line is not left readable in the
// process's argument list, where every user of the machine could see it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "child.hpp"

namespace vorlan::test {
namespace {

std::string command_line_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Password, BlankedInTheArgumentListYetStillGrantsAccess) {
    ChildSpec setup;
    setup.args = {"-SP[Secret42]", "1", "0", "10", "60"};
    Child child(setup);
    ASSERT_TRUE(child.wait_for("Press any key ..."));
    const std::string shown = command_line_of(child.pid());
    EXPECT_EQ(shown.find("Secret42"), std::string::npos);
    EXPECT_NE(shown.find(std::string("-SP[********]") + '\0' + "1"), std::string::npos);
    child.type("x");
    // The copy the editor works on still holds the password: the right answer
    // (letters in any case) grants access, and import then asks for a name.
    child.type("\x0bPsecret42\r\x0bI");
    EXPECT_TRUE(child.wait_for("File to Import : "));
    child.type(
        "\r\x0b"
        "ay");
    EXPECT_EQ(child.wait_exit(), 1);
}

}  // namespace
}  // namespace vorlan::test

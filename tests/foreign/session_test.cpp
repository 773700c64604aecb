// A whole editing session of a built program, as a BBS runs it for a reply:
// the caller's line is a pseudo-terminal, the host has left the message
// being answered in msgtmp (lower case, as hosts write it). The caller
// types past the wrap column, quotes two lines and saves; the exit code is
// 0 and msgtmp holds exactly the new message. The same test runs the
// native program and, through qemu, the arm64 and armhf ones: what a
// foreign build gets wrong on the way (char signedness, 32-bit file
// offsets, the wrap and the soft line end) shows in the bytes.
//
//   vorlan_session_tests [GTEST-OPTIONS] [QEMU QEMU-OPTIONS...] PROGRAM
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child.hpp"
#include "screen.hpp"

namespace vorlan::test {
namespace {

constexpr const char* QUOTED = "Hello there,\r\nhow are you doing?\r\nSee you at the meeting.\r\n";
// 86 characters, the last word past the wrap column, and a code page 437
// byte (an e acute) that a caller's terminal sends as it is.
constexpr const char* TYPED =
    "Fine, thanks: the caf\x82 on the corner still opens at eight, so we can meet "
    "there first.";

using launch::read_file;

class EditingSession : public ::testing::Test {
  public:
    explicit EditingSession(std::vector<std::string> command) : command_(std::move(command)) {}

    void TestBody() override {
        ChildSpec setup;
        setup.args = {"1", "2400", "45", "180"};
        setup.files = {{"msgtmp", QUOTED}};
        setup.command = command_;
        Child child(setup);
        const auto screen_shows = [&child](int row, const std::string& text) {
            return child.wait_until([&] {
                Screen screen;
                screen.feed(child.output());
                return screen.row(row) == text;
            });
        };
        const auto screen = [&child] {
            Screen s;
            s.feed(child.output());
            return s.dump();
        };

        ASSERT_TRUE(child.wait_for("Press any key ...")) << child.output() << child.errors();
        EXPECT_NE(child.output().find("This is a Reply -- Quotes in Quote buffer."),
                  std::string::npos);
        child.type("x");
        ASSERT_TRUE(screen_shows(1, "Insert : On")) << screen();

        child.type(TYPED);
        child.type("\r");
        ASSERT_TRUE(screen_shows(3, "there first.")) << screen();

        child.type("\x0bQ");  // the quote window, after a notice
        ASSERT_TRUE(screen_shows(1, "Press CTRL-K ? for Help. Press a key ...")) << screen();
        child.type("x");
        child.type("\x18\x18\r\x05\x05\r\x11");  // mark quote 2, then quote 0; close
        ASSERT_TRUE(screen_shows(6, "See you at the meeting.")) << screen();

        child.type(
            "\x0b"
            "D");  // save
        EXPECT_EQ(child.wait_exit(), 0) << screen() << child.errors();
        EXPECT_EQ(read_file(child.dir() + "/msgtmp"),
                  "Fine, thanks: the caf\x82 on the corner still opens at eight, so we can "
                  "meet \x8d"
                  "there first.\r\n"
                  "\r\n"
                  "Hello there,\r\n"
                  "See you at the meeting.\r\n");
        EXPECT_EQ(child.errors(), "");
    }

  private:
    std::vector<std::string> command_;
};

}  // namespace
}  // namespace vorlan::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorlan_session_tests [QEMU QEMU-OPTIONS...] PROGRAM\n");
        return 2;
    }
    std::vector<std::string> command(argv + 1, argv + argc);
    std::string name;
    for (const std::string& word : command) name += (name.empty() ? "" : " ") + word;
    ::testing::RegisterTest(
        "EditingSession", "ReplyTypedQuotedAndSaved", nullptr, name.c_str(), __FILE__, __LINE__,
        [command]() -> ::testing::Test* { return new vorlan::test::EditingSession(command); });
    return RUN_ALL_TESTS();
}

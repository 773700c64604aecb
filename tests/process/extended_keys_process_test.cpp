// VORLAN_KEYS and VORLAN_QUOTE_AUTHOR as the built program reads them from
// its environment: extended keys on, a value it does not know said on
// standard error and left out, and the quote prefix.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "child.hpp"

namespace vorlan::test {
namespace {

constexpr const char* PROMPT = "Press any key ...";
constexpr const char* STATUS = "Insert : On";

std::string saved(const Child& child) {
    std::ifstream in(child.dir() + "/MSGTMP", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Local mode: "one two", Ctrl-U, "three", Ctrl-K D.
std::string session(const std::vector<std::pair<std::string, std::string>>& env,
                    std::string* errors = nullptr, const std::string& msgtmp = "") {
    ChildSpec setup;
    setup.args = {"1", "0", "10", "300"};
    setup.env = env;
    if (!msgtmp.empty()) setup.files = {{"MSGTMP", msgtmp}};
    Child child(setup);
    EXPECT_TRUE(child.wait_for(PROMPT)) << child.output();
    child.type("x");
    EXPECT_TRUE(child.wait_for(STATUS)) << child.output();
    // With a quote: every line marked and inserted first.
    if (!msgtmp.empty()) child.type("\x0bqx\r\x18\r\x11");
    child.type(
        "one two\x15three\x0b"
        "d");
    EXPECT_EQ(child.wait_exit(), 0) << child.output();
    if (errors != nullptr) *errors = child.errors();
    return saved(child);
}

TEST(ExtendedKeysProcess, TheSettingTurnsThemOnAndAnUnknownValueIsLeftOut) {
    std::string errors;
    EXPECT_EQ(session({{"VORLAN_KEYS", "extended"}}, &errors), "three\r\n");
    EXPECT_EQ(errors, "");
    // Without the setting Ctrl-U rings the bell and changes nothing.
    EXPECT_EQ(session({}, &errors), "one twothree\r\n");
    EXPECT_EQ(session({{"VORLAN_KEYS", "all"}}, &errors), "one twothree\r\n");
    EXPECT_EQ(errors, "vorlan: VORLAN_KEYS is not \"extended\"; it is left out\n");
}

TEST(ExtendedKeysProcess, QuotesBehindTheAuthorsInitials) {
    const std::string msgtmp = "First line\r\nSecond line\r\n";
    EXPECT_EQ(session({{"VORLAN_QUOTE_AUTHOR", "Ann Other"}}, nullptr, msgtmp),
              "one twothree\r\n AO> First line\r\n AO> Second line\r\n");
    // A name in UTF-8 gives its initials in code page 437.
    EXPECT_EQ(session({{"VORLAN_QUOTE_AUTHOR", "\xc3\x89mile Zola"}}, nullptr, msgtmp),
              "one twothree\r\n \x90Z> First line\r\n \x90Z> Second line\r\n");
}

}  // namespace
}  // namespace vorlan::test

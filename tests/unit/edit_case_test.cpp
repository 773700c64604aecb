// The table fixture's own failures. A case whose keys leave fewer lines than
// it expects (what a wrap fault looks like to a table) fails, naming the
// case and the missing line, and the table goes on: it never reads past the
// message's last line, which ended whole tables in a crash.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_case.hpp"

namespace vorlan::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

// The messages of the failures a case reports, caught instead of reported.
std::vector<std::string> failures_of(const EditCase& c) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter catching(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        run_case(c);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

TEST(EditCaseFixture, TooFewLinesFailNamingTheCaseAndTheLine) {
    // "z" typed on a short line does not wrap; this case expects the wrap.
    const EditCase expects_a_wrap{.name = "a wrap that did not happen",
                                  .before = {"short"},
                                  .at = {.line = 0, .column = 5},
                                  .keys = "z",
                                  .after = {"short", "z"},
                                  .line = 1,
                                  .column = 1,
                                  .top = 0,
                                  .soft_breaks = {1, 0, 0}};
    EXPECT_THAT(failures_of(expects_a_wrap),
                Contains(AllOf(HasSubstr("a wrap that did not happen"),
                               HasSubstr("line 1 is past the message's end (it has 1 line)"))));

    // The same case, right about what typing does, passes: the check is of
    // the lines that are missing, not of every expectation.
    const EditCase typed{.name = "typing at a short line's end",
                         .before = {"short"},
                         .at = {.line = 0, .column = 5},
                         .keys = "z",
                         .after = {"shortz"},
                         .line = 0,
                         .column = 6,
                         .top = 0,
                         .soft_breaks = {0}};
    EXPECT_THAT(failures_of(typed), ::testing::IsEmpty());
}

}  // namespace
}  // namespace vorlan::test

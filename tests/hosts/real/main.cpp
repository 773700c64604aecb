// The real-host tests' entry: under ctest (VORLAN_REAL_HOST names the
// host), a test whose host could not be built because its sources are
// missing reports skipped with ctest's code 77, saying what is missing; one
// whose host was never built fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "real_host.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* host = std::getenv("VORLAN_REAL_HOST")) {
        const vorlan::real::HostState state = vorlan::real::host_state(host);
        if (!state.built) {
            std::printf("%s", state.why.c_str());
            return state.skipped ? 77 : 1;
        }
    }
    return RUN_ALL_TESTS();
}

// The real-host tests' entry: a test whose host could not be built because
// its sources are missing reports skipped (ctest's code 77), with what is
// missing; one whose host was never built fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "real_host.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* host = std::getenv("VORLAN_REAL_HOST")) {
        const std::string skipped =
            vorlan::real::read_file(std::string(VORLAN_REAL_HOSTS) + "/" + host + ".skipped");
        if (!skipped.empty()) {
            std::printf("%s", skipped.c_str());
            return 77;
        }
        if (vorlan::real::read_file(vorlan::real::host_build(host) + "/built.stamp").empty()) {
            std::printf("FAILED: %s is not built: ctest -R hosts.build.%s builds it\n", host, host);
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}

// The terminal tests' entry: under ctest (VORLAN_TERMINAL names the
// program), SyncTERM's tests report skipped with ctest's code 77 when its
// source tarball is missing, saying which file; when it was never built,
// they fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "launch.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* program = std::getenv("VORLAN_TERMINAL");
    if (program != nullptr && std::string(program) == "syncterm") {
        const std::string builds = VORLAN_TERMINAL_BUILDS;
        const std::string why = vorlan::launch::read_file(builds + "/syncterm.skipped");
        if (why != "<none>" && !why.empty()) {
            std::printf("%s", why.c_str());
            return 77;
        }
        if (vorlan::launch::read_file(builds + "/syncterm/built.stamp") == "<none>") {
            std::printf(
                "FAILED: SyncTERM is not built: ctest -R terminals.build.syncterm builds it\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}

// Random argument vectors through the command line and start-up: the input
// is split at zero bytes into arguments.
#include <cstring>
#include <string>
#include <vector>

#include "harness.hpp"

using vorlan::test::Harness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;  // after the program name
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(current);
    if (args.size() > 15) args.resize(15);
    Harness h(vorlan::test::Start().keys("x"));
    h.console.type("x");
    h.start(args);
    const vorlan::SysopAccess& sysop = h.session.sysop;
    if (std::strlen(sysop.sysop_password) > 20) __builtin_trap();
    return 0;
}

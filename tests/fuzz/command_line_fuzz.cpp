// Random argument vectors through the command line and start-up: the input
// is split at zero bytes into arguments.
#include <cstring>
#include <string>
#include <vector>

#include "harness.hpp"

using vorlan::test::Harness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"vorlan"};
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
    if (args.size() > 16) args.resize(16);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    Harness h;
    h.line.type("x");
    h.console.type("x");
    try {
        vorlan::start_up(h.session, static_cast<int>(argv.size()), argv.data());
    } catch (const vorlan::test::ProcessEnded&) {
    } catch (const vorlan::test::ScriptEnded&) {
    }
    const vorlan::SysopAccess& sysop = h.session.sysop;
    if (std::strlen(sysop.sysop_password) > 20) __builtin_trap();
    return 0;
}

// Process entry: the Linux services, one Session, and the program.
#include <cstdio>
#include <cstring>

#include "control/session.hpp"
#include "platform/linux_system.hpp"

namespace {

constexpr const char* USAGE =
    "usage: vorlan [-OPTIONWORD] PORT RATE MINUTES IDLE_SECONDS\n"
    "\n"
    "  OPTIONWORD    P[password] sysop password, S mirror the caller's screen locally\n"
    "  PORT          serial port number, from 1 (its line is named by VORLAN_PORT<n>)\n"
    "  RATE          connection rate in bit/s; 0 runs locally in this terminal\n"
    "  MINUTES       minutes left for the call\n"
    "  IDLE_SECONDS  how long one wait for a key may last\n"
    "\n"
    "Exit codes: 0 message saved to MSGTMP, 1 abandoned or no line,\n"
    "2 time or inactivity allowance used up, carrier lost, or sysop abort.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vorlan %s\n", vorlan::PROGRAM_VERSION);
        return 0;
    }
    auto system = vorlan::platform::LinuxSystem::create();
    vorlan::Session session(system->backends());
    vorlan::run_program(session, argc, argv);
}

// Process entry: the Linux services, one Session, and the program.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/session.hpp"
#include "linux/system.hpp"
#include "message/msgtmp.hpp"
#include "version.hpp"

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
    "2 time or inactivity allowance used up, carrier lost, or sysop abort.\n"
    "\n"
    "Screen height (rows 16 to 200; another value is left out, with a line on\n"
    "standard error): VORLAN_ROWS, the sysop's, first; then what the line or the\n"
    "terminal tells; then VORLAN_HOST_ROWS, the host's; else 25.\n"
    "The other settings are in vorlan(1).\n";

// The sysop password of option P would stay readable by every user of the
// machine in the process's argument list (ps, /proc/<pid>/cmdline); the
// program works on a copy and blanks it in the original.
void hide_password(char* option_word) {
    if (option_word == nullptr || option_word[0] != '-') return;
    for (char* p = option_word + 1; *p != '\0'; ++p) {
        if ((*p != 'P' && *p != 'p') || p[1] != '[') continue;
        for (p += 2; *p != '\0' && *p != ']'; ++p) *p = '*';
        if (*p == '\0') break;
    }
}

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
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<const char*> args;
    for (const std::string& a : copies) args.push_back(a.c_str());
    if (argc > 1) hide_password(argv[1]);

    auto system = vorlan::os::LinuxSystem::create(vorlan::MESSAGE_FILE);
    vorlan::Session session(system->backends());
    vorlan::run_program(session, argc, args.data());
}

// A whole program run on fakes: a fresh Session for every test, started with
// a command line, fed with scripted bytes or keys, ended by an exit code or
// by the end of the script.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "control/session.hpp"
#include "fakes.hpp"

namespace vorlan::test {

class Harness {
  public:
    Harness()
        : waiter(clock, line, console),
          backends{line, console, clock, waiter, files, exit, diagnostics},
          session(backends) {}

    // Runs the program with these arguments (the program name is added).
    // Returns the exit code, or -1 when the script ran out of input first.
    int run(std::initializer_list<const char*> args) {
        std::vector<const char*> argv{"vorlan"};
        argv.insert(argv.end(), args.begin(), args.end());
        try {
            run_program(session, static_cast<int>(argv.size()), argv.data());
        } catch (const ProcessEnded& ended) {
            return ended.code;
        } catch (const ScriptEnded&) {
            return -1;
        }
    }

    // The standard remote session: port 1 at 2400 bit/s, 45 minutes, 180 s.
    int run_remote() { return run({"1", "2400", "45", "180"}); }

    // Output since the last call of take_output().
    std::string take_output() {
        std::string out = line.output.substr(taken_);
        taken_ = line.output.size();
        return out;
    }

    FakeClock clock;
    FakeLine line;
    FakeConsole console;
    FakeWaiter waiter;
    FakeFiles files;
    FakeExit exit;
    FakeDiagnostics diagnostics;
    seam::Backends backends;
    Session session;

  private:
    size_t taken_ = 0;
};

}  // namespace vorlan::test

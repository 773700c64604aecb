// A Session on fakes for the benchmarks: started as a remote call, then fed
// one key at a time without the test harness's script ending.
#pragma once

#include <string>

#include "harness.hpp"

namespace vorlan::bench {

class BenchSession : public test::Harness {
  public:
    // quotes: the MSGTMP of a reply, or empty for a new message.
    explicit BenchSession(const std::string& msgtmp = {}) {
        if (!msgtmp.empty()) files.files["MSGTMP"] = msgtmp;
        line.type("x");
        const char* argv[] = {"vorlan", "-P[]", "1", "38400", "60", "300"};
        start_up(session, 6, argv);
    }

    // One key through the main loop; the output is dropped.
    void key(const std::string& bytes) {
        line.type(bytes);
        while (!line.input.empty()) handle_key(session);
        bytes_sent += line.output.size();
        line.output.clear();
    }

    size_t bytes_sent = 0;
};

}  // namespace vorlan::bench

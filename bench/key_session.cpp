// A fixed session of 10,000 keys on fakes, for callgrind: the instructions
// of the whole run less those of a run with no keys, divided by the keys.
// Usage: key_session [keys [extended]]   (0 runs the start-up alone;
// extended: with VORLAN_KEYS=extended, the undo history kept at every key)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_keys.hpp"

int main(int argc, char** argv) {
    const long keys = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    const bool extended = argc > 2 && std::string(argv[2]) == "extended";
    vorlan::test::Harness s(vorlan::bench::bench_call({}, extended));
    size_t bytes_sent = 0;
    static const char paragraph[] =
        "The next meeting will cover how to set up a small weather station, "
        "so bring a notebook and any questions you have been saving up. ";
    long typed = 0;
    size_t i = 0;
    while (typed < keys) {
        const char c = paragraph[i++ % (sizeof paragraph - 1)];
        bytes_sent += vorlan::bench::key(s, std::string(1, c));
        ++typed;
        if (typed % 400 == 0 && typed < keys) {
            bytes_sent += vorlan::bench::key(s, "\r");  // a hard line end now and then
            ++typed;
        }
        if (s.session.ws.line_count() > 360) {
            while (s.session.ws.line_count() > 1 && typed < keys) {
                bytes_sent += vorlan::bench::key(s, "\x19");
                ++typed;
            }
        }
    }
    std::printf("%ld keys, %zu bytes sent\n", typed, bytes_sent);
    return 0;
}

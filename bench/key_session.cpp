// A fixed session of 10,000 keys on fakes, for callgrind: the instructions
// of the whole run less those of a run with no keys, divided by the keys.
// Usage: key_session [keys]   (0 runs the start-up alone)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_session.hpp"

int main(int argc, char** argv) {
    const long keys = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    vorlan::bench::BenchSession s;
    static const char paragraph[] =
        "The next meeting will cover how to set up a small weather station, "
        "so bring a notebook and any questions you have been saving up. ";
    long typed = 0;
    size_t i = 0;
    while (typed < keys) {
        const char c = paragraph[i++ % (sizeof paragraph - 1)];
        s.key(std::string(1, c));
        ++typed;
        if (typed % 400 == 0 && typed < keys) {
            s.key("\r");  // a hard line end now and then
            ++typed;
        }
        if (s.session.ws.line_count() > 360) {
            while (s.session.ws.line_count() > 1 && typed < keys) {
                s.key("\x19");
                ++typed;
            }
        }
    }
    std::printf("%ld keys, %zu bytes sent\n", typed, s.bytes_sent);
    return 0;
}

// An input line stage fed as the line feeds it, for the fuzzers of stages
// that answer nothing: the bytes in the reads they were cut into, and what
// the stage still held let go at the end, as after the key delay.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::fuzz {

// The keys the stage, made from `made`, gives; the fuzzer aborts when the
// stage answered the caller or still holds input after letting go.
template <class Stage, class... Made>
std::string receive_in_reads(std::string_view wire, const std::vector<size_t>& cuts,
                             const Made&... made) {
    Stage stage(made...);
    std::string keys, answer;
    size_t from = 0;
    for (const size_t cut : cuts) {
        stage.receive(wire.substr(from, cut - from), keys, answer);
        from = cut;
    }
    stage.receive(wire.substr(from), keys, answer);
    if (stage.holding()) stage.release(keys);
    const char* fault = stage.holding()   ? "still holding after release"
                        : !answer.empty() ? "the stage answered the caller"
                                          : nullptr;
    if (fault != nullptr) {
        std::fprintf(stderr, "%s\n", fault);
        std::abort();
    }
    return keys;
}

// A cut between every two bytes of `size`.
inline std::vector<size_t> every_byte(size_t size) {
    std::vector<size_t> cuts;
    for (size_t i = 1; i < size; ++i) cuts.push_back(i);
    return cuts;
}

}  // namespace vorlan::fuzz

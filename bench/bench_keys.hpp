// The call the key benchmarks run on the one harness: a remote caller at
// 38400 bit/s with sysop access, keys handed to the main loop one call at a
// time, their output counted and dropped so that a long run holds none.
#pragma once

#include <cstdlib>
#include <string>

#include "harness.hpp"

namespace vorlan::bench {

// msgtmp: the MSGTMP of a reply, or empty for a new message.
// extended: VORLAN_KEYS=extended, so that the undo history is kept.
inline test::Start bench_call(const std::string& msgtmp = {}, bool extended = false) {
    test::Start start = test::Start::command_line({"-P[]", "1", "38400", "60", "300"});
    if (!msgtmp.empty()) start.msgtmp(msgtmp);
    seam::Settings settings;
    if (extended) settings.keys = seam::Settings::Keys::extended;
    start.with(settings);
    return start;
}

// Keys through the main loop; the bytes they made the editor send, which
// are dropped. A benchmark whose keys leave the editor waiting measures
// nothing: it stops there.
inline size_t key(test::Harness& s, const std::string& bytes) {
    if (s.press(bytes) == -1) std::abort();
    return s.drop_output();
}

}  // namespace vorlan::bench

// Milliseconds on the monotonic clock, for the short delays of key decoding
// and the bounded flush at exit. The program's own clock counts seconds of
// the same clock.
#pragma once

#include <time.h>

#include <cstdint>

namespace vorlan::os {

inline int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

inline int32_t monotonic_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int32_t>(ts.tv_sec);
}

}  // namespace vorlan::os

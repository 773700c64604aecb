// The local console's key decoder on any bytes, arriving in reads at any
// times, with and without UTF-8 keyboards. Every key word must be a 16-bit
// word other than 0; once the delay has passed nothing may stay held; and
// afterwards a lone ESC let go after the delay is the Esc key, 1Bh, alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "bytes/key_decoder.hpp"

using vorlan::bytes::KeyDecoder;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void drain(KeyDecoder& decoder) {
    while (decoder.has_key()) {
        const int word = decoder.take();
        if (word <= 0 || word > 0xFFFF) fail("key word 0 or not 16 bits");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    KeyDecoder decoder(in.ConsumeBool());
    int64_t now = 1000;
    while (in.remaining_bytes() > 0) {
        now += in.ConsumeIntegralInRange<int64_t>(0, 2 * KeyDecoder::ESC_DELAY_MS);
        decoder.tick(now);
        decoder.feed(in.ConsumeRandomLengthString(12), now);
        const int64_t at = decoder.release_at();
        if (at != KeyDecoder::NOTHING_HELD && at < now) fail("release time in the past");
        drain(decoder);
    }
    now += KeyDecoder::ESC_DELAY_MS;
    decoder.tick(now);
    drain(decoder);
    if (decoder.release_at() != KeyDecoder::NOTHING_HELD) fail("held after the delay");

    decoder.feed("\x1b", now);
    decoder.tick(now + KeyDecoder::ESC_DELAY_MS - 1);
    if (decoder.has_key()) fail("ESC let go before the delay");
    decoder.tick(now + KeyDecoder::ESC_DELAY_MS);
    if (decoder.take() != 0x1B || decoder.has_key()) fail("a lone ESC is not 1Bh alone");
    return 0;
}

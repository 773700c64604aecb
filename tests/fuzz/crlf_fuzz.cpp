// The crlf stage. The input builds what a relaying host hands on from a
// caller: text and control keys, Enter as CR, CR LF or CR NUL, cut into
// reads anywhere. The editor must get the text with every Enter as one CR.
// Any bytes at all must give the same keys at once or one by one, lose
// exactly the LF or NUL right behind each CR, and nothing else; output is
// unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytes/crlf_stage.hpp"
#include "stage_reads.hpp"

using vorlan::bytes::CrLfStage;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string receive_all(const std::string& wire, const std::vector<size_t>& cuts) {
    return vorlan::fuzz::receive_in_reads<CrLfStage>(wire, cuts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string wire, expected;
    std::vector<size_t> cuts;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                // Typed keys; a CR among them is an Enter sent as CR alone,
                // so whatever follows it must not be a LF or NUL.
                for (const char c : in.ConsumeRandomLengthString(16)) {
                    if ((c == '\n' || c == '\0') && !wire.empty() && wire.back() == '\r') continue;
                    wire += c;
                    expected += c;
                }
                break;
            case 1: {
                static const char* const ENTERS[] = {"\r", "\r\n", "\r\0"};
                const int which = in.ConsumeIntegralInRange<int>(0, 2);
                wire.append(ENTERS[which], which == 0 ? 1 : 2);
                expected += '\r';
                break;
            }
            case 2:
                cuts.push_back(wire.size());
                break;
            default:
                // A LF or NUL that does not follow a CR is a key of its own.
                if (!wire.empty() && wire.back() == '\r') break;
                wire += in.ConsumeBool() ? '\n' : '\0';
                expected += wire.back();
                break;
        }
    }
    if (receive_all(wire, cuts) != expected) fail("keys differ from what was typed");

    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string keys = receive_all(raw, {});
    if (keys != receive_all(raw, vorlan::fuzz::every_byte(raw.size())))
        fail("raw input depends on how it is cut");
    // Only the byte right behind a CR of the line goes, and only a LF or NUL:
    // a second LF is a key again.
    std::string tails_dropped;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (i > 0 && raw[i - 1] == '\r' && (raw[i] == '\n' || raw[i] == '\0')) continue;
        tails_dropped += raw[i];
    }
    if (keys != tails_dropped) fail("raw input lost or kept the wrong bytes");
    CrLfStage out;
    std::string sent;
    out.send(raw, sent);
    if (sent != raw) fail("output changed");
    return 0;
}

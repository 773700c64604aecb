// The vt stage. The input builds what a VT220, xterm or SyncTERM caller
// types: text, whole CSI and SS3 key sequences with any parameters, the
// Linux console's ESC [ [ keys, and ESC with another byte, cut into reads
// anywhere. The editor must get the text (DEL as Backspace), the editing
// keys as their control keys, the cursor keys as ESC [ A to D, an ESC that
// starts no sequence with its byte, and nothing of any other sequence. Any
// bytes at all must give the same keys at once or one by one, never a DEL.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vt_filter.hpp"
#include "stage_reads.hpp"

using vorlan::platform::VtFilter;

namespace {

constexpr char ESC = '\x1b';

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

char typed(char c) {
    return c == '\x7f' ? '\b' : c;
}

// What ESC [ body reaches the editor as.
std::string csi_keys(const std::string& parameters, char final_byte) {
    if (parameters.empty() && final_byte >= 'A' && final_byte <= 'D')
        return std::string{ESC, '[', final_byte};
    const std::string body = parameters + final_byte;
    if (body == "5~" || body == "V") return "\x12";  // PgUp: Ctrl-R
    if (body == "6~" || body == "U") return "\x03";  // PgDn: Ctrl-C
    if (body == "2~" || body == "@") return "\x16";  // Ins: Ctrl-V
    if (body == "3~") return "\x1a";                 // Del: Ctrl-Z
    return "";
}

std::string parameters(FuzzedDataProvider& in) {
    std::string p;
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 20);
    for (size_t i = 0; i < n; ++i) {
        // Digits and ";" mostly, now and then any parameter or intermediate.
        p += in.ConsumeBool() ? "0123456789;"[in.ConsumeIntegralInRange<int>(0, 10)]
                              : static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0x3F));
    }
    return p;
}

std::string receive_all(const std::string& wire, const std::vector<size_t>& cuts) {
    return vorlan::fuzz::receive_in_reads<VtFilter>(wire, cuts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string wire, expected;
    std::vector<size_t> cuts;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
                for (const char c : in.ConsumeRandomLengthString(16)) {
                    if (c == ESC) continue;
                    wire += c;
                    expected += typed(c);
                }
                break;
            case 1: {
                const std::string p = parameters(in);
                char final_byte = static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0x7E));
                if (p.empty() && final_byte == '[') final_byte = '~';  // ESC [ [ is case 3
                wire += std::string{ESC, '['} + p + final_byte;
                expected += csi_keys(p, final_byte);
                break;
            }
            case 2: {
                const std::string p = parameters(in);
                const char final_byte =
                    static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0x7E));
                wire += std::string{ESC, 'O'} + p + final_byte;
                if (p.empty() && final_byte >= 'A' && final_byte <= 'D')
                    expected += std::string{ESC, '[', final_byte};
                break;
            }
            case 3:
                wire += std::string{ESC, '[', '['};
                wire += static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0x7E));
                break;
            case 4:
                cuts.push_back(wire.size());
                break;
            default: {
                char c = static_cast<char>(in.ConsumeIntegral<uint8_t>());
                if (c == ESC || c == '[' || c == 'O') c = 'x';
                wire += ESC;
                wire += c;
                expected += ESC;
                expected += typed(c);
                break;
            }
        }
    }
    if (receive_all(wire, cuts) != expected) fail("keys differ from what was typed");

    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string keys = receive_all(raw, {});
    if (keys != receive_all(raw, vorlan::fuzz::every_byte(raw.size())))
        fail("raw input depends on how it is cut");
    if (keys.find('\x7f') != std::string::npos) fail("a DEL reached the editor");
    VtFilter out;
    std::string sent;
    out.send(raw, sent);
    if (sent != raw) fail("output changed");
    return 0;
}

// Random caller bytes through the whole editor, with the rules of the
// message checked after every key of the main loop. A reply with quotes and
// sysop access makes the quote window, import and export reachable. With
// no help file to show, the line carries only the program's own stream: the
// control bytes of the quotes and of the imported file never reach it raw.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.hpp"
#include "stream_check.hpp"

using vorlan::test::Harness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Harness h(vorlan::test::Start()
                  .msgtmp("First quoted line\r\nSecond, with a soft end \x8d"
                          "third\r\n\x1b[2J control bytes\r\n\r\nlast\r\n")
                  .file("IMPORT.TXT", "imported one\r\n\x0e\x1b]0;title\x07two\r\n")
                  // the key at "Press any key", then the input
                  .keys("x" + std::string(reinterpret_cast<const char*>(data), size)));
    h.after_key = [&h] {
        if (const char* broken = vorlan::check_message_rules(h.ws)) {
            std::fprintf(stderr, "message rule %s\n", broken);
            std::abort();
        }
    };
    if (h.start({"-P[]", "1", "2400", "45", "180"}) == vorlan::KEEP_EDITING) {
        // A save or an abandon does not end the run here: the keys go on
        // until they run out, a key wait finds none, or the call ends.
        int result = vorlan::KEEP_EDITING;
        do {
            result = h.press("");
        } while (result == vorlan::MESSAGE_SAVED || result == vorlan::MESSAGE_ABANDONED);
    }
    const std::string why = vorlan::fuzz::stream_fault(h.line.output);
    if (!why.empty()) {
        std::fprintf(stderr, "line stream: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}

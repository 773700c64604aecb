// Random caller bytes through the whole editor, with the rules of the
// message checked after every key of the main loop, once with the standard
// keys and once with VORLAN_KEYS=extended. A reply with quotes and sysop
// access makes the quote window, import and export reachable. With no help
// file to show, the line carries only the program's own stream: the control
// bytes of the quotes and of the imported file never reach it raw. With the
// extended keys, undoing everything at the end brings back the empty
// message whenever the history kept every step.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.hpp"
#include "stream_check.hpp"

using vorlan::test::Harness;

namespace {

void fail(const char* what, const char* why) {
    std::fprintf(stderr, "%s: %s\n", what, why);
    std::abort();
}

void run(const std::string& keys, bool extended) {
    vorlan::seam::Settings settings;
    if (extended) {
        settings.keys = vorlan::seam::Settings::Keys::extended;
        settings.quote_author = "Fuzzy Quoter";
    }
    Harness h(vorlan::test::Start()
                  .with(settings)
                  .msgtmp("First quoted line\r\nSecond, with a soft end \x8d"
                          "third\r\n\x1b[2J control bytes\r\n\r\nlast\r\n")
                  .file("IMPORT.TXT", "imported one\r\n\x0e\x1b]0;title\x07two\r\n")
                  // the key at "Press any key", then the input
                  .keys("x" + keys));
    h.after_key = [&h] {
        // (This build sets a broken rule right after the key, and says so.)
        if (h.diagnostics.output.find("message rule") != std::string::npos)
            fail("message rule", h.diagnostics.output.c_str());
        if (const char* broken = vorlan::check_message_rules(h.ws)) fail("message rule", broken);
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
    if (!why.empty()) fail("line stream", why.c_str());
    if (!extended || h.ws.line_count() == 0) return;
    vorlan::History& history = h.session.history;
    history.after_command(h.ws, false);  // a command the input's end cut short
    h.ws.table.allocations_left = -1;
    if (h.get_key() != -1) return;  // (only undo what no key is left to disturb)
    while (history.undo(h.ws)) {
    }
    if (const char* broken = vorlan::check_message_rules(h.ws)) fail("after undo", broken);
    if (history.dropped() == 0 && !(h.ws.line_count() == 1 && h.ws.line(0).length == 0))
        fail("after undo", "the message did not come back empty");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string keys(reinterpret_cast<const char*>(data), size);
    run(keys, false);
    run(keys, true);
    return 0;
}

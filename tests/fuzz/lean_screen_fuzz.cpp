// The lean stage against the plain stream, over editing sessions that the
// input types: a reply with quotes, sysop access, help files, and now and
// then a help file of the input's own bytes (help files go out unchanged,
// so lean meets bytes it does not model), at 24, 25 or 50 rows, on a
// terminal a line option names (insert and delete line, reverse index) or
// not. At every key wait the screen that lean's bytes make must look
// exactly like the plain stream's, on the terminals below, rendered by
// libvterm.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.hpp"
#include "keystrokes.hpp"
#include "lean_compare.hpp"
#include "screen.hpp"

using namespace vorlan::test;

namespace {

constexpr size_t MOST_KEYS = 200;

Keys keystrokes(FuzzedDataProvider& in) {
    Keys keys{"x"};  // "Press any key"
    while (in.remaining_bytes() > 0 && keys.size() < MOST_KEYS) {
        std::string key(1, static_cast<char>(in.ConsumeIntegral<uint8_t>()));
        // An ANSI cursor key is one keystroke.
        if (key[0] == '\x1b' && in.remaining_bytes() >= 2) key += in.ConsumeBytesAsString(2);
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    constexpr int HEIGHTS[] = {24, 25, 50};
    const LeanLine line{HEIGHTS[in.ConsumeIntegralInRange<int>(0, 2)], in.ConsumeBool()};
    std::string quotes;
    for (int i = 0; i < 40; ++i) {
        quotes += "Quoted line " + std::to_string(i) + " with \x1b[7mbytes\x07 of its own\r\n";
    }
    Harness h(Start()
                  .msgtmp(quotes)
                  .file("VORLHELP.TXT", in.ConsumeBool() ? in.ConsumeRandomLengthString(300)
                                                         : "\x1b[1;33mEditor help\x1b[0m\r\nCtrl-K "
                                                           "D saves\r\nCtrl-K A aborts\r\n")
                  .file("QVORLHLP.TXT", "Quote help\r\n\x1b[32mEnter marks\x1b[36m\r\n")
                  .file("IN.TXT", "imported \x1b[2J line\r\nand one more\r\n")
                  .rows(line.rows));
    const Keys keys = keystrokes(in);
    const Recording rec = h.record(keys, {"-P[]", "1", "38400", "600", "3000"});
    const std::vector<std::string> lean = through_lean(rec.chunks, line);
    for (const LeanTerminal& terminal : CALLER_TERMINALS) {
        const std::string why = lean_difference(rec.chunks, lean, terminal, line.rows);
        if (!why.empty()) {
            std::fprintf(stderr, "%d rows%s, %s terminal, %s\n", line.rows,
                         line.terminal_named ? ", named" : "", terminal.name, why.c_str());
            std::abort();
        }
    }
    return 0;
}

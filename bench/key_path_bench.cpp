// Cost of one key on the key path, from the key's arrival to the last byte
// of its output, on fakes (no system calls): nanoseconds per key.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_keys.hpp"
#include "editor/editor.hpp"

namespace vorlan::bench {
namespace {

void fill_message(test::Harness& s, int lines) {
    for (int i = 0; i < lines - 1; ++i)
        key(s, "Line of text for the benchmark, with some words in it\r");
}

void BM_TypeIntoLine(benchmark::State& state) {
    test::Harness s(bench_call());
    int typed = 0;
    for (auto _ : state) {
        key(s, "a");
        if (++typed == 60) {  // start the line again before it wraps
            MessageLine& line = s.session.ws.current();
            line.text[0] = '\0';
            line.length = 0;
            s.session.ws.editor.current_column = 0;
            typed = 0;
        }
    }
}
BENCHMARK(BM_TypeIntoLine);

void BM_TypeThatWraps(benchmark::State& state) {
    test::Harness s(bench_call());
    int lines = 1;
    for (auto _ : state) {
        key(s, "word ");
        if (s.session.ws.line_count() > 300) {
            state.PauseTiming();
            while (s.session.ws.line_count() > 1) key(s, "\x19");
            state.ResumeTiming();
        }
        ++lines;
    }
}
BENCHMARK(BM_TypeThatWraps);

void BM_EnterSplitsLine(benchmark::State& state) {
    test::Harness s(bench_call());
    for (auto _ : state) {
        key(s, "ab\x13\r");  // type two characters, step back, split
        if (s.session.ws.line_count() > 300) {
            state.PauseTiming();
            while (s.session.ws.line_count() > 1) key(s, "\x19");
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_EnterSplitsLine);

void BM_BackspaceJoins(benchmark::State& state) {
    test::Harness s(bench_call());
    key(s, "first\r");
    for (auto _ : state) {
        key(s, "\r\x08");  // split at the end, join again
    }
}
BENCHMARK(BM_BackspaceJoins);

void BM_LineDownUpNoScroll(benchmark::State& state) {
    test::Harness s(bench_call());
    fill_message(s, 20);
    key(s, "\x11r");
    for (auto _ : state) key(s, "\x18\x05");
}
BENCHMARK(BM_LineDownUpNoScroll);

void BM_LineDownUpWithScroll(benchmark::State& state) {
    test::Harness s(bench_call());
    fill_message(s, 60);
    key(s, "\x11r\x11x");  // top of message, then to the window's last row
    for (auto _ : state) key(s, "\x18\x05\x11x");
}
BENCHMARK(BM_LineDownUpWithScroll);

void BM_PageDown(benchmark::State& state) {
    test::Harness s(bench_call());
    fill_message(s, 374);
    for (auto _ : state) {
        key(s, "\x03");
        if (s.session.ws.editor.window_top >= 350) key(s, "\x11r");
    }
}
BENCHMARK(BM_PageDown);

void BM_MessageEnds(benchmark::State& state) {
    test::Harness s(bench_call());
    fill_message(s, 374);
    for (auto _ : state)
        key(s,
            "\x11r\x11"
            "c");
}
BENCHMARK(BM_MessageEnds);

void BM_SearchFullMessage(benchmark::State& state) {
    test::Harness s(bench_call());
    fill_message(s, 374);
    key(s, "needle in the last line");
    key(s, "\x11r");  // back to the top: every search scans all 374 lines
    for (auto _ : state) {
        key(s,
            "\x11"
            "fneedle\r");
        key(s, "\x11r");
    }
}
BENCHMARK(BM_SearchFullMessage);

std::string quote_file(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "> quoted line " + std::to_string(i) + " of the message\r\n";
    return text;
}

void BM_OpenQuoteWindow150(benchmark::State& state) {
    test::Harness s(bench_call(quote_file(150)));
    // Open, dismiss the notice (the window is drawn), leave with nothing
    // marked (the editor's window is drawn again).
    for (auto _ : state) key(s, "\x0bQx\x11");
}
BENCHMARK(BM_OpenQuoteWindow150);

// The whole flow: open, mark all 150 lines one by one, leave inserting them.
void BM_MarkAndInsert150(benchmark::State& state) {
    test::Harness s(bench_call(quote_file(150)));
    std::string keys = "\x0bQx";
    for (int i = 0; i < 150; ++i) keys += "\r\x18";
    keys += "\x11";
    for (auto _ : state) {
        key(s, keys);
        state.PauseTiming();
        while (s.session.ws.line_count() > 1) key(s, "\x19");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MarkAndInsert150);

}  // namespace
}  // namespace vorlan::bench

BENCHMARK_MAIN();

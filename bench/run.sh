#!/bin/sh
# Prints the benchmark figures for this machine. Nothing here passes or
# fails on a time: the targets are printed beside the figures.
set -eu
BUILD=${1:-build-bench}

echo "== Key path (Google Benchmark, fakes, no system calls) =="
"$BUILD/bench/key_path_bench" --benchmark_min_time=0.2

if command -v valgrind >/dev/null 2>&1; then
    echo
    echo "== Instructions per typed key (callgrind, fixed 10,000-key session) =="
    cg() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$BUILD/bench/key_session" "$1" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }
    base=$(cg 0)
    full=$(cg 10000)
    echo "start-up alone: $base instructions; 10,000 keys: $full instructions"
    echo "per key: $(( (full - base) / 10000 )) instructions (target: under 3,000)"
else
    echo "valgrind not installed: no instruction counts"
fi

echo; echo "== Bytes on the caller's line, plain and with the lean option =="; "$BUILD/bench/lean_bytes"

#!/bin/sh
# Prints the benchmark figures for this machine. Nothing here passes or
# fails on a time: the targets are printed beside the figures.
#   run.sh [BUILD] [FOREIGN_BUILD...]   (foreign: the arm64 and armhf builds)
set -eu
BUILD=${1:-build-bench}
[ $# -gt 0 ] && shift

echo "== Key path (Google Benchmark, fakes, no system calls) =="
"$BUILD/bench/key_path_bench" --benchmark_min_time=0.2

if command -v valgrind >/dev/null 2>&1; then
    echo
    echo "== Instructions per typed key (callgrind, fixed 10,000-key session) =="
    cg() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$BUILD/bench/key_session" "$@" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }
    base=$(cg 0)
    full=$(cg 10000)
    echo "start-up alone: $base instructions; 10,000 keys: $full instructions"
    echo "per key: $(( (full - base) / 10000 )) instructions (target: under 3,000)"
    base=$(cg 0 extended)
    full=$(cg 10000 extended)
    echo "with VORLAN_KEYS=extended (the undo history kept at every key): $full instructions"
    echo "per key: $(( (full - base) / 10000 )) instructions (beside the figure above)"
else
    echo "valgrind not installed: no instruction counts"
fi

echo; echo "== Bytes on the caller's line, plain and with the lean option =="; "$BUILD/bench/lean_bytes"
if command -v valgrind >/dev/null 2>&1; then
    echo; "$BUILD/bench/lean_bytes" --instructions "$BUILD/vorlan"
fi

echo; echo "== The built program as a process: start-up, memory, idle, line bytes, 200 at once, a slow caller =="
"$BUILD/bench/process_bench" "$BUILD/vorlan"

# The small boards' builds under qemu-user: instructions and the program's
# own memory in the same sessions, counted by qemu (one instruction per
# block, every block logged). First that counter on the amd64 program, to
# set beside callgrind's figures above.
qemu_x86=$(command -v qemu-x86_64 || true)
if [ $# -gt 0 ] && [ -n "$qemu_x86" ]; then
    echo; echo "== The same sessions under qemu-user: the amd64 program (for scale), then each board's build =="
    "$BUILD/bench/process_bench" --qemu "$qemu_x86" "$BUILD/vorlan" instructions
    for foreign in "$@"; do
        case $(od -An -tx1 -j18 -N1 "$foreign/vorlan" | tr -d ' ') in
            b7) qemu="$(command -v qemu-aarch64 || true) -cpu cortex-a53" ;;  # EM_AARCH64
            28) qemu="$(command -v qemu-arm || true) -cpu cortex-a7" ;;       # EM_ARM
            *) echo "$foreign/vorlan: not an arm64 or armhf program"; continue ;;
        esac
        "$BUILD/bench/process_bench" --qemu "$qemu" "$foreign/vorlan" instructions memory
    done
elif [ $# -gt 0 ]; then
    echo "qemu-user not installed: no figures for the foreign builds"
fi

echo
echo "Side by side with nano and joe in WordStar mode on the shared workload (from the checkout's root; several minutes;"
echo "bench/peers_lean.py is the shared peers.py with the profile vorlan-vt-lean added):"
echo "  bench/peers_lean.py bench --profiles vorlan-remote,vorlan-lean,vorlan-vt-lean,jstar-ansi,nano-ansi --runs 5 --idle 10 --callgrind --cg-runs 1 --allow-unready"

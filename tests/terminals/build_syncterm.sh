#!/bin/sh
# Builds SyncTERM, the BBS terminal, from its published source, for the
# tests that run VORLAN under it: unpacks the tarball into the build
# directory, builds the program without the encryption libraries (telnet
# to loopback is all the tests need), and writes a stamp, so that the next
# test run finds it built. Nothing of it goes into the project's tree.
#
#   build_syncterm.sh SOURCES_DIR OUT_DIR
#
# SOURCES_DIR holds the tarball; without it the SyncTERM tests are skipped
# (exit code 77, ctest's skip) with a message naming the missing file.
# OUT_DIR/syncterm receives the build.
set -eu
sources=${1:?usage: build_syncterm.sh SOURCES_DIR OUT_DIR}
out=${2:?}
tarball=syncterm-9e7bbc3.tar.gz
dir=$out/syncterm
# The SyncTERM tests report the same skip: they read why from here.
skipped=$out/syncterm.skipped
mkdir -p "$out"
rm -f "$skipped"
if [ ! -f "$sources/$tarball" ]; then
    echo "SKIPPED: the SyncTERM tests need $sources/$tarball (set VORLAN_TERMINAL_SOURCES to its directory)" |
        tee "$skipped"
    exit 77
fi

stamp=$dir/built.stamp
key="$(cd "$sources" && cksum $tarball) $(cksum <"$0")"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ] && [ -x "$dir/build/syncterm" ]; then
    echo "syncterm: built before ($dir)"
    exit 0
fi

rm -rf "$dir"
mkdir -p "$dir"
log=$dir/build.log
started=$(date +%s)
failed() {
    echo "FAILED: $1 (the last lines of $log follow)" >&2
    tail -n 40 "$log" >&2
    exit 1
}
tar xzf "$sources/$tarball" -C "$dir"
src=$(find "$dir" -mindepth 3 -maxdepth 3 -type d -path '*/src/syncterm' | head -n 1)
[ -n "$src" ] || failed "no src/syncterm in $tarball"
cmake -S "$src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DWITHOUT_CRYPTO=ON -DWITHOUT_DEUCESSH=ON -DWITHOUT_JPEG_XL=ON -DWITHOUT_OOII=ON \
    -DWITHOUT_RETRO=ON -DWITHOUT_SDL=ON -DWITHOUT_WAYLAND=ON -DWITHOUT_SNDFILE=ON \
    >"$log" 2>&1 || failed "configuring SyncTERM"
cmake --build "$dir/build" -j "$(nproc)" >>"$log" 2>&1 || failed "building SyncTERM"
[ -x "$dir/build/syncterm" ] || failed "no syncterm program was built"
echo "$key" >"$stamp"
echo "syncterm: built in $(($(date +%s) - started)) s ($dir)"

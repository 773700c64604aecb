#!/bin/sh
# Builds a real BBS host from its published source, for the tests that run
# VORLAN under it: unpacks the tarball into the build directory, makes its
# listeners bind 127.0.0.1 only, builds what the tests run, and writes a
# stamp, so that the next test run finds it built. Nothing of the host goes
# into the project's tree.
#
#   build_host.sh magicka|wwiv SOURCES_DIR OUT_DIR FIXTURE_DIR
#
# SOURCES_DIR holds the tarballs; without them the host is skipped (exit
# code 77, ctest's skip) with a message naming what is missing. OUT_DIR/HOST
# receives the build, with as many jobs as this machine gives the script;
# FIXTURE_DIR is tests/hosts/real (WWIV's fixture tool is built in WWIV's
# own tree).
set -eu
host=${1:?usage: build_host.sh magicka|wwiv SOURCES_DIR OUT_DIR FIXTURE_DIR}
sources=${2:?} out=${3:?} fixtures=${4:?}
jobs=$(nproc)

case $host in
    magicka) tarballs="magicka-d02d9a5.tar.gz" ;;
    wwiv) tarballs="wwiv-b418654.tar.gz wwiv-my_basic-789019f.tar.gz" ;;
    *) echo "no host $host" >&2; exit 2 ;;
esac
dir=$out/$host
# The host's tests report the same skip: they read why from here.
skipped=$out/$host.skipped
mkdir -p "$out"
rm -f "$skipped"
for t in $tarballs; do
    if [ ! -f "$sources/$t" ]; then
        echo "SKIPPED: the $host tests need $sources/$t (set VORLAN_HOST_SOURCES to its directory)" |
            tee "$skipped"
        exit 77
    fi
done

stamp=$dir/built.stamp
# What the build depends on: the tarballs, this script and the fixture tool.
key=$(cd "$sources" && cksum $tarballs)
key="$key $(cksum <"$0") $(cksum <"$fixtures/wwiv_fixture.cpp")"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    echo "$host: built before ($dir)"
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

# Replaces $2 by $3 in file $1, exactly $4 times, and checks that $5 is
# gone from it: the listeners must not bind any other address.
patch_listener() {
    found=$(grep -c -F "$2" "$1" || true)
    [ "$found" -eq "$4" ] || failed "expected $4 of '$2' in $1, found $found"
    sed -i "s|$2|$3|g" "$1"
    if grep -q -F "$5" "$1"; then failed "'$5' is left in $1"; fi
}

case $host in
    magicka)
        tar xzf "$sources/magicka-d02d9a5.tar.gz" -C "$dir"
        src=$dir/magicka
        patch_listener "$src/src/main.c" "s_addr = INADDR_ANY;" "s_addr = htonl(INADDR_LOOPBACK);" 2 \
            INADDR_ANY
        patch_listener "$src/src/main.c" "= in6addr_any;" "= in6addr_loopback;" 2 in6addr_any
        make -j "$jobs" -C "$src/src" -f Makefile.linux magicka >"$log" 2>&1 || failed "building Magicka"
        [ -x "$src/magicka" ] || failed "no magicka program was built"
        ;;
    wwiv)
        tar xzf "$sources/wwiv-b418654.tar.gz" -C "$dir"
        tar xzf "$sources/wwiv-my_basic-789019f.tar.gz" -C "$dir"
        src=$dir/wwiv
        # wwivd's listeners, and the one the BBS opens for doors of the
        # listening kind (which these tests do not run).
        for f in core/net.cpp bbs/exec_socket.cpp; do
            patch_listener "$src/$f" "s_addr = INADDR_ANY;" "s_addr = htonl(INADDR_LOOPBACK);" 1 \
                INADDR_ANY
        done
        # The fixture tool, built with WWIV's own SDK.
        mkdir "$src/vorlan_fixture"
        cp "$fixtures/wwiv_fixture.cpp" "$src/vorlan_fixture/"
        printf 'add_executable(wwiv_fixture wwiv_fixture.cpp)\ntarget_link_libraries(wwiv_fixture sdk core)\n' \
            >"$src/vorlan_fixture/CMakeLists.txt"
        echo 'add_subdirectory(vorlan_fixture)' >>"$src/CMakeLists.txt"
        # Debian's cereal is header only and has no rapidjson of its own.
        mkdir -p "$dir/shim/include/cereal/external" "$dir/shim/lib"
        ln -s /usr/include/rapidjson "$dir/shim/include/cereal/external/rapidjson"
        ar rcs "$dir/shim/lib/libcereal.a"
        # Without vcpkg, tests, SSH or packaging; unoptimised, which builds
        # in three quarters of the time.
        cmake -S "$src" -B "$dir/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE= \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" \
            -DCMAKE_C_FLAGS_RELEASE="-O0 -DNDEBUG" -DCMAKE_CXX_FLAGS="-I$dir/shim/include" \
            -DCMAKE_EXE_LINKER_FLAGS="-L$dir/shim/lib" -DWWIV_BUILD_TESTS=OFF \
            -DWWIV_SSH_CRYPTLIB=OFF -DWWIV_INSTALL=OFF -DWWIV_ZIP_INSTALL_FILES=OFF \
            >"$log" 2>&1 || failed "configuring WWIV"
        cmake --build "$dir/build" -j "$jobs" --target bbs wwivd wwivconfig wwiv_fixture \
            >>"$log" 2>&1 || failed "building WWIV"
        # The data archives a fresh installation unpacks (wwivconfig --initialize).
        mkdir "$dir/zips"
        for d in data gfiles inifiles menus scripts regions zip-city; do
            (cd "$src/install/$d" && zip -qr "$dir/zips/$d.zip" .) || failed "zipping $d"
        done
        ;;
esac
echo "$key" >"$stamp"
echo "$host: built in $(($(date +%s) - started)) s ($dir)"

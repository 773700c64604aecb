#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Runs as root (CI, a fresh machine) with apt-get; otherwise it only reports.
set -eu
PACKAGES="cmake ninja-build g++ clang clang-format pkg-config libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev valgrind tmux telnet"
# The Debian packages and their tests, and the builds for the boards: the
# cross compilers, qemu-user to run what they build, and the tests'
# libraries for each board from Debian's multiarch archive.
FOREIGN="arm64 armhf"
PACKAGES="$PACKAGES lintian man-db g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user"
for arch in $FOREIGN; do
    PACKAGES="$PACKAGES libgtest-dev:$arch libgmock-dev:$arch libvterm-dev:$arch"
done
# The real-host tests: building Magicka and WWIV from their sources, and
# Magicka's user database.
PACKAGES="$PACKAGES libssh-dev libsqlite3-dev libssl-dev libreadline-dev libcereal-dev rapidjson-dev libfmt-dev libncurses-dev zip unzip sqlite3"
# The callers' terminal programs: an X display of each test's own, PuTTY and
# xterm with their bitmap fonts, keys typed into their windows, the
# pictures' library and PNG files, and building SyncTERM's X11 output.
PACKAGES="$PACKAGES xvfb xterm putty xdotool xfonts-base libx11-dev libpng-dev libxext-dev libxrender-dev libxinerama-dev libxrandr-dev"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages:$missing (install them as root: dpkg --add-architecture for" \
        "each of $FOREIGN, apt-get update, apt-get install$missing)" >&2
    exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
for arch in $FOREIGN; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
done
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq $missing >/dev/null

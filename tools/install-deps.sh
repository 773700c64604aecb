#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Runs as root (CI, a fresh machine) with apt-get; otherwise it only reports.
set -eu
PACKAGES="cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev valgrind tmux telnet"
# The real-host tests: building Magicka and WWIV from their sources, and
# Magicka's user database.
PACKAGES="$PACKAGES libssh-dev libsqlite3-dev libssl-dev libreadline-dev libcereal-dev rapidjson-dev libfmt-dev libncurses-dev zip unzip sqlite3"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages:$missing (install them as root: apt-get install$missing)" >&2
    exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq $missing >/dev/null

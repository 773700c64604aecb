#!/bin/sh
# The package as a sysop installs it: apt install ./vorlan_VERSION_ARCH.deb,
# then the installed program, its manual page and one host wrapper with the
# packaged help files, then the package purged, after which nothing that it
# installed is left. It changes the machine, so it runs only as root with
# apt, and fails when it cannot; it leaves alone a vorlan package that it
# did not install, and removes its own install on every way out.
#
#   apt_install_test.sh PACKAGE.deb
set -u
deb=${1:?usage: apt_install_test.sh PACKAGE.deb VERSION}
version=${2:?usage: apt_install_test.sh PACKAGE.deb VERSION}
refuse() {
    echo "FAIL cannot run: $1"
    exit 1
}

[ "$(id -u)" -eq 0 ] || refuse "it installs a package, so it runs as root"
for tool in apt apt-get dpkg dpkg-query dpkg-deb man timeout; do
    command -v $tool >/dev/null || refuse "$tool is missing"
done
[ -f "$deb" ] || refuse "no package $deb"
deb=$(readlink -f "$deb")
status=$(dpkg-query -W -f='${db:Status-Status}' vorlan 2>/dev/null)
case $status in
    '' | not-installed) ;;
    *) refuse "a vorlan package is already on this machine ($status): not this test's to remove" ;;
esac

check_name=apt
. "$(dirname "$0")/../support/checks.sh"
ours=no
cleanup() {
    if [ "$ours" = yes ]; then
        apt-get purge -y -qq vorlan >"$work/cleanup" 2>&1 || dpkg --purge vorlan >>"$work/cleanup" 2>&1 ||
            { echo "FAIL could not remove vorlan:"; cat "$work/cleanup"; }
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
export DEBIAN_FRONTEND=noninteractive

# The package's folders that are there before: those stay after removal.
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's|/$||; /^$/d' | LC_ALL=C sort >"$work/paths"
while read -r p; do
    [ -d "$p" ] && echo "$p"
done <"$work/paths" >"$work/there_before"

ours=yes
(cd "$(dirname "$deb")" && apt install -y "./$(basename "$deb")") >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "apt install"; exit 1; }
[ "$(dpkg-query -W -f='${db:Status-Status} ${Version}' vorlan)" = "installed $(dpkg-deb -f "$deb" Version)" ] ||
    fail "not installed: $(dpkg-query -W -f='${db:Status-Status} ${Version}' vorlan)"
dpkg -L vorlan | sed '/^\/\.$/d' | LC_ALL=C sort >"$work/listed"
cmp -s "$work/paths" "$work/listed" || fail "dpkg -L differs from the package's contents:
$(diff "$work/paths" "$work/listed" | grep '^[<>]')"

PATH=/usr/bin:/bin
[ "$(command -v vorlan)" = /usr/bin/vorlan ] || fail "vorlan is not /usr/bin/vorlan: $(command -v vorlan)"
vorlan --version >"$work/version" 2>&1 || fail "vorlan --version: exit code $?"
[ "$(cat "$work/version")" = "vorlan $version" ] || fail "vorlan --version printed: $(cat "$work/version")"
page=$(env -u MANPATH man -w vorlan 2>&1)
[ "$page" = /usr/share/man/man1/vorlan.1.gz ] || fail "man -w vorlan: $page"

# A wrapper as Synchronet starts it, with a clean environment: the caller
# opens the help (the packaged sample), leaves it and abandons the message,
# which removes the exchange file.
mkdir "$work/node1"
printf 'quoted\r\n' >"$work/node1/msgtmp"
# Both ends are pipes, as a host's are: a regular file is no line.
mkfifo "$work/keys" "$work/screen"
cat "$work/screen" >"$work/out" &
reader=$!
(cd "$work/node1" && exec env -i PATH=/usr/bin:/bin HOME="$work" LC_ALL=C \
    timeout 60 /usr/share/vorlan/hosts/vorlan-synchronet msgtmp 600 \
    <"$work/keys" >"$work/screen" 2>"$work/err") &
wrapper=$!
exec 3>"$work/keys"
printf 'x\013?  \013ay' >&3  # two help pages: the extended keys' follows
wait "$wrapper"
status=$?
exec 3>&-
wait "$reader"
[ "$status" -eq 1 ] || fail "wrapper and packaged program: exit code $status, wanted 1 ($(cat "$work/err"))"
grep -q 'VORLAN message editor  --  the keys' "$work/out" ||
    fail "the packaged help was not shown: $(head -c 300 "$work/out")"
[ -e "$work/node1/msgtmp" ] && fail "the abandoned exchange file was left"

apt-get purge -y vorlan >"$work/log" 2>&1 || { cat "$work/log"; fail "apt-get purge"; }
status=$(dpkg-query -W -f='${db:Status-Status}' vorlan 2>/dev/null)
case $status in
    '' | not-installed) ours=no ;;
    *) fail "still known to dpkg after removal: $status" ;;
esac
while read -r p; do
    if grep -qxF "$p" "$work/there_before"; then
        [ -d "$p" ] || fail "removal took a folder that was there before: $p"
    elif [ -e "$p" ] || [ -L "$p" ]; then
        fail "left behind: $p"
    fi
done <"$work/listed"
ls /var/lib/dpkg/info/vorlan.* 2>/dev/null && fail "dpkg's records of the package were left"

finish "apt install, run, remove: $(basename "$deb")"

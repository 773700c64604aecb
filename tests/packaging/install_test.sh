#!/bin/sh
# The package as dpkg installs it, into a root of its own: a scratch folder
# with a dpkg database and a log of its own (dpkg --root), so that the test
# needs no machine without vorlan and leaves the machine's packages as they
# were, which it checks. Installed there, dpkg lists every path of the
# package and knows the settings file as its one conffile. Then, in a mount
# namespace of the test's own in which the root's /usr and /etc lie over the
# machine's (nothing of the machine changes, and a vorlan it has is hidden),
# the program runs from PATH, man finds its page, and a host wrapper runs the
# packaged program with the packaged help. Removed, the sysop's changed
# settings stay, and an install again keeps them; purged, nothing of the
# package is left. Runs as root, or as a user allowed a user namespace.
#
#   install_test.sh PACKAGE.deb VERSION
set -u
usage="usage: install_test.sh PACKAGE.deb VERSION"

# In the namespace: the root's files at the packaged paths, and the runs.
if [ "${1-}" = --inside ]; then
    root=$2 version=$3 outside=$4
    # Never over the machine's own /usr: only in a namespace of its own.
    here=$(readlink /proc/self/ns/mnt)
    if [ "$here" = "$outside" ] || [ "$here" = "$(readlink /proc/1/ns/mnt 2>/dev/null)" ]; then
        echo "FAIL not in a mount namespace of its own"
        exit 1
    fi
    check_name=deb-install-runs
    . "$(dirname "$0")/../support/checks.sh"
    mount -t overlay vorlan-root -o "lowerdir=$root/usr:/usr" /usr &&
        mount -t overlay vorlan-root -o "lowerdir=$root/etc:/etc" /etc ||
        { echo "FAIL cannot lay the root's /usr and /etc over the machine's"; exit 1; }

    PATH=/usr/bin:/bin
    [ "$(command -v vorlan)" = /usr/bin/vorlan ] || fail "vorlan is not /usr/bin/vorlan: $(command -v vorlan)"
    cmp -s /usr/bin/vorlan "$root/usr/bin/vorlan" || fail "/usr/bin/vorlan is not the package's"
    vorlan --version >"$work/version" 2>&1 || fail "vorlan --version: exit code $?"
    [ "$(cat "$work/version")" = "vorlan $version" ] || fail "vorlan --version printed: $(cat "$work/version")"
    page=$(env -u MANPATH man -w vorlan 2>&1)
    [ "$page" = /usr/share/man/man1/vorlan.1.gz ] || fail "man -w vorlan: $page"

    # A wrapper as Synchronet starts it, with a clean environment: the caller
    # opens the help (the packaged sample), leaves it and abandons the
    # message, which removes the exchange file.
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
    printf 'x\013?  \013ay' >&3 # two help pages: the extended keys' follows
    wait "$wrapper"
    status=$?
    exec 3>&-
    wait "$reader"
    [ "$status" -eq 1 ] || fail "wrapper and packaged program: exit code $status, wanted 1 ($(cat "$work/err"))"
    grep -q 'VORLAN message editor  --  the keys' "$work/out" ||
        fail "the packaged help was not shown: $(head -c 300 "$work/out")"
    [ -e "$work/node1/msgtmp" ] && fail "the abandoned exchange file was left"
    finish "runs of the installed package"
    exit 0
fi

deb=${1:?$usage}
version=${2:?$usage}
refuse() {
    echo "FAIL cannot run: $1"
    exit 1
}
for tool in dpkg dpkg-query dpkg-deb man timeout unshare mount md5sum; do
    command -v $tool >/dev/null || refuse "$tool is missing"
done
[ -f "$deb" ] || refuse "no package $deb"
deb=$(readlink -f "$deb")
if [ "$(id -u)" -eq 0 ]; then namespace="unshare --mount"; else namespace="unshare --user --map-root-user --mount"; fi
$namespace true 2>/dev/null || refuse "no mount namespace for the runs ($namespace)"

check_name=deb-install
. "$(dirname "$0")/../support/checks.sh"
root=$work/root
case $root in *[:,]*) refuse "the scratch folder's name $root cannot be an overlay's layer" ;; esac
admin=$root/var/lib/dpkg
mkdir -p "$admin" && : >"$admin/status" || refuse "cannot make the root $root"
# dpkg on the root alone: its database, its log; every path of the package
# whatever the machine's dpkg settings leave out; the tools it looks for in
# PATH are the machine's. (A package with maintainer scripts would need a
# shell in the root, which has none: dpkg would say so.)
in_root() {
    PATH=/usr/sbin:/sbin:/usr/bin:/bin dpkg --root="$root" --log="$work/dpkg.log" --force-not-root \
        --path-include='*' "$@" </dev/null >"$work/log" 2>&1 || { cat "$work/log"; return 1; }
}
query() {
    dpkg-query --admindir="$admin" "$@"
}
status() {
    query -W -f='${db:Status-Status} ${Version}' vorlan 2>/dev/null
}
# What the machine's dpkg knows of vorlan, before and after.
machine() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Version}' vorlan 2>&1
    grep -c ' vorlan:' /var/log/dpkg.log 2>&1
}
machine >"$work/machine_before"

in_root -i "$deb" || fail "dpkg -i"
packaged=$(dpkg-deb -f "$deb" Version)
[ "$(status)" = "installed $packaged" ] || fail "not installed: $(status)"
dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's|/$||; /^$/d' | LC_ALL=C sort >"$work/paths"
query -L vorlan | sed '/^\/\.$/d' | LC_ALL=C sort >"$work/listed"
cmp -s "$work/paths" "$work/listed" || fail "dpkg -L differs from the package's contents:
$(diff "$work/paths" "$work/listed" | grep '^[<>]')"
settings=$root/etc/vorlan/hosts.conf
[ -f "$settings" ] || fail "no settings file /etc/vorlan/hosts.conf"
conffiles=$(query -W -f='${Conffiles}\n' vorlan | awk 'NF { print $1, $2 }')
[ "$conffiles" = "/etc/vorlan/hosts.conf $(md5sum <"$settings" | cut -d' ' -f1)" ] ||
    fail "the settings file is not dpkg's one conffile: $conffiles"

$namespace sh "$0" --inside "$root" "$version" "$(readlink /proc/self/ns/mnt)" ||
    fail "the installed package's runs (above)"

# The sysop's settings outlive a removal and an install again.
printf '# kept by the sysop\n' >>"$settings"
in_root --remove vorlan || fail "dpkg --remove"
[ "$(status)" = "config-files $packaged" ] || fail "after removal: $(status)"
left=$(find "$root" ! -type d ! -path "$admin/*")
[ "$left" = "$settings" ] || fail "removal left other than the settings: $left"
grep -qx '# kept by the sysop' "$settings" 2>/dev/null || fail "removal did not keep the sysop's settings"
in_root -i "$deb" || fail "dpkg -i again"
[ "$(status)" = "installed $packaged" ] || fail "not installed again: $(status)"
grep -qx '# kept by the sysop' "$settings" 2>/dev/null || fail "an install again replaced the sysop's settings"

in_root --purge vorlan || fail "dpkg --purge"
case $(status) in
    '' | not-installed*) ;;
    *) fail "still known to dpkg after purging: $(status)" ;;
esac
left=$(find "$root" -mindepth 1 ! -path "$root/var" ! -path "$root/var/lib" ! -path "$admin" ! -path "$admin/*")
[ -z "$left" ] || fail "left behind: $left"
ls "$admin"/info/vorlan.* 2>/dev/null && fail "dpkg's records of the package were left"

machine >"$work/machine_after"
cmp -s "$work/machine_before" "$work/machine_after" || fail "the machine's dpkg changed (< before, > after):
$(diff "$work/machine_before" "$work/machine_after" | grep '^[<>]')"
finish "dpkg install in a root of its own, run, remove: $(basename "$deb")"

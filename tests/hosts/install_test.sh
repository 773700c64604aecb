#!/bin/sh
# make install: under DESTDIR and PREFIX every file in its place, the
# wrappers told where the program, the help files, their library and the
# settings file went; then, installed without DESTDIR, a wrapper runs the
# installed program with the sysop's settings, and make uninstall leaves
# only those settings.
#
#   install_test.sh SOURCE_DIR BUILD_DIR
set -u
src=${1:?usage: install_test.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: install_test.sh SOURCE_DIR BUILD_DIR}
check_name=install
. "$(dirname "$0")/../support/checks.sh"

make -s -C "$src" install BUILD="$build" PREFIX=/opt/vorlan DESTDIR="$work/stage" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "make install with DESTDIR"; }
root=$work/stage/opt/vorlan
for f in bin/vorlan share/man/man1/vorlan.1 share/vorlan/VORLHELP.TXT share/vorlan/QVORLHLP.TXT \
    share/vorlan/XVORLHLP.TXT \
    share/vorlan/hosts/vorlan-door.sh share/vorlan/hosts/README.md \
    share/vorlan/hosts/vorlan-synchronet share/vorlan/hosts/vorlan-wwiv \
    share/vorlan/hosts/vorlan-mystic share/vorlan/hosts/vorlan-magicka \
    share/vorlan/hosts/hosts.conf etc/vorlan/hosts.conf; do
    [ -f "$root/$f" ] || fail "missing $f"
done
for f in bin/vorlan share/vorlan/hosts/vorlan-synchronet share/vorlan/hosts/vorlan-magicka; do
    [ -x "$root/$f" ] || fail "not executable: $f"
done
grep -qx 'VORLAN_BIN_DEFAULT=/opt/vorlan/bin/vorlan' "$root/share/vorlan/hosts/vorlan-door.sh" ||
    fail "the wrappers do not know the installed program"
grep -qx 'VORLAN_DIR_DEFAULT=/opt/vorlan/share/vorlan' "$root/share/vorlan/hosts/vorlan-door.sh" ||
    fail "the wrappers do not know the installed help files"
grep -qx 'VORLAN_SETTINGS_DEFAULT=/opt/vorlan/etc/vorlan/hosts.conf' \
    "$root/share/vorlan/hosts/vorlan-door.sh" || fail "the wrappers do not know the settings file"
for f in vorlan-synchronet vorlan-wwiv vorlan-mystic vorlan-magicka; do
    grep -qx 'vorlan_library=/opt/vorlan/share/vorlan/hosts/vorlan-door.sh' \
        "$root/share/vorlan/hosts/$f" || fail "$f does not know where its library went"
done
cmp -s "$root/share/vorlan/hosts/hosts.conf" "$root/etc/vorlan/hosts.conf" ||
    fail "the settings file is not the sample"
# The recipes say where make install puts the files by default, also where
# the installed copy is elsewhere.
grep -q 'PREFIX.*`/usr/local`' "$root/share/vorlan/hosts/README.md" ||
    fail "the installed recipes no longer name make install's default prefix"
grep -q '/opt/vorlan/share/vorlan/hosts/README.md' "$root/share/man/man1/vorlan.1" ||
    fail "the manual page names the wrong place for the recipes"
grep -q '/opt/vorlan/etc/vorlan/hosts.conf' "$root/share/man/man1/vorlan.1" ||
    fail "the manual page names the wrong settings file"
grep -q '/usr/local/\(share\|etc\)/vorlan' "$root/share/man/man1/vorlan.1" "$root/share/vorlan/hosts/"* &&
    fail "a default path was left in an installed file"
grep -q '^\.TH VORLAN 1' "$root/share/man/man1/vorlan.1" || fail "no manual page header"
cmp -s "$src/help/VORLHELP.TXT" "$root/share/vorlan/VORLHELP.TXT" || fail "help file differs"

# Installed for real under a prefix: the wrapper, started as $1, starts the
# installed program, which greets the caller on standard output and, when
# standard input closes (the caller hangs up), ends with 2; the abandoned
# exchange file is removed unless the settings keep it ($2 yes).
prefix=$work/prefix
make -s -C "$src" install BUILD="$build" PREFIX="$prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "make install with PREFIX"; }
mkdir "$work/node1"
run_installed() {
    printf 'quoted\r\n' >"$work/node1/msgtmp"
    # Standard output is a pipe, as a host's is: a regular file is no line.
    {
        sleep 1 | (cd "$work/node1" && exec env -u VORLAN_BIN -u VORLAN_SETTINGS \
            VORLAN_HOSTS_LIBRARY="$work/links/vorlan-door.sh" "$1" msgtmp 600 2>"$work/err")
        echo $? >"$work/status"
    } | cat >"$work/out"
    status=$(cat "$work/status")
    [ "$status" -eq 2 ] || fail "installed wrapper and program: exit code $status, wanted 2 ($(cat "$work/err"))"
    grep -q 'VORLAN v2.00' "$work/out" || fail "installed program did not start: $(cat "$work/out")"
    if [ "$2" = yes ]; then
        [ -e "$work/node1/msgtmp" ] || fail "the settings did not keep the exchange file"
    else
        [ -e "$work/node1/msgtmp" ] && fail "the abandoned exchange file was left"
    fi
}
run_installed "$prefix/share/vorlan/hosts/vorlan-synchronet" no
# Through a link, beside a planted library that the environment names too:
# the installed library runs, and the settings file is read.
mkdir "$work/links"
ln -s "$prefix/share/vorlan/hosts/vorlan-synchronet" "$work/links/vorlan-synchronet"
printf 'touch "%s"\n' "$work/planted" >"$work/links/vorlan-door.sh"
printf 'VORLAN_ABORT=\n' >>"$prefix/etc/vorlan/hosts.conf"
run_installed "$work/links/vorlan-synchronet" yes
[ -e "$work/planted" ] && fail "the installed wrapper ran a library beside its link"

# Installed again, the sysop's settings stay; uninstalled, only they are left.
make -s -C "$src" install BUILD="$build" PREFIX="$prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "make install again"; }
grep -qx 'VORLAN_ABORT=' "$prefix/etc/vorlan/hosts.conf" ||
    fail "make install replaced the sysop's settings"
make -s -C "$src" uninstall BUILD="$build" >"$work/log" 2>&1 || fail "make uninstall"
left=$(find "$prefix" -type f)
[ "$left" = "$prefix/etc/vorlan/hosts.conf" ] || fail "left after uninstall: $left"

finish "make install"

#!/bin/sh
# make install: under DESTDIR and PREFIX every file in its place, the
# wrappers told where the program and the help files went; then, installed
# without DESTDIR, a wrapper runs the installed program.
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
    share/vorlan/hosts/vorlan-mystic share/vorlan/hosts/vorlan-magicka; do
    [ -f "$root/$f" ] || fail "missing $f"
done
for f in bin/vorlan share/vorlan/hosts/vorlan-synchronet share/vorlan/hosts/vorlan-magicka; do
    [ -x "$root/$f" ] || fail "not executable: $f"
done
grep -qx 'VORLAN_BIN_DEFAULT=/opt/vorlan/bin/vorlan' "$root/share/vorlan/hosts/vorlan-door.sh" ||
    fail "the wrappers do not know the installed program"
grep -qx 'VORLAN_DIR_DEFAULT=/opt/vorlan/share/vorlan' "$root/share/vorlan/hosts/vorlan-door.sh" ||
    fail "the wrappers do not know the installed help files"
grep -q '/opt/vorlan/share/vorlan/hosts/README.md' "$root/share/man/man1/vorlan.1" ||
    fail "the manual page names the wrong place for the recipes"
grep -q '/usr/local' "$root/share/man/man1/vorlan.1" "$root/share/vorlan/hosts/"* &&
    fail "a default path was left in an installed file"
grep -q '^\.TH VORLAN 1' "$root/share/man/man1/vorlan.1" || fail "no manual page header"
cmp -s "$src/help/VORLHELP.TXT" "$root/share/vorlan/VORLHELP.TXT" || fail "help file differs"

# Installed for real under a prefix: the wrapper starts the installed
# program, which greets the caller on standard output and, when standard
# input closes (the caller hangs up), ends with 2 and removes the abandoned
# exchange file.
prefix=$work/prefix
make -s -C "$src" install BUILD="$build" PREFIX="$prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "make install with PREFIX"; }
mkdir "$work/node1"
printf 'quoted\r\n' >"$work/node1/msgtmp"
# Standard output is a pipe, as a host's is: a regular file is no line.
{
    sleep 1 | (cd "$work/node1" && exec env -u VORLAN_BIN "$prefix/share/vorlan/hosts/vorlan-synchronet" \
        msgtmp 600 2>"$work/err")
    echo $? >"$work/status"
} | cat >"$work/out"
status=$(cat "$work/status")
[ "$status" -eq 2 ] || fail "installed wrapper and program: exit code $status, wanted 2 ($(cat "$work/err"))"
grep -q 'VORLAN v2.00' "$work/out" || fail "installed program did not start: $(cat "$work/out")"
[ -e "$work/node1/msgtmp" ] && fail "the abandoned exchange file was left"

make -s -C "$src" uninstall BUILD="$build" >"$work/log" 2>&1 || fail "make uninstall"
left=$(find "$prefix" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"

finish "make install"

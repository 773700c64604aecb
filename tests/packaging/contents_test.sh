#!/bin/sh
# The Debian package of one build, taken apart: its fields, every path in
# it with its mode and owner, the wrappers told where the package put the
# program, the help files, their library and the settings file, which is a
# conffile, the files otherwise as in the sources, the checksums, the
# program (of the package's architecture, static, stripped,
# and started, under qemu for a foreign one), and lintian with no error.
#
#   contents_test.sh PACKAGE.deb SOURCE_DIR VERSION ARCH [RUNNER...]
set -u
deb=${1:?usage: contents_test.sh PACKAGE.deb SOURCE_DIR VERSION ARCH [RUNNER...]}
src=${2:?}
version=${3:?}
arch=${4:?}
shift 4
check_name=deb-contents
. "$(dirname "$0")/../support/checks.sh"

[ -f "$deb" ] || { echo "FAIL no package $deb"; exit 1; }
for tool in dpkg-deb readelf lintian; do
    command -v $tool >/dev/null || { echo "FAIL $tool is missing"; exit 1; }
done

for pair in "Package vorlan" "Version $version" "Architecture $arch"; do
    field=${pair%% *}
    want=${pair#* }
    got=$(dpkg-deb -f "$deb" "$field")
    [ "$got" = "$want" ] || fail "$field is '$got', wanted '$want'"
done
dpkg-deb -f "$deb" Depends Pre-Depends Recommends | grep -q . &&
    fail "a static program needs no other package: $(dpkg-deb -f "$deb" Depends)"

# Every path, its mode and owner: the paths Debian uses, every file of
# contrib/hosts, a program where the source starts with #!.
{
    for d in etc etc/vorlan usr usr/bin usr/share usr/share/doc usr/share/doc/vorlan \
        usr/share/lintian usr/share/lintian/overrides usr/share/man usr/share/man/man1 \
        usr/share/vorlan usr/share/vorlan/hosts; do
        echo "drwxr-xr-x ./$d/"
    done
    echo "-rwxr-xr-x ./usr/bin/vorlan"
    echo "-rw-r--r-- ./etc/vorlan/hosts.conf"
    for f in usr/share/doc/vorlan/changelog.gz usr/share/doc/vorlan/copyright \
        usr/share/lintian/overrides/vorlan usr/share/man/man1/vorlan.1.gz \
        usr/share/vorlan/VORLHELP.TXT usr/share/vorlan/QVORLHLP.TXT usr/share/vorlan/XVORLHLP.TXT; do
        echo "-rw-r--r-- ./$f"
    done
    for f in "$src"/contrib/hosts/*; do
        if head -n 1 "$f" | grep -q '^#!'; then mode=-rwxr-xr-x; else mode=-rw-r--r--; fi
        echo "$mode ./usr/share/vorlan/hosts/${f##*/}"
    done
} | LC_ALL=C sort >"$work/want"
dpkg-deb -c "$deb" | awk '$6 != "./" { print $1, $6 }' | LC_ALL=C sort >"$work/got"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print "owner " $2 ": " $6 }' >"$work/owners"
cmp -s "$work/want" "$work/got" || fail "paths and modes differ (< wanted, > packaged):
$(diff "$work/want" "$work/got" | grep '^[<>]')"
[ -s "$work/owners" ] && fail "not owned by root: $(cat "$work/owners")"

root=$work/root
dpkg-deb -x "$deb" "$root" && dpkg-deb -e "$deb" "$work/DEBIAN" || fail "cannot unpack"
(cd "$root" && md5sum --quiet -c "$work/DEBIAN/md5sums") || fail "md5sums do not match"
[ "$(wc -l <"$work/DEBIAN/md5sums")" -eq "$(find "$root/usr" -type f | wc -l)" ] ||
    fail "md5sums do not list every file under /usr"
[ "$(cat "$work/DEBIAN/conffiles" 2>/dev/null)" = /etc/vorlan/hosts.conf ] ||
    fail "the settings file is not the one conffile: $(cat "$work/DEBIAN/conffiles" 2>/dev/null)"
cmp -s "$root/etc/vorlan/hosts.conf" "$root/usr/share/vorlan/hosts/hosts.conf" ||
    fail "the settings file is not the sample"

# The wrappers find what the package installed; nothing else changed.
hosts=$root/usr/share/vorlan/hosts
grep -qx 'VORLAN_BIN_DEFAULT=/usr/bin/vorlan' "$hosts/vorlan-door.sh" ||
    fail "the wrappers do not know the packaged program"
grep -qx 'VORLAN_DIR_DEFAULT=/usr/share/vorlan' "$hosts/vorlan-door.sh" ||
    fail "the wrappers do not know the packaged help files"
grep -qx 'VORLAN_SETTINGS_DEFAULT=/etc/vorlan/hosts.conf' "$hosts/vorlan-door.sh" ||
    fail "the wrappers do not know the packaged settings file"
for f in vorlan-synchronet vorlan-wwiv vorlan-mystic vorlan-magicka; do
    grep -qx 'vorlan_library=/usr/share/vorlan/hosts/vorlan-door.sh' "$hosts/$f" ||
        fail "$f does not know where the package put its library"
done
for f in "$src"/contrib/hosts/*; do
    name=${f##*/}
    # The source's /usr/local paths become the package's, and the lines
    # that name installed paths are written; any other text, a packaged
    # path the recipes already name included, stays as it is.
    paths='s/^\(VORLAN_BIN_DEFAULT\|VORLAN_DIR_DEFAULT\|VORLAN_SETTINGS_DEFAULT\|vorlan_library\)=.*/\1=/'
    sed -e "$paths" "$hosts/$name" >"$work/back"
    sed -e 's|/usr/local/share/vorlan|/usr/share/vorlan|g' -e 's|/usr/local/etc/vorlan|/etc/vorlan|g' \
        -e "$paths" "$f" | cmp -s - "$work/back" ||
        fail "$name differs from its source beyond the paths"
done
for f in VORLHELP.TXT QVORLHLP.TXT XVORLHLP.TXT; do
    cmp -s "$src/help/$f" "$root/usr/share/vorlan/$f" || fail "$f differs from its source"
done
gzip -dc "$root/usr/share/man/man1/vorlan.1.gz" >"$work/vorlan.1" || fail "manual page not gzip"
grep -q "^\\.TH VORLAN 1 .*\"VORLAN $version\"" "$work/vorlan.1" || fail "no manual page header of version $version"
grep -q '/usr/share/vorlan/hosts/README.md' "$work/vorlan.1" ||
    fail "the manual page names the wrong place for the recipes"
grep -q '/etc/vorlan/hosts.conf' "$work/vorlan.1" || fail "the manual page names the wrong settings file"
grep -l '/usr/local/\(share\|etc\)/vorlan' "$work/vorlan.1" "$hosts"/* "$root/etc/vorlan/hosts.conf" &&
    fail "a /usr/local path was left in a packaged file"
gzip -dc "$root/usr/share/doc/vorlan/changelog.gz" | head -n 1 | grep -q "^vorlan ($version) " ||
    fail "the changelog is not of version $version"

# The program: the package's architecture, statically linked, stripped, and
# it runs (through RUNNER when foreign).
program=$root/usr/bin/vorlan
case $arch in
    amd64) machine='Advanced Micro Devices X86-64' ;;
    arm64) machine=AArch64 ;;
    armhf) machine=ARM ;;
    *) machine=unknown ;;
esac
readelf -h "$program" | grep -q "Machine: *$machine\$" || fail "program is not for $arch"
readelf -l "$program" | grep -q INTERP && fail "program is linked dynamically"
readelf -S "$program" | grep -q '\.symtab' && fail "program is not stripped"
"$@" "$program" --version >"$work/version" 2>&1
status=$?
[ "$status" -eq 0 ] && [ "$(cat "$work/version")" = "vorlan $version" ] ||
    fail "packaged program did not run: exit code $status, $(cat "$work/version")"

lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || fail "lintian reports errors"
grep -v 'root privileges' "$work/lintian"

finish "package $(basename "$deb")"

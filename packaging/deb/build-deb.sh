#!/bin/sh
# Builds the Debian package of one build of the program with dpkg-deb:
# the build's install rules stage the files under /usr and the sysop's
# settings for the host wrappers in /etc (a conffile), then the program is
# stripped, the manual page and the changelog compressed as Debian ships
# them, and the control files written.
#
#   build-deb.sh BUILD_DIR VERSION ARCH CXX STRIP OUTPUT.deb
#
# VERSION is the project's (CMake's project(VERSION)), ARCH Debian's name
# for the target; CXX is the build's compiler, asked which C and C++
# runtime it linked in (the Built-Using field names their sources).
set -eu
[ $# -eq 6 ] || { echo "usage: build-deb.sh BUILD_DIR VERSION ARCH CXX STRIP OUTPUT.deb" >&2; exit 2; }
build=$1 version=$2 arch=$3 cxx=$4 strip=$5 output=$6
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

stage=$(mktemp -d "${TMPDIR:-/tmp}/vorlan-deb.XXXXXX")
trap 'rm -rf "$stage"' EXIT
root=$stage/root

DESTDIR=$root cmake --install "$build" --prefix /usr --component vorlan >/dev/null
"$strip" --remove-section=.comment --remove-section=.note --strip-unneeded "$root/usr/bin/vorlan"
gzip -9n "$root/usr/share/man/man1/vorlan.1"

# Dates from the last commit, so that the same sources give the same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
maintainer=$(sed -n 's/^Maintainer: //p' "$here/control.in")

doc=$root/usr/share/doc/vorlan
install -d -m 755 "$doc" "$root/usr/share/lintian/overrides"
install -m 644 "$here/copyright" "$doc/copyright"
sed -e "s|@VERSION@|$version|g" -e "s|@MAINTAINER@|$maintainer|g" \
    -e "s|@DATE@|$(LC_ALL=C date -R -u -d "@$SOURCE_DATE_EPOCH")|g" \
    "$here/changelog.in" | gzip -9n >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"
install -m 644 "$here/lintian-overrides" "$root/usr/share/lintian/overrides/vorlan"

# The sources of the C library and the C++ runtime linked into the program.
built_using=
for library in libc.a libstdc++.a libgcc.a libgcc_eh.a; do
    path=$(readlink -f "$("$cxx" -print-file-name="$library")")
    owner=$(dpkg-query -S "$path" 2>/dev/null | sed -n '1s/: .*//p')
    [ -n "$owner" ] || { echo "build-deb.sh: no Debian package holds $path" >&2; exit 1; }
    source=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "$owner")
    case ", $built_using, " in
        *", $source, "*) ;;
        *) built_using=${built_using:+$built_using, }$source ;;
    esac
done

mkdir -m 755 "$root/DEBIAN"
# dpkg keeps a conffile's own checksum; md5sums lists the rest.
(cd "$root" && find etc -type f | LC_ALL=C sort | sed 's|^|/|') >"$root/DEBIAN/conffiles"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
size=$(du -sk "$root/usr" "$root/etc" | awk '{ total += $1 } END { print total }')
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@SIZE@|$size|" \
    -e "s|@BUILT_USING@|$built_using|" "$here/control.in" >"$root/DEBIAN/control"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums" "$root/DEBIAN/conffiles"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$(dirname "$output")"
dpkg-deb --root-owner-group -Zxz --build "$root" "$output.part" >/dev/null
mv "$output.part" "$output"
echo "$output"

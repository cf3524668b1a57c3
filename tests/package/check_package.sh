#!/bin/bash
# The installed program as a distribution would ship it: installs the build into a DESTDIR and
# validates what a desktop needs (desktop entry, metainfo, manual pages), then builds the .deb
# under a strict umask, runs lintian on it, checks its file list and modes, unpacks it into a
# temporary root and runs the programs from there.
#
# check_package.sh BUILD_DIR WORK_DIR VERSION APP_ID TRAY_ICON "APP_SIZES" "TRAY_SIZES" "PROGRAMS"
set -euo pipefail

build=$1 work=$2 version=$3 app_id=$4 tray_icon=$5
read -r -a app_sizes <<<"$6"
read -r -a tray_sizes <<<"$7"
read -r -a programs <<<"$8"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
step() { echo "== $*" >&2; }

rm -rf "$work"
mkdir -p "$work"

step "install into a DESTDIR"
destdir=$work/destdir
DESTDIR=$destdir cmake --install "$build" --prefix /usr >"$work/install.log"
share=$destdir/usr/share

step "desktop-file-validate"
desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop entry"
grep -qx "StartupWMClass=$app_id" "$share/applications/$app_id.desktop" ||
    fail "the desktop entry's StartupWMClass is not the application id"

step "appstreamcli validate --no-net"
# Any warning or hint fails it; the one pedantic remark (capitals in the reverse-DNS id) is
# the usual form of such ids and is left.
appstreamcli validate --no-net --strict --explain "$share/metainfo/$app_id.metainfo.xml" ||
    fail "metainfo"

step "mandoc -T lint"
for program in "${programs[@]}"; do
    page=$share/man/man1/$program.1.gz
    if ! lint=$(mandoc -T lint "$page" 2>&1) || [ -n "$lint" ]; then
        echo "$lint" >&2
        fail "manual page of $program is not lint clean"
    fi
done

step "dpkg-parsechangelog"
changelog_version=$(dpkg-parsechangelog -l "$share/doc/motor-panel/changelog.gz" -S Version)
[ "$changelog_version" = "$version" ] ||
    fail "the changelog's latest entry is $changelog_version, the program is $version"

step "cpack -G DEB under umask 077"
(umask 077 && cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; exit 1; }
deb=$work/cpack/motor-panel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "no package $deb"; exit 1; }
echo "package: $deb, $(stat -c %s "$deb") bytes" >&2

step "lintian"
# Root is warned against but works; the tests run as root in CI.
lintian --fail-on error,warning --no-tag-display-limit "$deb" 2>"$work/lintian.err" ||
    fail "lintian"
grep -v "running with root privileges" "$work/lintian.err" >&2 || true

step "dpkg-deb -c: the file list"
dpkg-deb -c "$deb" >"$work/contents"
listed() {
    grep -q " \./usr/$1\$" "$work/contents" || fail "the package does not hold /usr/$1"
}
for program in "${programs[@]}"; do
    listed "bin/$program"
    listed "share/man/man1/$program.1.gz"
done
listed "share/applications/$app_id.desktop"
listed "share/metainfo/$app_id.metainfo.xml"
listed "share/icons/hicolor/scalable/apps/$app_id.svg"
for size in "${app_sizes[@]}"; do listed "share/icons/hicolor/${size}x$size/apps/$app_id.png"; done
listed "share/icons/hicolor/scalable/status/$tray_icon.svg"
for size in "${tray_sizes[@]}"; do listed "share/icons/hicolor/${size}x$size/status/$tray_icon.png"; done
listed "share/doc/motor-panel/copyright"
listed "share/doc/motor-panel/changelog.gz"
# Nothing of the tests, and every entry owned by root with the usual modes.
if grep -E 'test|gtest|bench' "$work/contents"; then fail "the package holds test files"; fi
if awk '$2 != "root/root" ||
        ($1 !~ /^d/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x") ||
        ($1 ~ /^d/ && $1 != "drwxr-xr-x")' "$work/contents" | grep .; then
    fail "entries with other owners or modes"
fi

step "dpkg-deb -f: control fields"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libc6 fonts-wqy-microhei hicolor-icon-theme; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
description=$(dpkg-deb -f "$deb" Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "no extended description"

step "dpkg-deb -x: the programs from the unpacked package"
root=$work/root
dpkg-deb -x "$deb" "$root"
for program in "${programs[@]}"; do
    file "$root/usr/bin/$program" | grep -q ", stripped" || fail "$program is not stripped"
    out=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
    [[ $out == *"$program"*"$version"* ]] || fail "$program --version says '$out'"
    "$root/usr/bin/$program" --help >"$work/$program.help" || fail "$program --help failed"
    grep -q "$program" "$work/$program.help" || fail "$program --help does not name it"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package checks passed" >&2

#!/bin/sh
# Installs every Debian package the project needs. Idempotent and silent when all are present;
# uses sudo only when not running as root.
set -eu

# fonts-wqy-microhei: the window's captions are Chinese; without a face that holds them they
# show as empty boxes. g++-mingw-w64-x86-64-posix, wine, wine64: the Windows build and its tests
# (GoogleTest for it is built from the googletest sources). librsvg2-bin draws the icons'
# PNGs; dpkg-dev, file, desktop-file-utils, appstream, mandoc and lintian build and check the
# Debian package; dbus-daemon, at-spi2-core, python3-gi and gir1.2-atspi-2.0 let a test read
# the window through the accessibility bus. libxcb-xkb-dev: the panel asks X11 for one key
# release per held key through the keyboard extension. nlohmann-json3-dev: the motorctl tests
# read its JSON with a real parser. nsis builds the Windows installer (its 64-bit stubs, so
# that it runs under a 64-bit Wine too). icoutils packs the Windows application icon from the
# drawn PNGs (icotool) and reads the resources of the .exe files back in a test (wrestool).
# sway (with swaybar, the tray host), xwayland, grim and qt6-wayland: the end-to-end test on a
# headless Wayland desktop; libwayland-dev, libwayland-bin (wayland-scanner) and
# libxkbcommon-dev build its input client. libfuse3-dev: a test's
# file system whose stat never returns, for the look for other holders of a serial device.
packages="
cmake g++ make pkg-config ccache
googletest libgtest-dev libgmock-dev
clang libclang-rt-14-dev
qt6-base-dev libxcb-xkb-dev
fonts-wqy-microhei
xvfb xauth openbox trayer xdotool x11-utils x11-xserver-utils imagemagick
g++-mingw-w64-x86-64-posix wine wine64 nsis
librsvg2-bin dpkg-dev file desktop-file-utils appstream mandoc lintian
dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
nlohmann-json3-dev
icoutils
sway xwayland grim qt6-wayland libwayland-dev libwayland-bin libxkbcommon-dev
libfuse3-dev
"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "setup: installing$missing" >&2
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null

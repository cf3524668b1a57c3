#!/bin/sh
# Builds the Win32 panel, motorctl and the installer for 32-bit Windows (x86) with mingw-w64 and
# runs a part of the tests under Wine's 32-bit side (preset win32, build-win32/): the logic
# tests, what Windows reads from the program file, its imports, and the panel end to end (port,
# key A, Esc) with the x86 installer. The x64 build runs the whole suite; the rest is the same
# code and would only double the time.
#
# Debian's 32-bit Wine (wine32) is a package of the i386 architecture: this adds that
# architecture to dpkg, only here, where it is needed.
set -eu
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
missing=""
for p in g++-mingw-w64-i686-posix wine32:i386; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    echo "test-win32: installing$missing" >&2
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
    fi
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

jobs=$(nproc)
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" --target protocol_tests panel_logic_tests \
    motor_panel_app windows_installer window_probe panel_wine_e2e_tests
ctest --preset win32 -j "$jobs" \
    -R '^(protocol_tests|panel_logic_tests|panel_exe_imports_system_dlls_only|panel_exe_resources|panel_wine_e2e_tests)$'

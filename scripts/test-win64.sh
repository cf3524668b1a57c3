#!/bin/sh
# Builds the Win32 panel, motorctl, the installer and the tests for Windows with mingw-w64 and runs
# the tests under Wine (preset win64, build-win64/), the panel's on a private X server. The first
# run also makes the build's two Wine prefixes.
set -eu
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs"
ctest --preset win64 -j "$jobs"

#!/bin/sh
# Runs a Windows program under Wine in the prefix of a build: wine-run.sh WINE_DIR PROGRAM [ARG...]
# WINE_DIR is the build's wine/ folder (see wine-server.sh, which makes the prefix and starts the
# server). Headless: no display, no Wine debug output.
#
# The program's output goes to a file and is shown when the program has ended. Written straight
# to our standard output, it would hand that descriptor to Wine: to the server, and to any of
# Wine's services that the program happens to start, which live on after it. A pipe that CTest
# reads would then stay open, and the test would wait for its time limit although it has ended.
set -eu
wine_dir=$1
shift
export WINEPREFIX="$wine_dir/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$wine_dir"
output=$(mktemp "$wine_dir/output-XXXXXX")
status=0
wine "$@" >"$output" 2>&1 || status=$?
cat "$output"
rm -f "$output"
exit "$status"

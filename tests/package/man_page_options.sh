#!/bin/bash
# The hand-written manual page and the program's --help name the same long options, so that
# neither is left behind when an option comes or goes.
#
# man_page_options.sh PROGRAM PAGE
set -euo pipefail
program=$1 page=$2

long_options() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u; }

# The page as plain text, wide enough that no option is broken across lines.
if ! diff -u --label "$program --help" --label "$page" \
        <("$program" --help | long_options) \
        <(mandoc -T ascii -O width=200 "$page" | col -b | long_options); then
    echo "FAIL: the long options of $program --help and of its manual page differ" >&2
    exit 1
fi

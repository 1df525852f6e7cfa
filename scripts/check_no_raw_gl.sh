#!/usr/bin/env bash
# check_no_raw_gl.sh LIB... - fails when one of the static libraries calls a GL entry point (gl*)
# itself: above the renderer, GL is reached only through the renderer's function table, which tests
# swap for counting wrappers. Prints each such entry point with the library that needs it.
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ]; then
    echo "usage: $0 library ..." >&2
    exit 2
fi
status=0
for lib in "$@"; do
    raw=$(nm -u "$lib" | sed -n 's/^ *U //p' | grep -E '^gl[A-Z]' | sort -u || true)
    if [ -n "$raw" ]; then
        echo "$(basename "$lib") calls GL outside the table: $(echo $raw)"
        status=1
    fi
done
if [ $status -eq 0 ]; then
    echo "no direct GL call in $# libraries"
fi
exit $status

#!/usr/bin/env bash
# The control of the block-keeping driver (BlockKeepingDriver.c): a program run with the stand-in found
# first, software rendering and the leak check on must fail reporting the stand-in's block, which it
# does once it unloads the driver (eglTerminate). Skipped (77) where the stand-in was not loaded (EGL
# picked another driver).
# Usage: check_driver_block_leaks.sh STAND_IN_FOLDER REAL_FOLDER BYTES command...
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: check_driver_block_leaks.sh STAND_IN_FOLDER REAL_FOLDER BYTES command..." >&2; exit 2; }
stand_in=$1
real=$2
bytes=$3
shift 3

mark=$(mktemp)
output=$(mktemp)
trap 'rm -f "$mark" "$output"' EXIT
export GALE_DRIVER_LOADED_MARK=$mark
export LIBGL_DRIVERS_PATH="$stand_in:$real"
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=1"

"$@" >"$output" 2>&1
status=$?
cat "$output"
if [ ! -s "$mark" ]; then
    echo "check_driver_block_leaks: the stand-in driver was not loaded (EGL picked another driver)"
    exit 77
fi
if [ "$status" -ne 0 ] && grep -q "Direct leak of $bytes byte(s)" "$output"; then
    echo "check_driver_block_leaks: the driver's $bytes bytes read as leaked once it was unloaded, as expected"
    exit 0
fi
echo "check_driver_block_leaks: FAIL: expected a failing run reporting a leak of $bytes bytes (status $status)"
exit 1

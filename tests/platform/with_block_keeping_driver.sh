#!/usr/bin/env bash
# Runs a command as on a machine whose GL driver keeps a heap block in its own data: Mesa finds the
# stand-in software driver (BlockKeepingDriver.c) first, the real drivers' folder after it, and the
# leak check is on. A program that unloads the driver before its exit (eglTerminate) then shows the
# block as leaked; one that keeps its display to the end passes as on any machine.
# Usage: with_block_keeping_driver.sh STAND_IN_FOLDER REAL_FOLDER [--expect-leak BYTES] [--software] command...
#   --expect-leak BYTES  the command must fail with a leak of BYTES bytes (the control that the check bites)
#   --software           software rendering even where a GPU driver would be picked (LIBGL_ALWAYS_SOFTWARE)
# Where the stand-in is not loaded (the machine's EGL picked another driver), one line says so: the
# command's own status stands, and a control is skipped (77).
set -uo pipefail

[ $# -ge 3 ] || { echo "usage: with_block_keeping_driver.sh STAND_IN_FOLDER REAL_FOLDER [--expect-leak BYTES] [--software] command..." >&2; exit 2; }
stand_in=$1
real=$2
shift 2
expect_leak=""
while [ $# -gt 0 ]; do
    case "$1" in
        --expect-leak) expect_leak=$2; shift 2 ;;
        --software) export LIBGL_ALWAYS_SOFTWARE=1; shift ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || { echo "with_block_keeping_driver: no command" >&2; exit 2; }

mark=$(mktemp)
output=$(mktemp)
trap 'rm -f "$mark" "$output"' EXIT
export GALE_DRIVER_LOADED_MARK=$mark
export LIBGL_DRIVERS_PATH="$stand_in:$real"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=1"

"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}

if [ ! -s "$mark" ]; then
    echo "with_block_keeping_driver: the stand-in driver was not loaded (no GL display was made, or EGL picked another driver)"
    [ -n "$expect_leak" ] && exit 77
    exit "$status"
fi
if [ -n "$expect_leak" ]; then
    if [ "$status" -ne 0 ] && grep -q "Direct leak of $expect_leak byte(s)" "$output"; then
        echo "with_block_keeping_driver: the driver's $expect_leak bytes read as leaked once it was unloaded, as expected"
        exit 0
    fi
    echo "with_block_keeping_driver: FAIL: expected a failing run reporting a leak of $expect_leak bytes (status $status)"
    exit 1
fi
exit "$status"

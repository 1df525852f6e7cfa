#!/usr/bin/env bash
# Runs the program headless with options a user can get wrong: each must end at once with a message
# and a non-zero status, never a crash or a hang; --help prints the usage on standard output and
# ends with 0. Then a run whose screenshot goes into folders that
# do not exist yet: they are made and the picture is a whole PNG of the window's size.
# Usage: check_program_options.sh <tarrowind> <output folder>
set -uo pipefail
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
failures=0

expect() {
    local want=$1 pattern=$2
    shift 2
    local status=0
    timeout 60 "$program" --headless --data-dir "$out/data" "$@" >"$out/stdout" 2>"$out/stderr" || status=$?
    if [ "$status" -ne "$want" ] || ! grep -q -- "$pattern" "$out/stderr"; then
        echo "FAIL: $* -> status $status (want $want), stderr:"
        cat "$out/stderr"
        failures=$((failures + 1))
    fi
}

expect 2 "positive number" --frames abc
expect 2 "positive number" --frames 0
expect 2 "positive number" --frames -3
expect 2 "positive number" --frames 99999999999999999999999
expect 2 "usage" --frames
expect 2 "WIDTHxHEIGHT" --window 0x0
expect 2 "WIDTHxHEIGHT" --window abc
expect 2 "WIDTHxHEIGHT" --window 64x
expect 2 "usage" --no-such-option
expect 2 "no folder at" --resources "$out/missing" --frames 2
expect 2 "cannot write the screenshot" --frames 2 --screenshot /proc/self/no/such/last.png
expect 2 "cannot write the screenshot" --frames 2 --screenshot "$0/last.png"
expect 2 "needs a file name" --frames 2 --screenshot "$out/"
expect 2 "data-dir" --frames 2 --data-dir "$0/data"

status=0
timeout 60 "$program" --help >"$out/stdout" 2>"$out/stderr" || status=$?
if [ "$status" -ne 0 ] || ! grep -q -- "usage: tarrowind" "$out/stdout" || [ -s "$out/stderr" ]; then
    echo "FAIL: --help -> status $status, stdout:"
    cat "$out/stdout" "$out/stderr"
    failures=$((failures + 1))
fi
# A wrong option: the usage goes to standard error only.
status=0
timeout 60 "$program" --no-such-option >"$out/stdout" 2>"$out/stderr" || status=$?
if [ "$status" -ne 2 ] || [ -s "$out/stdout" ] || ! grep -q -- "usage: tarrowind" "$out/stderr"; then
    echo "FAIL: --no-such-option -> status $status; the usage belongs on standard error alone"
    failures=$((failures + 1))
fi

status=0
timeout 60 "$program" --headless --frames 2 --window 64x96 --data-dir "$out/data" \
    --screenshot "$out/new/folders/last.png" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the screenshot run ended with $status"; failures=$((failures + 1)); }
python3 - "$out/new/folders/last.png" <<'PY' || failures=$((failures + 1))
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
assert struct.unpack(">II", data[16:24]) == (64, 96), struct.unpack(">II", data[16:24])
assert data[-8:-4] == b"IEND", "cut short"
PY
exit $((failures > 0))

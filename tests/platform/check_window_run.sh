#!/usr/bin/env bash
# Starts the program in a real SDL2 window under Xvfb for a few frames and checks the PNG of the
# last frame: it exists and is a whole PNG of the window's size. Then closes a window that has no
# frame budget (SIGTERM reaches SDL as a quit): the program ends with 0 and writes its last frame.
# Usage: check_window_run.sh <tarrowind> <output folder>
set -euo pipefail
xvfb="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/run_in_xvfb.sh"
program=$1
out=$2
mkdir -p "$out"
rm -f "$out/window.png" "$out/closed.png"
"$xvfb" "$program" --frames 5 --window 270x480 --screenshot "$out/window.png" \
    --data-dir "$out/data"
"$xvfb" bash -c '
    "$1" --window 270x480 --screenshot "$2/closed.png" --data-dir "$2/data" &
    pid=$!
    # Once SDL catches SIGTERM (bit 15 of SigCgt) the signal arrives as a quit event.
    for _ in $(seq 600); do
        caught=$(awk "/^SigCgt:/ {print \$2}" "/proc/$pid/status" 2>/dev/null || echo 0)
        (( (16#${caught:-0} >> 14) & 1 )) && break
        sleep 0.1
    done
    sleep 0.5
    kill -TERM "$pid"
    wait "$pid"' closer "$program" "$out"
for png in "$out/window.png" "$out/closed.png"; do
python3 - "$png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
width, height = struct.unpack(">II", data[16:24])
assert (width, height) == (270, 480), (width, height)
chunks, pos = [], 8
while pos < len(data):
    length = struct.unpack(">I", data[pos:pos + 4])[0]
    chunks.append(data[pos + 4:pos + 8])
    pos += 12 + length
assert chunks[-1] == b"IEND" and b"IDAT" in chunks, chunks
PY
done

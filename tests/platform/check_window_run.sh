#!/usr/bin/env bash
# Starts the program in a real SDL2 window under Xvfb for a few frames and checks the PNG of the
# last frame: it exists and is a whole PNG of the window's size.
# Usage: check_window_run.sh <tarrowind> <output folder>
set -euo pipefail
program=$1
out=$2
mkdir -p "$out"
rm -f "$out/window.png"
xvfb-run -a -s "-screen 0 1280x1024x24" "$program" --frames 5 --window 270x480 --screenshot "$out/window.png" \
    --data-dir "$out/data"
python3 - "$out/window.png" <<'PY'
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

#!/usr/bin/env bash
# Installs the built engine into a new prefix with `cmake --install`, builds the program in install/
# against it with find_package(Gale), and runs it: its headless frames end with 0 and a PNG of the
# layer's colour. The program links the platform alone, so it must need no OpenAL, libsndfile or
# FFmpeg, and no installed header may reach for an internal one.
# Usage: check_install.sh <engine build folder> <work folder> <C++ compiler> [build type]
set -euo pipefail
build=$1
work=$2
compiler=$3
type=${4:-Debug}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
if grep -rln '#include "[^"]*internal/' "$work/prefix/include"; then
    echo "FAIL: installed headers include internal ones"
    exit 1
fi
cmake -S "$here/install" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" || { cat "$work/build.log"; exit 1; }

needed=$(readelf -d "$work/build/gale_consumer" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if echo "$needed" | grep -E 'openal|sndfile|avcodec|avformat|avutil|swscale'; then
    echo "FAIL: a program on the platform alone needs the libraries above"
    exit 1
fi

"$work/build/gale_consumer" "$work/data" "$work/shot.png"
python3 - "$work/shot.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
assert (width, height, depth, colour) == (32, 48, 8, 6), (width, height, depth, colour)
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
raw, stride, rows, prior = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
for y in range(height):
    line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
    kind, row = line[0], bytearray(line[1:])
    for x in range(stride):
        a = row[x - 4] if x >= 4 else 0
        b, c = prior[x], prior[x - 4] if x >= 4 else 0
        if kind == 1: row[x] = (row[x] + a) & 255
        elif kind == 2: row[x] = (row[x] + b) & 255
        elif kind == 3: row[x] = (row[x] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(row)
    prior = row
centre = tuple(rows[height // 2][width // 2 * 4:width // 2 * 4 + 3])
assert all(abs(got - want) <= 2 for got, want in zip(centre, (40, 160, 220))), centre
PY
rm -rf "$work/prefix" # the installed libraries are large; the logs and the picture stay
echo "the installed package built and ran a program outside the tree"

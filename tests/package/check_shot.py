#!/usr/bin/env python3
"""check_shot.py PNG - the consumer's 32x48 frame: the layer's blue at the centre and the 8x8 sprite's
orange at its centre, (8, 8) from the bottom left. The sprite's texture may be kept in 16 bits (5-6-5),
so its colour is matched more loosely."""
import struct
import sys
import zlib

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


def pixel(x, y_from_bottom):
    row = rows[height - 1 - y_from_bottom]
    return tuple(row[x * 4:x * 4 + 3])


for (x, y), want, slack, what in (((16, 24), (40, 160, 220), 2, "layer"), ((8, 8), (250, 120, 20), 8, "sprite")):
    got = pixel(x, y)
    assert all(abs(g - w) <= slack for g, w in zip(got, want)), f"{what} at {(x, y)}: {got}, expected {want}"

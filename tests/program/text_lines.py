#!/usr/bin/env python3
"""text_lines.py SHOT X0 X1 Y0 Y1 [OTHER] - counts the lines of light text on a dark ground in a region
of a screenshot of the program and prints the count. The region is in design units (800 wide, origin at
the lower left), so it holds at any window size. A pixel row is part of a line when a pixel in the
region has a channel of 120 or more; rows closer than 3 pixels join one line. With OTHER, a second
screenshot of the same size, it also prints the mean difference of the two in the region (0 to 255)."""
import struct
import sys
import zlib


def load(path):
    """Width, height, bytes per pixel and the rows of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    assert depth == 8 and colour in (2, 6), f"{path}: depth {depth}, colour type {colour}"
    bpp = 4 if colour == 6 else 3
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw, stride, rows, prior = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            a = row[x - bpp] if x >= bpp else 0
            b, c = prior[x], prior[x - bpp] if x >= bpp else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        prior = row
    return width, height, bpp, rows


def region(width, height, x0, x1, y0, y1):
    """Pixel columns and rows (top down) of a design-unit region."""
    scale = width / 800.0
    design_height = height / scale
    columns = range(max(0, int(x0 * scale)), min(width, int(x1 * scale)))
    rows = range(max(0, int((design_height - y1) * scale)), min(height, int((design_height - y0) * scale)))
    return columns, rows


def main():
    shot = sys.argv[1]
    x0, x1, y0, y1 = (float(v) for v in sys.argv[2:6])
    width, height, bpp, rows = load(shot)
    columns, lines = region(width, height, x0, x1, y0, y1)
    lit = [y for y in lines if any(max(rows[y][x * bpp:x * bpp + 3]) >= 120 for x in columns)]
    count, last = 0, None
    for y in lit:
        if last is None or y - last > 3:
            count += 1
        last = y
    print(count)
    if len(sys.argv) > 6:
        other_width, other_height, other_bpp, other = load(sys.argv[6])
        assert (other_width, other_height) == (width, height), "the screenshots differ in size"
        total = sum(abs(rows[y][x * bpp + c] - other[y][x * other_bpp + c]) for y in lines for x in columns
                    for c in range(3))
        print(total // (3 * len(lines) * len(columns)))


if __name__ == "__main__":
    main()

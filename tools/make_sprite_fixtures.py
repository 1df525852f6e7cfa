#!/usr/bin/env python3
"""Writes tests/fixtures/sprites/quadrants.png: 16x16 RGBA, opaque, one colour per 8x8 quadrant
(top-left red, top-right green, bottom-left blue, bottom-right yellow). Standard library only."""
import pathlib
import struct
import zlib

COLOURS = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (255, 255, 0)}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    size = 16
    rows = b""
    for y in range(size):
        rows += b"\x00"
        for x in range(size):
            rows += bytes(COLOURS[(x // 8, y // 8)]) + b"\xff"
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    out = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "sprites" / "quadrants.png"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(png)


if __name__ == "__main__":
    main()

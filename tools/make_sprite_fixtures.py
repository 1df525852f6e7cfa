#!/usr/bin/env python3
"""Writes tests/fixtures/sprites/quadrants.png: 16x16 RGBA, opaque, one colour per 8x8 quadrant
(top-left red, top-right green, bottom-left blue, bottom-right yellow). Standard library only."""
import pathlib

import pngfile

COLOURS = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (255, 255, 0)}


def main():
    size = 16
    rows = [b"".join(bytes(COLOURS[(x // 8, y // 8)]) + b"\xff" for x in range(size)) for y in range(size)]
    out = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "sprites" / "quadrants.png"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(pngfile.encode(size, size, 8, 6, rows, level=9))


if __name__ == "__main__":
    main()

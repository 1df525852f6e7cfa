#!/usr/bin/env python3
"""text_lines.py SHOT X0 X1 Y0 Y1 [OTHER] - counts the lines of light text on a dark ground in a region
of a screenshot of the program and prints the count. The region is in design units (800 wide, origin at
the lower left), so it holds at any window size. A pixel row is part of a line when a pixel in the
region has a channel of 120 or more; rows closer than 3 pixels join one line. With OTHER, a second
screenshot of the same size, it also prints the mean difference of the two in the region (0 to 255)."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
from pngfile import decode as load  # noqa: E402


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

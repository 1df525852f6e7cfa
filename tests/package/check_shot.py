#!/usr/bin/env python3
"""check_shot.py PNG - the consumer's 32x48 frame: the layer's blue at the centre and the 8x8 sprite's
orange at its centre, (8, 8) from the bottom left. The sprite's texture may be kept in 16 bits (5-6-5),
so its colour is matched more loosely."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
from pngfile import decode  # noqa: E402

width, height, bpp, rows = decode(sys.argv[1])
assert (width, height, bpp) == (32, 48, 4), (width, height, bpp)


def pixel(x, y_from_bottom):
    row = rows[height - 1 - y_from_bottom]
    return tuple(row[x * 4:x * 4 + 3])


for (x, y), want, slack, what in (((16, 24), (40, 160, 220), 2, "layer"), ((8, 8), (250, 120, 20), 8, "sprite")):
    got = pixel(x, y)
    assert all(abs(g - w) <= slack for g, w in zip(got, want)), f"{what} at {(x, y)}: {got}, expected {want}"

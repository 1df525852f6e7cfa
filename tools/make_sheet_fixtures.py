#!/usr/bin/env python3
"""Writes the small sprite sheets under tests/fixtures/sheets/: an XML property list per sheet in each
of the packer layouts 0 to 3, and its 32x32 RGBA PNG, where every frame's region is filled with its own
solid colour (a rotated frame with two, so its turn can be seen). Everything outside the frames is
transparent black. Standard library only. Run from anywhere; rewrites the files.
"""
import os
from xml.sax.saxutils import escape

import pngfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "sheets")
SIZE = 32

RED = (255, 0, 0, 255)
GREEN = (0, 255, 0, 255)
BLUE = (0, 0, 255, 255)
YELLOW = (255, 255, 0, 255)
MAGENTA = (255, 0, 255, 255)
CYAN = (0, 255, 255, 255)
ORANGE = (255, 128, 0, 255)
GREY = (128, 128, 128, 255)
PURPLE = (128, 0, 255, 255)
LIME = (128, 255, 0, 255)
NAVY = (0, 0, 128, 255)


def write(relative, data):
    path = os.path.join(OUT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def png(relative, fills):
    """fills: (x, y, w, h, colour) texture regions, top row first, painted in order."""
    pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for x, y, w, h, colour in fills:
        for row in range(y, y + h):
            for col in range(x, x + w):
                pixels[row][col] = colour

    rows = [bytes(c for p in row for c in p) for row in pixels]
    write(relative, pngfile.encode(SIZE, SIZE, 8, 6, rows))


def rotated_fills(x, y, width, height, top, bottom):
    """A width x height frame stored turned a quarter turn clockwise: it takes height x width pixels in
    the texture, and the original's top half (colour `top`) lands in the region's right half."""
    half = height // 2
    return [(x, y, height - half, width, bottom), (x + height - half, y, half, width, top)]


def plist_value(value, indent):
    pad = "\t" * indent
    if isinstance(value, bool):
        return pad + ("<true/>" if value else "<false/>")
    if isinstance(value, int):
        return pad + "<integer>%d</integer>" % value
    if isinstance(value, float):
        return pad + "<real>%g</real>" % value
    if isinstance(value, str):
        return pad + "<string>%s</string>" % escape(value)
    if isinstance(value, list):
        inner = [plist_value(v, indent + 1) for v in value]
        return "\n".join([pad + "<array>"] + inner + [pad + "</array>"])
    lines = [pad + "<dict>"]
    for key, item in value.items():
        lines.append(pad + "\t<key>%s</key>" % escape(key))
        lines.append(plist_value(item, indent + 1))
    lines.append(pad + "</dict>")
    return "\n".join(lines)


def plist(relative, root):
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n' + plist_value(root, 0) + "\n</plist>\n")
    write(relative, text.encode("utf-8"))


def main():
    # Format 0, no metadata: the texture is the sheet's name with ".png".
    plist("sheet0.plist", {"frames": {
        "red.png": {"x": 0, "y": 0, "width": 16, "height": 16, "offsetX": 0, "offsetY": 0,
                    "originalWidth": 16, "originalHeight": 16},
        "green.png": {"x": 16, "y": 0, "width": 16, "height": 8, "offsetX": 1.5, "offsetY": -2,
                      "originalWidth": -20, "originalHeight": 12},
    }})
    png("sheet0.png", [(0, 0, 16, 16, RED), (16, 0, 16, 8, GREEN)])

    # Format 1.
    plist("sheet1.plist", {
        "frames": {
            "blue.png": {"frame": "{{0,0},{16,16}}", "offset": "{0,0}", "sourceSize": "{16,16}"},
            "shared.png": {"frame": "{{16,0},{8,8}}", "offset": "{0,0}", "sourceSize": "{8,8}"},
        },
        "metadata": {"format": 1, "textureFileName": "sheet1.png"},
    })
    png("sheet1.png", [(0, 0, 16, 16, BLUE), (16, 0, 8, 8, YELLOW)])

    # Format 2, with a rotated frame and a name that sheet1 also has.
    plist("sheet2.plist", {
        "frames": {
            "shared.png": {"frame": "{{0,0},{8,8}}", "offset": "{0,0}", "sourceSize": "{8,8}",
                           "rotated": False},
            "rotated.png": {"frame": "{{16,0},{16,8}}", "offset": "{0,0}", "sourceSize": "{16,8}",
                            "rotated": True},
            "plain2.png": {"frame": "{{0,16},{8,8}}", "offset": "{1,1}", "sourceSize": "{10,10}",
                           "rotated": False},
        },
        "metadata": {"format": 2, "textureFileName": "sheet2.png"},
    })
    png("sheet2.png", [(0, 0, 8, 8, MAGENTA)] + rotated_fills(16, 0, 16, 8, CYAN, ORANGE)
        + [(0, 16, 8, 8, GREY)])

    # Format 3, texture in a subfolder, aliases, a rotated frame, and a "textureRect" whose size is
    # not the frame's (only its origin counts).
    plist("sheet3.plist", {
        "frames": {
            "hero.png": {"spriteSize": "{16,12}", "spriteOffset": "{2,-1}", "spriteSourceSize": "{20,16}",
                         "textureRect": "{{0,0},{99,99}}", "textureRotated": False,
                         "aliases": ["hero_alias", "hero_alt"]},
            "turned.png": {"spriteSize": "{12,8}", "spriteOffset": "{0,0}", "spriteSourceSize": "{12,8}",
                           "textureRect": "{{16,0},{8,12}}", "textureRotated": True,
                           "aliases": ["turned_alias"]},
        },
        "metadata": {"format": 3, "textureFileName": "textures/sheet3.png"},
    })
    png("textures/sheet3.png", [(0, 0, 16, 12, PURPLE)] + rotated_fills(16, 0, 12, 8, LIME, NAVY))

    # A sheet whose texture does not exist.
    plist("missing_texture.plist", {
        "frames": {"lost.png": {"frame": "{{0,0},{4,4}}", "offset": "{0,0}", "sourceSize": "{4,4}"}},
        "metadata": {"format": 1, "textureFileName": "nowhere.png"},
    })


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the font fixtures under tests/fixtures/fonts/ (README there lists them). Standard library only.

- bmfont.png: a 64x32 RGBA page with one solid colour per letter rectangle.
- bmfont.fnt, bmfont_crlf.fnt, bmfont_bin.fnt: one bitmap-font description of that page in the text
  form (line feeds), the text form with carriage returns, and the block form ("BMF", version 3).
- malformed_*.fnt: block-form files that are cut or lie about their sizes; long_line.fnt: a text file
  with a 600-character line and a 300-character page name; no_linefeed.fnt; wide_id.fnt (an ID above
  0xFFFF).
- charmap.png / charmap.plist: 256x256, 16x16 cells from the space (32), one colour per cell;
  charmap_zero.plist: the same with itemWidth 0.
- charmap_past_16_bits.plist: charmap.png from firstChar 2147483600, so every cell lies past 16 bits;
  charmap_huge_cells.plist: the same with cells of 2147483600 pixels a side.
- strip.png: a 32x8 strip of four 8x8 cells from "0", red, green, blue, white.
- empty_glyph.bdf, empty_glyph_gray.bdf: 16-pixel BDF fonts (one and eight bits a pixel) whose "A" has
  an 8 x 8 box and no BITMAP section; "B" is a whole 8 x 8 square.
- huge_glyph.bdf: a 50-pixel BDF font (lines of 50 pixels) whose "W" is a 200 x 200 square; "i" is 4 x 8.
"""
import os
import struct

import pngfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "fonts")

# id, x, y, width, height, xoffset, yoffset, xadvance
CHARS = [
    (65, 2, 4, 10, 12, -1, 3, 11),   # A
    (86, 14, 4, 10, 12, 0, 3, 10),   # V
    (66, 26, 4, 9, 12, 1, 3, 10),    # B
    (32, 0, 0, 0, 0, 0, 0, 5),       # space
]
KERNINGS = [(65, 86, -2), (86, 65, -1), (65, 66, 1)]
PADDING = (1, 2, 3, 4)  # top, right, bottom, left
LINE_HEIGHT = 16
COLOURS = {65: (255, 0, 0, 255), 86: (0, 255, 0, 255), 66: (0, 0, 255, 255)}


def write(name, data):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def png(width, height, pixel_at):
    rows = [b"".join(bytes(pixel_at(x, y)) for x in range(width)) for y in range(height)]
    return pngfile.encode(width, height, 8, 6, rows)


def page_pixel(x, y):
    for cid, cx, cy, w, h, *_ in CHARS:
        if cx <= x < cx + w and cy <= y < cy + h:
            return COLOURS.get(cid, (0, 0, 0, 0))
    return (0, 0, 0, 0)


def text_form(newline):
    lines = [
        'info face="Fixture" size=16 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=%d,%d,%d,%d spacing=1,1' % PADDING,
        "common lineHeight=%d base=13 scaleW=64 scaleH=32 pages=1 packed=0" % LINE_HEIGHT,
        'page id=0 file="bmfont.png"',
        "chars count=%d" % len(CHARS),
    ]
    for c in CHARS:
        lines.append("char id=%d   x=%d    y=%d    width=%d   height=%d   xoffset=%d   yoffset=%d   xadvance=%d"
                     "   page=0  chnl=15" % c)
    lines.append("kernings count=%d" % len(KERNINGS))
    for k in KERNINGS:
        lines.append("kerning first=%d  second=%d  amount=%d" % k)
    return (newline.join(lines) + newline).encode()


def block(kind, payload):
    return struct.pack("<BI", kind, len(payload)) + payload


def binary_form(chars=CHARS, page=b"bmfont.png\0"):
    info = struct.pack("<hBBHB", 16, 0, 0, 100, 1) + bytes([PADDING[0], PADDING[1], PADDING[2], PADDING[3]])
    info += bytes([1, 1, 0]) + b"Fixture\0"
    common = struct.pack("<HHHHHBBBBB", LINE_HEIGHT, 13, 64, 32, 1, 0, 0, 0, 0, 0)
    records = b"".join(struct.pack("<IHHHHhhhBB", cid, x, y, w, h, xo, yo, xa, 0, 15)
                       for cid, x, y, w, h, xo, yo, xa in chars)
    kerning = b"".join(struct.pack("<IIh", a, b, amount) for a, b, amount in KERNINGS)
    assert len(kerning) == 30
    return (b"BMF\x03" + block(1, info) + block(2, common) + block(3, page) + block(4, records) +
            block(5, kerning))


def bdf(pixels, ascent, descent, depth, glyphs):
    """A BDF font; each glyph is (name, code, width, height, grey level or None for no BITMAP section)."""
    lines = ["STARTFONT 2.2", "FONT -gale-fixture-medium-r-normal--%d-%d-72-72-c-80-iso10646-1" % (pixels, pixels * 10),
             "SIZE %d 72 72 %d" % (pixels, depth) if depth != 1 else "SIZE %d 72 72" % pixels,
             "FONTBOUNDINGBOX %d %d 0 %d" % (max(g[2] for g in glyphs), max(g[3] for g in glyphs), -descent),
             "STARTPROPERTIES 5", "PIXEL_SIZE %d" % pixels, "FONT_ASCENT %d" % ascent, "FONT_DESCENT %d" % descent,
             'CHARSET_REGISTRY "ISO10646"', 'CHARSET_ENCODING "1"', "ENDPROPERTIES", "CHARS %d" % len(glyphs)]
    for name, code, width, height, level in glyphs:
        lines += ["STARTCHAR " + name, "ENCODING %d" % code, "SWIDTH 500 0", "DWIDTH %d 0" % (width + 1),
                  "BBX %d %d 0 0" % (width, height)]
        if level is not None:
            if depth == 1:
                row = ("F" * (width // 4)).ljust((width + 7) // 8 * 2, "0")  # widths are multiples of 4
            else:
                row = ("%02X" % level) * width
            lines += ["BITMAP"] + [row] * height
        lines.append("ENDCHAR")
    lines.append("ENDFONT")
    return ("\n".join(lines) + "\n").encode()


def main():
    write("bmfont.png", png(64, 32, page_pixel))
    write("bmfont.fnt", text_form("\n"))
    write("bmfont_crlf.fnt", text_form("\r\n"))
    full = binary_form()
    write("bmfont_bin.fnt", full)

    # Malformed block forms: every one must be refused or read without leaving its data.
    write("malformed_past_end.fnt", b"BMF\x03" + struct.pack("<BI", 4, 1000) + b"\0" * 20)
    write("malformed_short_info.fnt", b"BMF\x03" + block(1, b"\x10\x00\x00") + full[4:])
    write("malformed_short_common.fnt", b"BMF\x03" + block(2, b"\x10") + block(4, b"\x41" + b"\0" * 19))
    write("malformed_page_no_nul.fnt", full[:4] + block(3, b"bmfont.png"))
    write("malformed_truncated.fnt", full[: len(full) // 2])
    write("malformed_header_only.fnt", b"BMF")
    write("wide_id.fnt", binary_form(CHARS + [(0x10041, 40, 4, 8, 8, 0, 0, 9)]))
    # Text lines past any fixed buffer: a 600-character line and a 300-character page name; an
    # advance past 16 bits.
    long_text = text_form("\n").decode().replace('file="bmfont.png"', 'file="%s.png"' % ("p" * 296))
    long_text += "char id=67 x=1 y=1 width=2 height=2 xoffset=0 yoffset=0 xadvance=70000 " + "z" * 600 + "\n"
    write("long_line.fnt", long_text.encode())
    write("no_linefeed.fnt", b"info face=\"x\" padding=0,0,0,0 common lineHeight=16")

    def charmap_pixel(x, y):
        cell = (y // 16) * 16 + x // 16
        return (cell, 255 - cell, (cell * 7) & 0xFF, 255)
    write("charmap.png", png(256, 256, charmap_pixel))
    plist = ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
             "<key>textureFilename</key><string>charmap.png</string>"
             "<key>itemWidth</key><integer>%d</integer><key>itemHeight</key><integer>16</integer>"
             "<key>firstChar</key><integer>32</integer></dict></plist>\n")
    write("charmap.plist", (plist % 16).encode())
    write("charmap_zero.plist", (plist % 0).encode())

    past_16_bits = (plist % 16).replace("<integer>32</integer></dict>", "<integer>2147483600</integer></dict>")
    write("charmap_past_16_bits.plist", past_16_bits.encode())
    huge_cells = past_16_bits.replace("<integer>16</integer>", "<integer>2147483600</integer>")
    write("charmap_huge_cells.plist", huge_cells.encode())

    write("empty_glyph.bdf", bdf(16, 12, 4, 1, [("A", 65, 8, 8, None), ("B", 66, 8, 8, 255)]))
    write("empty_glyph_gray.bdf", bdf(16, 12, 4, 8, [("A", 65, 8, 8, None), ("B", 66, 8, 8, 200)]))
    write("huge_glyph.bdf", bdf(50, 40, 10, 1, [("W", 87, 200, 200, 255), ("i", 105, 4, 8, 255)]))

    strip_colours = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]
    write("strip.png", png(32, 8, lambda x, y: strip_colours[x // 8]))

    with open(os.path.join(OUT, "README"), "w") as f:
        f.write("Made by tools/make_font_fixtures.py (run it to rewrite them); its docstring lists each file.\n")


if __name__ == "__main__":
    main()

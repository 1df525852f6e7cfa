#!/usr/bin/env python3
"""Writes the small PNG, TIFF and TGA files under tests/fixtures/images/ that the image tests decode,
and the damaged TIFF files they must refuse.

Standard library only: every byte is laid out here, independently of the codec libraries the engine
uses, so the tests compare the engine's decoders against files made another way. JPEG and WebP inputs
are made inside the tests with the libraries' own encoders. Run from anywhere; rewrites the files.
"""
import os
import struct
import zlib

import pngfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "images")


def png(name, width, height, bit_depth, color_type, rows, extra_chunks=()):
    write(name, pngfile.encode(width, height, bit_depth, color_type, rows, extra_chunks))


def tiff_rgb(name, width, height, pixels):
    """Uncompressed little-endian RGB TIFF, one strip, the pixels last (any cut loses pixel data)."""
    count = 10
    ifd_offset = 8
    bits_offset = ifd_offset + 2 + 12 * count + 4
    bits = struct.pack("<HHH", 8, 8, 8)
    strip_offset = bits_offset + len(bits)
    strip = bytes(pixels)
    entries = [
        (256, 3, 1, width),          # ImageWidth
        (257, 3, 1, height),         # ImageLength
        (258, 3, 3, bits_offset),    # BitsPerSample 8,8,8
        (259, 3, 1, 1),              # Compression none
        (262, 3, 1, 2),              # Photometric RGB
        (273, 4, 1, strip_offset),   # StripOffsets
        (277, 3, 1, 3),              # SamplesPerPixel
        (278, 3, 1, height),         # RowsPerStrip
        (279, 4, 1, len(strip)),     # StripByteCounts
        (284, 3, 1, 1),              # PlanarConfiguration contiguous
    ]
    assert len(entries) == count
    ifd = struct.pack("<H", len(entries))
    for tag, kind, n, value in entries:
        packed = struct.pack("<HH", value, 0) if kind == 3 and n == 1 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, n) + packed
    ifd += struct.pack("<I", 0)
    write(name, b"II*\x00" + struct.pack("<I", ifd_offset) + ifd + bits + strip)


def tiff(entries, blobs):
    """Little-endian TIFF: header, one directory of (tag, type, values) entries right after it, then
    the blobs in order. A value may be ("blob", i), the offset of blob i. Lists of more than one LONG
    or SHORT go out of line after the directory."""
    ifd_offset = 8
    after_ifd = ifd_offset + 2 + 12 * len(entries) + 4
    out_of_line = b""
    fields = []
    for tag, kind, values in sorted(entries):
        values = values if isinstance(values, list) else [values]
        fields.append((tag, kind, values))
        if len(values) * (2 if kind == 3 else 4) > 4:
            out_of_line += b"\0" * (len(values) * (2 if kind == 3 else 4))
    blob_offsets = []
    at = after_ifd + len(out_of_line)
    for blob in blobs:
        blob_offsets.append(at)
        at += len(blob)

    def resolve(v):
        return blob_offsets[v[1]] if isinstance(v, tuple) else v

    ifd = struct.pack("<H", len(fields))
    extra = b""
    for tag, kind, values in fields:
        code = "<H" if kind == 3 else "<I"
        packed = b"".join(struct.pack(code, resolve(v)) for v in values)
        if len(packed) > 4:
            ifd += struct.pack("<HHII", tag, kind, len(values), after_ifd + len(extra))
            extra += packed
        else:
            ifd += struct.pack("<HHI", tag, kind, len(values)) + packed.ljust(4, b"\0")
    ifd += struct.pack("<I", 0)
    return b"II*\x00" + struct.pack("<I", ifd_offset) + ifd + extra + b"".join(blobs)


def tiff_deflate_strips(width, height, rows_per_strip, pixels, damage_strip=None):
    """RGB TIFF in deflate-compressed strips; damage_strip turns that strip's stream into noise of the
    same length, so its offset and size still lie inside the file."""
    row = width * 3
    strips = []
    for top in range(0, height, rows_per_strip):
        strips.append(zlib.compress(bytes(pixels[top * row:(top + rows_per_strip) * row]), 9))
    if damage_strip is not None:
        strips[damage_strip] = bytes((i * 37 + 11) & 0xFF for i in range(len(strips[damage_strip])))
    entries = [
        (256, 3, width), (257, 3, height), (258, 3, [8, 8, 8]), (259, 3, 8), (262, 3, 2),
        (273, 4, [("blob", i) for i in range(len(strips))]), (277, 3, 3), (278, 3, rows_per_strip),
        (279, 4, [len(s) for s in strips]), (284, 3, 1),
    ]
    return tiff(entries, strips)


def tga(name, image_type, depth, width, height, payload, descriptor=0, image_id=b""):
    header = struct.pack("<BBBHHBHHHHBB", len(image_id), 0, image_type, 0, 0, 0, 0, 0, width, height, depth,
                         descriptor)
    write(name, header + image_id + bytes(payload))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    # 2x2 grey, 8 bits.
    png("grey.png", 2, 2, 8, 0, [[0, 85], [170, 255]])
    # 4x1 grey, 2 bits per pixel (values 0..3 packed high bits first): expands to 0, 85, 170, 255.
    png("grey2bit.png", 4, 1, 2, 0, [[0b00011011]])
    # 2x1 grey+alpha.
    png("greyalpha.png", 2, 1, 8, 4, [[10, 20, 30, 40]])
    # 2x2 palette with tRNS: red opaque, green half, blue clear, red opaque.
    png("palette_trns.png", 2, 2, 8, 3, [[0, 1], [2, 0]],
        [(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])), (b"tRNS", bytes([255, 128, 0]))])
    # 4x1 RGBA with partial alpha.
    png("rgba.png", 4, 1, 8, 6, [[200, 100, 50, 0, 200, 100, 50, 255, 255, 255, 255, 127, 10, 20, 30, 128]])
    # 2x1 RGB, 16 bits per channel: stripped to the high bytes.
    png("rgb16.png", 2, 1, 16, 2, [[0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x00]])
    # 2x2 RGB TIFF.
    tiff_rgb("rgb.tif", 2, 2, [255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
    # 4x4 RGB TIFF in two deflate strips of two rows: a colour ramp.
    ramp = [(i * 15 + c * 80) & 0xFF for i in range(16) for c in range(3)]
    write("rgb_deflate.tif", tiff_deflate_strips(4, 4, 2, ramp))
    # The same with the second strip's stream replaced by noise: the directory is sound, the data not.
    write("damaged.tif", tiff_deflate_strips(4, 4, 2, ramp, damage_strip=1))
    # The same cut in the middle of its last strip.
    whole = tiff_deflate_strips(4, 4, 2, ramp)
    write("truncated.tif", whole[:len(whole) - 6])
    # 16x16 palette-colour TIFF in one uncompressed strip, cut halfway through its image data.
    indices = bytes((x + y) % 4 for y in range(16) for x in range(16))
    colormap = [v * 257 for v in [255, 0, 0, 255] + [0] * 252 + [0, 255, 0, 255] + [0] * 252 + [0, 0, 255, 255] + [0] * 252]
    palette = tiff([
        (256, 3, 16), (257, 3, 16), (258, 3, 8), (259, 3, 1), (262, 3, 3), (273, 4, ("blob", 0)), (277, 3, 1),
        (278, 3, 16), (279, 4, len(indices)), (284, 3, 1), (320, 3, colormap),
    ], [indices])
    write("palette_cut.tif", palette[:len(palette) - len(indices) // 2])
    # 8x8 palette-colour TIFF whole, its one uncompressed strip first and the colour map last, as many
    # writers lay it out: a cut that loses only the colour map keeps every strip whole.
    indices = bytes((x + y) % 4 for y in range(8) for x in range(8))
    ifd_offset = 8 + len(indices)
    entries = [(256, 3, 8), (257, 3, 8), (258, 3, 8), (259, 3, 1), (262, 3, 3), (273, 4, 8), (277, 3, 1),
               (278, 3, 8), (279, 4, len(indices)), (284, 3, 1), (320, 3, None)]
    map_offset = ifd_offset + 2 + 12 * len(entries) + 4
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        if value is None:
            ifd += struct.pack("<HHII", tag, kind, len(colormap), map_offset)
        elif kind == 3:
            ifd += struct.pack("<HHIHH", tag, kind, 1, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, 1, value)
    ifd += struct.pack("<I", 0)
    write("palette.tif", b"II*\x00" + struct.pack("<I", ifd_offset) + indices + ifd +
          b"".join(struct.pack("<H", v) for v in colormap))
    # Tiled, claiming 2048x15624 pixels in 1024x1024 uncompressed tiles, with no tile data in the file:
    # every tile points past the end. Decoding must not allocate the 128 MB raster.
    tiles = 2 * 16
    write("oversized_tiled.tif", tiff([
        (256, 3, 2048), (257, 3, 15624), (258, 3, [8, 8, 8]), (259, 3, 1), (262, 3, 2), (277, 3, 3),
        (284, 3, 1), (322, 3, 1024), (323, 3, 1024),
        (324, 4, [4096 + i * 3 * 1024 * 1024 for i in range(tiles)]), (325, 4, [3 * 1024 * 1024] * tiles),
    ], []))
    # 32x16 RGB in two 16x16 uncompressed tiles of 768 bytes, a size that is no multiple of 1 KiB; the
    # second tile's byte count (1024) is larger than it needs, padded as some writers pad to a sector.
    # Pixel (x, y) is (x * 8, y * 16, 255 - x * 8).
    tiles = [bytes(v for y in range(16) for x in range(left, left + 16) for v in (x * 8, y * 16, 255 - x * 8))
             for left in (0, 16)]
    tiles[1] += b"\xA5" * 256
    write("padded_tiled.tif", tiff([
        (256, 3, 32), (257, 3, 16), (258, 3, [8, 8, 8]), (259, 3, 1), (262, 3, 2), (277, 3, 3), (284, 3, 1),
        (322, 3, 16), (323, 3, 16), (324, 4, [("blob", 0), ("blob", 1)]), (325, 4, [len(t) for t in tiles]),
    ], tiles))
    # 2x2 uncompressed 24-bit TGA, bottom-left origin, stored blue-green-red, with a 3-byte image ID.
    tga("rgb_uncompressed.tga", 2, 24, 2, 2,
        [0x10, 0x20, 0x30, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00], image_id=b"abc")
    # 3x2 run-length 32-bit TGA, top-left origin: a run of 3, then 2 literals, and a last run that
    # overshoots the 6 pixels.
    tga("rgba_rle.tga", 10, 32, 3, 2,
        [0x82, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12, 0x85, 13, 14, 15, 16], descriptor=0x28)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the small PNG, TIFF and TGA files under tests/fixtures/images/ that the image tests decode.

Standard library only: every byte is laid out here, independently of the codec libraries the engine
uses, so the tests compare the engine's decoders against files made another way. JPEG and WebP inputs
are made inside the tests with the libraries' own encoders. Run from anywhere; rewrites the files.
"""
import os
import struct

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
    # 2x2 uncompressed 24-bit TGA, bottom-left origin, stored blue-green-red, with a 3-byte image ID.
    tga("rgb_uncompressed.tga", 2, 24, 2, 2,
        [0x10, 0x20, 0x30, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00], image_id=b"abc")
    # 3x2 run-length 32-bit TGA, top-left origin: a run of 3, then 2 literals, and a last run that
    # overshoots the 6 pixels.
    tga("rgba_rle.tga", 10, 32, 3, 2,
        [0x82, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12, 0x85, 13, 14, 15, 16], descriptor=0x28)


if __name__ == "__main__":
    main()

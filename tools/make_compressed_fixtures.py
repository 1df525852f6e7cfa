#!/usr/bin/env python3
"""Writes the small GPU texture containers under tests/fixtures/compressed/ that the image and texture
tests load: PVR (versions 2 and 3), PKM, DDS and KTX. tools/make_fuzz_corpus.py copies them into the
compressed-image fuzz target's seeds.

Standard library only. The block data comes from the tiny encoders below, which write solid-colour
blocks of each format by hand (every pixel of a block picks the same palette entry), so the decoded
pixels are known exactly. Run from anywhere; rewrites the files.
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "tests", "fixtures", "compressed")

RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
YELLOW, CYAN, MAGENTA = (255, 255, 0), (0, 255, 255), (255, 0, 255)


def rgb565(rgb):
    r, g, b = rgb
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


# ---- S3TC: two 5-6-5 end points and 2-bit indices; index 0 everywhere selects the first end point.

def dxt1_block(rgb):
    c0 = rgb565(rgb)
    # c0 > c1 keeps the four-colour palette, so index 0 is the opaque first end point.
    return struct.pack("<HHI", c0, 0, 0) if c0 > 0 else struct.pack("<HHI", 0, 0, 0)


def dxt3_block(rgb, alpha_rows):
    """alpha_rows: four 4-bit alphas, one per pixel row."""
    bits = 0
    for y, a in enumerate(alpha_rows):
        for x in range(4):
            bits |= (a & 0xF) << (4 * (y * 4 + x))
    return struct.pack("<Q", bits) + struct.pack("<HHI", rgb565(rgb), 0, 0)


def dxt5_block(rgb, alpha):
    # Both alpha end points equal and every 3-bit index 0: alpha is the first end point.
    return bytes([alpha, alpha]) + bytes(6) + struct.pack("<HHI", rgb565(rgb), 0, 0)


# ---- ATC: with the mode bit clear, index 3 selects the second colour, a 5-6-5 word whose low five
# bits land in the first channel.

def atc_colour(rgb):
    r, g, b = rgb
    second = (r >> 3) | (g >> 2) << 5 | (b >> 3) << 11
    return struct.pack("<HHI", 0, second, 0xFFFFFFFF)


def atc_interpolated_block(rgb, alpha):
    return bytes([alpha, alpha]) + bytes(6) + atc_colour(rgb)


# ---- ETC1: individual mode, both halves one 4-bit colour, table 0, every index 0 (modifier +2).

def etc1_block(rgb):
    r, g, b = (c >> 4 for c in rgb)
    return bytes([r << 4 | r, g << 4 | g, b << 4 | b, 0]) + bytes(4)


# ---- PVRTC: both block colours opaque and equal, modulation 0 (colour A). Blocks in twiddled order.

def pvrtc_block(rgb):
    r, g, b = rgb
    colour_b = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)
    colour_a = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 4) << 1
    return struct.pack("<II", 0, colour_b << 16 | colour_a)


def twiddle(x, y, across, down):
    shared = min(across, down).bit_length() - 1
    index = 0
    for i in range(shared):
        index |= ((y >> i) & 1) << (2 * i) | ((x >> i) & 1) << (2 * i + 1)
    rest = (x if across > down else y) >> shared
    return index | rest << (2 * shared)


def pvrtc_data(blocks):
    """blocks: rows of block colours (row 0 at the top)."""
    down, across = len(blocks), len(blocks[0])
    order = [None] * (across * down)
    for y in range(down):
        for x in range(across):
            order[twiddle(x, y, across, down)] = pvrtc_block(blocks[y][x])
    return b"".join(order)


# ---- containers

def pvr_v2(code, width, height, payload, data_length=None):
    data_length = len(payload) if data_length is None else data_length
    header = struct.pack("<IIIIIII", 52, height, width, 0, code, data_length, 32)
    header += bytes(16) + b"PVR!" + struct.pack("<I", 1)
    return header + payload


def pvr_v3(pixel_format, width, height, levels, payload, flags=0, metadata=b""):
    header = struct.pack("<IIQIIIIIIIII", 0x03525650, flags, pixel_format, 0, 0, height, width, 1, 1, 1, levels,
                         len(metadata))
    return header + metadata + payload


def dds(fourcc, width, height, mipmaps, payload):
    header = b"DDS " + struct.pack("<IIIIIII", 124, 0x000A1007, height, width, 0, 0, mipmaps) + bytes(44)
    header += struct.pack("<II", 32, 4) + fourcc + bytes(20) + struct.pack("<IIIII", 0x401008, 0, 0, 0, 0)
    assert len(header) == 128
    return header + payload


def ktx(internal_format, base_format, width, height, levels, key_values=b""):
    identifier = bytes([0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A])
    header = identifier + struct.pack("<13I", 0x04030201, 0, 1, 0, internal_format, base_format, width, height, 0,
                                      0, 1, len(levels), len(key_values))
    body = b"".join(struct.pack("<I", len(level)) + level for level in levels)
    return header + key_values + body


def pkm(width, height, payload):
    padded_w, padded_h = (width + 3) // 4 * 4, (height + 3) // 4 * 4
    return b"PKM 10" + struct.pack(">HHHHH", 0, padded_w, padded_h, width, height) + payload


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    quadrants = [[RED, GREEN], [BLUE, WHITE]]

    # PVR version 2: RGBA8888 2x2 with a 1x1 level; PVRTC 4 bits 8x8 in quadrants; no level data.
    level0 = bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255])
    write("rgba_mips_v2.pvr", pvr_v2(0x12, 2, 2, level0 + bytes([10, 20, 30, 40])))
    write("pvrtc4_v2.pvr", pvr_v2(0x19, 8, 8, pvrtc_data(quadrants)))
    write("empty_v2.pvr", pvr_v2(0x12, 2, 2, b""))

    # PVR version 3: RGBA8888 2x1 with metadata and the premultiplied flag; ETC1 8x8 down to 1x1;
    # PVRTC 2 bits 16x8 in quadrants.
    write("premultiplied_v3.pvr", pvr_v3(0x0808080861626772, 2, 1, 1, bytes([50, 60, 70, 128, 1, 2, 3, 255]),
                                         flags=2, metadata=b"PVR\x03" + struct.pack("<II", 0, 0)))
    etc_levels = b"".join(etc1_block(c) for c in (RED, GREEN, BLUE, WHITE))
    etc_levels += etc1_block(YELLOW) + etc1_block(CYAN) + etc1_block(MAGENTA)
    write("etc1_mips_v3.pvr", pvr_v3(6, 8, 8, 4, etc_levels))
    write("pvrtc2_v3.pvr", pvr_v3(1, 16, 8, 1, pvrtc_data(quadrants)))

    # PKM: 5x5 ETC1, four blocks in quadrants over the padded 8x8.
    write("etc1_5x5.pkm", pkm(5, 5, b"".join(etc1_block(c) for c in (RED, GREEN, BLUE, WHITE))))

    # DDS: DXT1 8x8 in quadrants with levels 4x4 yellow, 2x2 cyan, 1x1 magenta; DXT3 4x4 red with
    # alpha 15, 10, 5, 0 by row; DXT5 6x8 with mipmap count 0, 2x2 blocks in quadrants, alpha 200.
    dxt1 = b"".join(dxt1_block(c) for c in (RED, GREEN, BLUE, WHITE))
    dxt1 += dxt1_block(YELLOW) + dxt1_block(CYAN) + dxt1_block(MAGENTA)
    write("dxt1_mips.dds", dds(b"DXT1", 8, 8, 4, dxt1))
    write("dxt3.dds", dds(b"DXT3", 4, 4, 1, dxt3_block(RED, (15, 10, 5, 0))))
    write("dxt5_6x8.dds", dds(b"DXT5", 6, 8, 0, b"".join(dxt5_block(c, 200) for c in (RED, GREEN, BLUE, WHITE))))

    # KTX: ATC RGB 8x4 (red | blue) with 16 bytes of key-value data; ATC interpolated alpha 4x4 green,
    # alpha 64, with levels 2x2 and 1x1.
    key_values = struct.pack("<I", 10) + b"Orient\x00S=r" + bytes(2)
    write("atc_rgb.ktx", ktx(0x8C92, 0x1907, 8, 4, [atc_colour(RED) + atc_colour(BLUE)], key_values))
    alpha_block = atc_interpolated_block(GREEN, 64)
    write("atc_alpha_mips.ktx", ktx(0x87EE, 0x1908, 4, 4, [alpha_block, alpha_block, alpha_block]))


if __name__ == "__main__":
    main()

"""A PNG encoder for the fixture tools: standard library only, every byte laid out here, independently
of the codec libraries the engine decodes with."""
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode(width, height, bit_depth, color_type, rows, extra_chunks=(), level=-1):
    """The bytes of a PNG whose scanlines are `rows` (byte sequences, top row first, filter type 0),
    with `extra_chunks` ((kind, payload) pairs such as PLTE and tRNS) between IHDR and IDAT."""
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0))
    for kind, payload in extra_chunks:
        data += _chunk(kind, payload)
    return data + _chunk(b"IDAT", zlib.compress(raw, level)) + _chunk(b"IEND", b"")

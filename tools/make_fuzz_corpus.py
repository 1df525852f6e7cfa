#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets under tests/fuzz/corpus/<name>/.

Standard library only. Seeds are small valid inputs (and a few near misses) of each format: the test
fixtures where they exist, bytes laid out here otherwise. Run from anywhere; rewrites every folder.
"""
import base64
import gzip
import io
import os
import shutil
import struct
import zipfile
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FIXTURES = os.path.join(ROOT, "tests", "fixtures")
OUT = os.path.join(ROOT, "tests", "fuzz", "corpus")


def tiny_jpeg():
    """8x8 grey baseline JPEG: unit quantisation, one-code Huffman tables, one block of DC 0 and EOB."""
    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload
    one_code = bytes([1] + [0] * 15)
    return (b"\xFF\xD8"
            + segment(0xDB, b"\x00" + b"\x01" * 64)
            + segment(0xC0, struct.pack(">BHHB", 8, 8, 8, 1) + b"\x01\x11\x00")
            + segment(0xC4, b"\x00" + one_code + b"\x00")
            + segment(0xC4, b"\x10" + one_code + b"\x00")
            + segment(0xDA, b"\x01\x01\x00\x00\x3F\x00")
            + b"\x3F\xFF\xD9")


class Bits:
    """Little-endian bit writer, as the lossless WebP bit stream packs its fields."""
    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, value, width):
        self.value |= value << self.count
        self.count += width

    def bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


def tiny_webp(width, height, argb):
    """Lossless WebP of one colour: no transforms, no colour cache, five one-symbol prefix codes."""
    bits = Bits()
    bits.put(0x2F, 8)
    bits.put(width - 1, 14)
    bits.put(height - 1, 14)
    bits.put(1, 1)  # alpha used
    bits.put(0, 3)  # version
    bits.put(0, 1)  # no transform
    bits.put(0, 1)  # no colour cache
    bits.put(0, 1)  # no meta prefix codes
    a, r, g, b = (argb >> 24) & 255, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
    for symbol in (g, r, b, a):
        bits.put(1, 1)  # simple code
        bits.put(0, 1)  # one symbol
        bits.put(1, 1)  # eight bits wide
        bits.put(symbol, 8)
    bits.put(1, 1)  # distance code: simple, one symbol of one bit
    bits.put(0, 1)
    bits.put(0, 1)
    bits.put(0, 1)
    payload = bits.bytes()
    chunk = b"VP8L" + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) % 2 else b"")
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"WEBP" + chunk


def ccz(plain):
    packed = zlib.compress(plain, 9)
    return b"CCZ!" + struct.pack(">HHII", 0, 2, 0, len(plain)) + packed


def plist(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">' + body + '</plist>\n').encode()


EVERY_TYPE = plist("<dict><key>name</key><string>a &amp; b</string><key>count</key><integer>-42</integer>"
                   "<key>scale</key><real>1.5e-3</real><key>on</key><true/><key>off</key><false/>"
                   "<key>list</key><array><integer>1</integer><string>two</string><dict/></array>"
                   "<key>blob</key><data>AAEC</data><key>when</key><date>2020-01-01T00:00:00Z</date></dict>")


def zip_archive():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        archive.writestr(zipfile.ZipInfo("stored.txt"), b"plain text", compress_type=zipfile.ZIP_STORED)
        archive.writestr(zipfile.ZipInfo("deflated.bin"), bytes(range(64)) * 4, compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr(zipfile.ZipInfo("folder/empty"), b"", compress_type=zipfile.ZIP_STORED)
    return out.getvalue()


SKELETON_ESCAPES = b'{"a\\u00e9": "\\ud83d\\ude00\\n\\"x", "b": "\\u12'
SKELETON_MINIMAL = (b'{"bones": [{"name": "root"}, {"name": "b", "parent": "root", "length": 5}],'
                    b' "slots": [{"name": "s", "bone": "b", "attachment": "red"}],'
                    b' "skins": {"default": {"s": {"red": {"width": 8, "height": 8}}}},'
                    b' "animations": {"a": {"bones": {"b": {"rotate": [{"time": 0, "angle": 0},'
                    b' {"time": 1, "angle": 90}]}}}}}')


COURSE_ENTRY = (b'[{"lvl":0,"weight":3,"name":"coins","offset":600,"tail":150,'
                b'"objects":[{"t":7,"offset":0,"l":true},{"t":7,"offset":80,"l":true}]},'
                b'{"lvl":1,"weight":1,"name":"ball","offset":500,"tail":200,"objects":[{"t":3,"offset":0,"l":false}]},'
                b'{"lvl":-1,"weight":0,"name":"bad","offset":-5,"tail":1e999,"objects":[{"t":9,"offset":"x","l":1}]}]')


def course_archive():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name in ["all"] + ["d%d" % day for day in range(1, 8)]:
            archive.writestr(zipfile.ZipInfo(name + ".json"), COURSE_ENTRY, compress_type=zipfile.ZIP_DEFLATED)
    return out.getvalue()


def fixture_files(folder, suffixes):
    path = os.path.join(FIXTURES, folder)
    return {name: open(os.path.join(path, name), "rb").read()
            for name in sorted(os.listdir(path)) if name.endswith(suffixes)}


def corpora():
    images = fixture_files("images", (".png", ".tif", ".tga"))
    images["tiny.jpg"] = tiny_jpeg()
    images["tiny.webp"] = tiny_webp(2, 1, 0x80FF4020)
    images["grey.png.gz"] = gzip.compress(images["grey.png"], mtime=0)
    images["grey.png.ccz"] = ccz(images["grey.png"])

    text = b"The quick brown fox jumps over the lazy dog. " * 4
    sheets = fixture_files("sheets", (".plist",))
    skeleton = fixture_files("skeleton", (".json",))
    atlases = fixture_files("skeleton", (".atlas",))
    return {
        "image": images,
        "compressed_image": fixture_files("compressed", (".pvr", ".pkm", ".dds", ".ktx")),
        "inflate": {"text.zlib": zlib.compress(text), "text.gz": gzip.compress(text, mtime=0),
                    "text.ccz": ccz(text), "raw.deflate": zlib.compress(text)[2:-4],
                    "cut.gz": gzip.compress(text, mtime=0)[:30]},
        "base64": {"text": base64.b64encode(b"any carnal pleasure."), "padded": b"YQ==",
                   "lines": base64.encodebytes(bytes(range(100))), "bad": b"Y===", "junk": b"a$b%c^d"},
        "utf": {"ascii": b"hello", "mixed": "héllo wörld — 你好 😀".encode(), "bom16": b"\xFF\xFEh\x00i\x00",
                "surrogate": b"\xED\xA0\x80", "overlong": b"\xC0\xAF", "cut": "😀".encode()[:3],
                "space": " \u3000x\u00a0 ".encode()},
        "label_text": {"ascii": b"00042m", "mixed": "héllo wörld — 你好 😀".encode(), "nul": b"ab\x00cd",
                       "surrogate": b"\xED\xA0\x80", "overlong": b"\xE0\x80\xAF", "cut": "😀".encode()[:3],
                       "past_max": b"\xF4\x90\x80\x80", "lines": "一二三\n四 五六\n".encode()},
        "geometry": {"point": b"{1,2}", "size": b"{ 3.5 , -4 }", "rect": b"{{1,2},{3,4}}",
                     "junk": b"junk{1e9,2}more", "open": b"{{1,2},{3"},
        "plist": dict(sheets, **{"every_type.plist": EVERY_TYPE,
                                 "array.plist": plist("<array><string>x</string></array>"),
                                 "deep.plist": plist("<dict><key>a</key>" * 8 + "<dict/>" + "</dict>" * 8)}),
        "sprite_sheet": sheets,
        "particles": {name: data for name, data in fixture_files("particles", (".plist",)).items()
                      if name != "inflation_bomb.plist"},
        "zip_entry": {"archive.zip": zip_archive()},
        "course_archive": {"maps.zip": course_archive(), "cut.zip": course_archive()[:200],
                           "patterns.json": COURSE_ENTRY},
        "bmfont": fixture_files("fonts", (".fnt",)),
        "skeleton_parser": {"fixture.json": skeleton["fixture.json"], "escapes.json": SKELETON_ESCAPES,
                            "numbers.json": b"[-1.9, 3e9, 1e-3, 0x10, -0, true, false, null]",
                            "deep.json": b"[" * 40 + b"]" * 40},
        "skeleton_atlas": dict(atlases, **{"crlf.atlas": atlases["fixture.atlas"].replace(b"\n", b"\r\n"),
                                           "cut.atlas": atlases["fixture.atlas"][:200]}),
        "skeleton_json": {"fixture.json": skeleton["fixture.json"], "minimal.json": SKELETON_MINIMAL},
        "movie": fixture_files("video", (".avi",)),
        "save_file": {"styled": b"\x01" + b'{\n   "coins" : 120,\n   "lock_2" : false,\n   "theme" : 7\n}\n',
                      "wrong_types": b"\x01" + b'{"coins":"x","lastGift":1e20,"lock_3":0,"played":[1]}',
                      "array_root": b"\x01[]", "raw": b"\x00" + bytes(range(24)),
                      "backup": b"\x02" + b'{"coins":5,"lastGift":4102444800}'},
        "settings": {"store": b"\x00" + plist("<dict><key>sound</key><true/><key>best</key><integer>7</integer>"
                                              "<key>coins</key><integer>2</integer></dict>"),
                     "legacy": b"\x01" + b'<?xml version="1.0" encoding="UTF-8"?>\n<userDefaultRoot>'
                                         b"<sound>true</sound><best>42abc</best><k/></userDefaultRoot>\n"},
    }


def main():
    for name, files in corpora().items():
        folder = os.path.join(OUT, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for file_name, data in files.items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()

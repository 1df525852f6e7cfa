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


def ttf(units_per_em, glyphs, ascent, descent):
    """A minimal TrueType font (head, hhea, maxp, hmtx, loca, glyf, a format-4 cmap, post). glyphs is a list of
    (character code or None, advance, [contours of on-curve (x, y) points]); the first is .notdef."""
    def checksum(data):
        data += b"\0" * (-len(data) % 4)
        return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF
    glyf = b""
    loca = []
    boxes = []
    for code, advance, contours in glyphs:
        loca.append(len(glyf))
        if not contours:
            boxes.append((0, 0, 0, 0))
            continue
        points = [p for c in contours for p in c]
        xs = [p[0] for p in points]; ys = [p[1] for p in points]
        box = (min(xs), min(ys), max(xs), max(ys)); boxes.append(box)
        data = struct.pack(">hhhhh", len(contours), *box)
        end = -1
        for c in contours:
            end += len(c); data += struct.pack(">H", end)
        data += struct.pack(">H", 0)  # no instructions
        data += bytes([1] * len(points))  # on-curve, 16-bit deltas
        last = 0
        for x in xs: data += struct.pack(">h", x - last); last = x
        last = 0
        for y in ys: data += struct.pack(">h", y - last); last = y
        data += b"\0" * (-len(data) % 2)
        glyf += data
    loca.append(len(glyf))
    n = len(glyphs)
    xmin = min(b[0] for b in boxes); ymin = min(b[1] for b in boxes)
    xmax = max(b[2] for b in boxes); ymax = max(b[3] for b in boxes)
    tables = {}
    tables[b"head"] = struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, units_per_em, 0, 0,
                                  xmin, ymin, xmax, ymax, 0, 8, 2, 1, 0)
    tables[b"hhea"] = struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, ascent, -descent, 0, max(g[1] for g in glyphs),
                                  xmin, 0, xmax, 1, 0, 0, 0, 0, 0, 0, 0, n)
    tables[b"maxp"] = struct.pack(">IHHHHHHHHHHHHHH", 0x10000, n, 64, 8, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    tables[b"hmtx"] = b"".join(struct.pack(">Hh", g[1], b[0]) for g, b in zip(glyphs, boxes))
    tables[b"loca"] = b"".join(struct.pack(">I", o) for o in loca)
    tables[b"glyf"] = glyf
    # cmap: format 4, Unicode BMP (3, 1), one segment per mapped code plus the end segment.
    mapped = sorted((g[0], i) for i, g in enumerate(glyphs) if g[0] is not None)
    segs = [(c, c, (i - c) & 0xFFFF) for c, i in mapped] + [(0xFFFF, 0xFFFF, 1)]
    seg2 = len(segs) * 2
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * len(segs), 0, seg2, 2, 0, 0)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
    sub += b"".join(struct.pack(">H", d) for _, _, d in segs)
    sub += b"\0\0" * len(segs)
    tables[b"cmap"] = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    tables[b"post"] = struct.pack(">IIhhIIIII", 0x30000, 0, 0, 0, 0, 0, 0, 0, 0)
    tags = sorted(tables)
    out = struct.pack(">IHHHH", 0x10000, len(tags), 64, 2, len(tags) * 16 - 64)
    offset = 12 + 16 * len(tags)
    directory = b""; body = b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + directory + body

def square(x0, y0, x1, y1):
    return [[(x0, y0), (x0, y1), (x1, y1), (x1, y0)]]


def font_seeds():
    """Fonts for the TrueType back end: two tiny TrueType fonts, one of ordinary letters and one whose
    glyphs (640 units in a 64-unit em) dwarf its line, and the BDF fixtures with an empty and a huge glyph."""
    small = ttf(1000, [(None, 500, []), (ord("A"), 600, square(50, 0, 550, 700)), (ord(" "), 300, [])], 800, 200)
    huge = ttf(64, [(None, 32, []), (ord("W"), 700, square(0, 0, 640, 640)), (ord("i"), 20, square(2, 0, 18, 40))],
               52, 12)
    return dict(fixture_files("fonts", (".bdf",)), **{"small.ttf": small, "huge.ttf": huge})


def char_map_seeds():
    """The char-map fixtures, naming the target's own image."""
    return {name: data.replace(b"charmap.png", b"map.png")
            for name, data in fixture_files("fonts", (".plist",)).items() if name.startswith("charmap")}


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


def plain_png(width, height, channels, filters, chunks=b""):
    """An 8-bit PNG of `channels` (1, 2, 3, 4) whose rows use `filters` in turn (0 to 4)."""
    colour_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    stride = width * channels
    rows = [bytes((x * 7 + y * 13 + x * y) % 256 for x in range(stride)) for y in range(height)]

    def paeth(a, b, c):
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        return a if pa <= pb and pa <= pc else (b if pb <= pc else c)

    raw = b""
    for y, row in enumerate(rows):
        above = rows[y - 1] if y > 0 else bytes(stride)
        kind = filters[y % len(filters)]
        out = bytearray()
        for i, value in enumerate(row):
            a = row[i - channels] if i >= channels else 0
            b = above[i]
            c = above[i - channels] if i >= channels else 0
            predicted = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            out.append((value - predicted) % 256)
        raw += bytes([kind]) + bytes(out)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunks + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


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
        "plain_png": dict(fixture_files("images", (".png",)), **{
            "rgba_filters.png": plain_png(7, 5, 4, [0, 1, 2, 3, 4]),
            "rgb_paeth.png": plain_png(5, 3, 3, [4]),
            "grey_average.png": plain_png(9, 4, 1, [3, 1]),
            "grey_alpha_up.png": plain_png(3, 6, 2, [2]),
            "rgb_palette.png": plain_png(4, 2, 3, [1], struct.pack(">I", 3) + b"PLTE\x01\x02\x03" + b"\x00" * 4)}),
        "inflate": {"text.zlib": zlib.compress(text), "text.gz": gzip.compress(text, mtime=0),
                    "text.ccz": ccz(text), "raw.deflate": zlib.compress(text)[2:-4],
                    "cut.gz": gzip.compress(text, mtime=0)[:30],
                    # a gzip stream that inflates to nothing, followed by other bytes
                    "empty_then_bytes.gz": base64.b64decode("H4sIAAAA8wAAAgMAAAAAAAAAAAAAAAAAAAAAAAAAAABIKsovzx8="),
                    "empty.ccz": ccz(b"")},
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
        "truetype_font": font_seeds(),
        "char_map": char_map_seeds(),
        "console": {"swipe": b"touch swipe 0 0 4 2", "huge_swipe": b"touch swipe 0 0 16777217 5",
                    "tap": b"touch tap 10 20", "touch_help": b"touch -h", "director": b"director help",
                    "resolution": b"resolution 240 160 0", "help": b"help", "debugmsg": b"debugmsg on",
                    "fileutils": b"fileutils flush", "projection": b"projection 4d",
                    "upload": b"upload\nnotes.txt " + base64.b64encode(b"uploaded text") + b"\n"},
        "save_file": {"styled": b"\x01" + b'{\n   "coins" : 120,\n   "lock_2" : false,\n   "theme" : 7\n}\n',
                      "wrong_types": b"\x01" + b'{"coins":"x","lastGift":1e20,"lock_3":0,"played":[1]}',
                      "array_root": b"\x01[]", "raw": b"\x00" + bytes(range(24)),
                      "backup": b"\x02" + b'{"coins":5,"lastGift":4102444800}'},
        "leaderboard": {"board.json": b'[{"board":"zvk.weekly","score":12,"player":"p","time":1700000000}]\n',
                        "wrong_type": b'{"board":"zvk.weekly"}', "cut": b'[{"board":"zvk.weekly","sc',
                        "empty": b"[]", "score_text": b'[{"board":"b","score":"9","player":"p","time":1}]',
                        "bad_utf8": b'[{"board":"zvk.weekly","player":"\xff\xfe\xc0bad","score":1,"time":1},'
                                    b'{"board":"zvk.weekly","player":"ok","score":2,"time":2}]',
                        "no_comma": b'[{"board":"zvk.weekly","player":"ada","score":1,"time":1}\n'
                                    b'{"board":"zvk.weekly","player":"bob","score":2,"time":2},,'
                                    b'{"board":"zvk.weekly","player":"c","score":3,"time":3}}]',
                        "open_bracket": b'[\n{"board":"zvk.weekly","player":"ada","score":1,"time":1700000000},\n'
                                        b'{"board":"zvk.weekly","player":"bob","score":5,"extra":[1,2,"time":1},\n'
                                        b'{"board":"zvk.weekly","player":"eve\\n","score":2,"time":1700000000}\n]\n',
                        "array_between": b'[\n{"board":"w","player":"a","score":1,{"x":[0,\n'
                                         b'{"board":"w","player":"b","score":2,"time":2},\n'
                                         b'0]}oard":"w","player":"d","score":4,"time":4},\n'
                                         b'{"board":"w","player":"e","score":5,"time":5}\n]\n',
                        "run_together": b'x[[\n{"board":"w","player":"b","score":2,"time":2   ,\n'
                                        b'  "player":"c","score":3,"time":3},\n"{"board":"w","player":"d",'
                                        b'"score":4,"time":4}]{"board":"w","player":",{,{","score":5,"time":5}]]'},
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

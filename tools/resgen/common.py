"""Shared pieces of the resource builders: the palette, cairo drawing helpers, PNG and JPEG writing,
property lists, and the page packer. Everything is deterministic: no clocks, no unseeded randomness,
fixed encoder settings."""
import io
import math
import os
import struct
import zlib
from xml.sax.saxutils import escape

import cairo
import numpy as np
from PIL import Image

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")


def hexrgb(h, a=1.0):
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


# One palette for everything.
P = {
    "ink": hexrgb("2B2D42"),
    "white": hexrgb("FFFFFF"),
    "cream": hexrgb("FFF4DC"),
    "red": hexrgb("E84A5F"),
    "darkred": hexrgb("A8263A"),
    "orange": hexrgb("FF8C42"),
    "yellow": hexrgb("FFD23F"),
    "gold": hexrgb("F4B400"),
    "green": hexrgb("3BB273"),
    "darkgreen": hexrgb("1E7A4C"),
    "teal": hexrgb("5ACFC7"),
    "blue": hexrgb("3E7CB1"),
    "sky": hexrgb("8FD6F5"),
    "navy": hexrgb("1B2A59"),
    "purple": hexrgb("7B4FA0"),
    "pink": hexrgb("F7A1C4"),
    "brown": hexrgb("8D5B3B"),
    "tan": hexrgb("DFBD77"),
    "sand": hexrgb("F0D9A0"),
    "grey": hexrgb("9AA1AC"),
    "darkgrey": hexrgb("5C6370"),
    "ice": hexrgb("DDF3FF"),
    "skin": hexrgb("F5C99B"),
    "black": hexrgb("14141E"),
}


def col(name, a=1.0):
    c = P[name]
    return (c[0], c[1], c[2], a)


def shade(c, f):
    """Darker (f < 1) or lighter (f > 1) version of a colour."""
    if f <= 1:
        return (c[0] * f, c[1] * f, c[2] * f, c[3])
    t = f - 1
    return (c[0] + (1 - c[0]) * t, c[1] + (1 - c[1]) * t, c[2] + (1 - c[2]) * t, c[3])


def grey_of(c):
    v = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]
    v = 0.35 + v * 0.35
    return (v, v, v, c[3])


# ---------------------------------------------------------------- canvases

class Canvas:
    """A w x h ARGB surface and its context, with y growing downward as cairo has it."""

    def __init__(self, w, h):
        self.w, self.h = int(w), int(h)
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, self.w, self.h)
        self.cr = cairo.Context(self.surface)
        self.cr.set_antialias(cairo.ANTIALIAS_GRAY)

    def rgba(self):
        """Straight-alpha RGBA array (h, w, 4) of the surface."""
        self.surface.flush()
        stride = self.surface.get_stride()
        buf = np.frombuffer(self.surface.get_data(), dtype=np.uint8).reshape(self.h, stride)[:, : self.w * 4]
        bgra = buf.reshape(self.h, self.w, 4).astype(np.uint32)
        a = bgra[:, :, 3]
        out = np.zeros((self.h, self.w, 4), dtype=np.uint8)
        nz = a > 0
        for src, dst in ((2, 0), (1, 1), (0, 2)):
            ch = np.zeros_like(a)
            ch[nz] = np.minimum(255, (bgra[:, :, src][nz] * 255 + a[nz] // 2) // a[nz])
            out[:, :, dst] = ch
        out[:, :, 3] = a
        return out


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(rgba):
    h, w = rgba.shape[0], rgba.shape[1]
    raw = b"".join(b"\x00" + rgba[y].tobytes() for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b""))


def write(relative, data):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_png(relative, canvas_or_rgba):
    rgba = canvas_or_rgba.rgba() if isinstance(canvas_or_rgba, Canvas) else canvas_or_rgba
    write(relative, png_bytes(rgba))


def write_jpg(relative, canvas):
    rgba = canvas.rgba()
    img = Image.fromarray(rgba[:, :, :3].copy(), "RGB")
    out = io.BytesIO()
    img.save(out, format="JPEG", quality=85, optimize=False, progressive=False, subsampling=2)
    write(relative, out.getvalue())


# ---------------------------------------------------------------- drawing helpers

def rrect(cr, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def fill(cr, c):
    cr.set_source_rgba(*c)
    cr.fill()


def fill_stroke(cr, c, line=None, width=4):
    cr.set_source_rgba(*c)
    if line is None:
        cr.fill()
        return
    cr.fill_preserve()
    cr.set_source_rgba(*line)
    cr.set_line_width(width)
    cr.stroke()


def circle(cr, x, y, r):
    cr.new_sub_path()
    cr.arc(x, y, r, 0, 2 * math.pi)


def ellipse(cr, x, y, rx, ry):
    cr.save()
    cr.translate(x, y)
    cr.scale(rx, ry)
    cr.new_sub_path()
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()


def poly(cr, pts):
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    cr.close_path()


def star(cr, x, y, r, inner=0.45, points=5, rot=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = rot + i * math.pi / points
        pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
    poly(cr, pts)


_FONT_OPTIONS = cairo.FontOptions()
_FONT_OPTIONS.set_antialias(cairo.ANTIALIAS_GRAY)
_FONT_OPTIONS.set_hint_style(cairo.HINT_STYLE_NONE)
_FONT_OPTIONS.set_hint_metrics(cairo.HINT_METRICS_OFF)


def _font(cr, size, cjk):
    family = "WenQuanYi Zen Hei" if cjk else "DejaVu Sans"
    cr.select_font_face(family, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(size)
    cr.set_font_options(_FONT_OPTIONS)


def text(cr, s, x, y, size, c, outline=None, width=None, max_w=None, cjk=None):
    """Centred text with its middle at (x, y), optionally outlined, shrunk to fit max_w."""
    if cjk is None:
        cjk = any(ord(ch) > 0x2E80 for ch in s)
    _font(cr, size, cjk)
    ext = cr.text_extents(s)
    if max_w and ext.width > max_w:
        size = size * max_w / ext.width
        _font(cr, size, cjk)
        ext = cr.text_extents(s)
    tx = x - ext.width / 2 - ext.x_bearing
    ty = y - ext.height / 2 - ext.y_bearing
    cr.move_to(tx, ty)
    cr.text_path(s)
    if outline:
        cr.set_source_rgba(*outline)
        cr.set_line_width(width or size * 0.16)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.stroke_preserve()
    cr.set_source_rgba(*c)
    cr.fill()


# ---------------------------------------------------------------- property lists

def plist_value(value, indent):
    pad = "\t" * indent
    if isinstance(value, bool):
        return pad + ("<true/>" if value else "<false/>")
    if isinstance(value, int):
        return pad + "<integer>%d</integer>" % value
    if isinstance(value, float):
        return pad + "<real>%s</real>" % repr(round(value, 6))
    if isinstance(value, str):
        return pad + "<string>%s</string>" % escape(value)
    lines = [pad + "<dict>"]
    for key in value:
        lines.append(pad + "\t<key>%s</key>" % escape(key))
        lines.append(plist_value(value[key], indent + 1))
    lines.append(pad + "</dict>")
    return "\n".join(lines)


def plist_bytes(root):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n' + plist_value(root, 0) + "\n</plist>\n").encode("utf-8")


# ---------------------------------------------------------------- packing

def next_pow2(v):
    p = 1
    while p < v:
        p *= 2
    return p


def pack(sizes, width, pad=2):
    """Shelf packer: sizes is a list of (key, w, h); returns ({key: (x, y)}, used height). Tallest first,
    ties broken by key so the result depends only on the input."""
    order = sorted(sizes, key=lambda s: (-s[2], -s[1], s[0]))
    x = y = shelf = 0
    places = {}
    for key, w, h in order:
        if w + pad > width:
            raise ValueError("%s is wider than the page" % key)
        if x + w + pad > width:
            y += shelf
            x = shelf = 0
        places[key] = (x + pad, y + pad)
        x += w + pad
        shelf = max(shelf, h + pad)
    return places, y + shelf + pad


def pack_page(images, max_width=2048, tight_height=False):
    """images: {key: rgba array}. Chooses the narrowest power-of-two page (square-ish) that holds all.
    With tight_height the page ends below the last shelf (its height a multiple of 4) instead of at the
    next power of two: fewer pixels to decode and upload. Returns (page rgba, {key: (x, y, w, h)})."""
    sizes = [(k, v.shape[1], v.shape[0]) for k, v in images.items()]
    widest = max(s[1] for s in sizes) + 4
    area = sum((s[1] + 2) * (s[2] + 2) for s in sizes)
    width = max(next_pow2(widest), next_pow2(int(math.sqrt(area))))
    while True:
        places, used = pack(sizes, width)
        height = next_pow2(used)
        if height <= width * 2 or width >= max_width:
            break
        width *= 2
    if tight_height:
        height = (used + 3) // 4 * 4
    page = np.zeros((height, width, 4), dtype=np.uint8)
    rects = {}
    for key, (x, y) in places.items():
        img = images[key]
        h, w = img.shape[0], img.shape[1]
        page[y:y + h, x:x + w] = img
        rects[key] = (x, y, w, h)
    return page, rects

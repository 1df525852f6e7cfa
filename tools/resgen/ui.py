"""Buttons, panels and icons shared by the interface sheets."""
import math

import cairo

from .common import Canvas, P, col, shade, rrect, circle, ellipse, poly, fill, fill_stroke, star, text

INK = P["ink"]


def panel(w, h, face="cream", rim="orange", radius=28, title=None, title_c="white"):
    cv = Canvas(w, h)
    cr = cv.cr
    rrect(cr, 4, 10, w - 8, h - 14, radius)
    fill(cr, shade(P[rim], 0.6))
    rrect(cr, 4, 4, w - 8, h - 14, radius)
    fill_stroke(cr, P[rim], INK, 4)
    rrect(cr, 16, 16, w - 32, h - 38, radius * 0.7)
    fill(cr, P[face])
    if title:
        text(cr, title, w / 2, 34, 30, P[title_c], INK, 5)
    return cv


def button(w, h, face, pressed=False, disabled=False, icon=None, label=None, label_size=None, radius=None,
           round_=False, cjk=None):
    """A raised flat button: rim, face and a darker base; the pressed one sits 5 px lower and darker."""
    cv = Canvas(w, h)
    cr = cv.cr
    c = P[face] if isinstance(face, str) else face
    if disabled:
        c = (0.62, 0.64, 0.67, 1)
    if pressed:
        c = shade(c, 0.82)
    drop = 8
    dy = 5 if pressed else 0
    r = radius if radius is not None else min(w, h) * 0.28

    def shape(y0):
        if round_:
            ellipse(cr, w / 2, y0 + (h - drop) / 2, w / 2 - 4, (h - drop) / 2 - 4)
        else:
            rrect(cr, 4, y0 + 4, w - 8, h - drop - 8, r)

    shape(drop)
    fill(cr, shade(c, 0.55))
    shape(dy)
    fill_stroke(cr, c, INK, 4)
    # soft highlight band
    cr.save()
    shape(dy)
    cr.clip()
    rrect(cr, 12, dy + 10, w - 24, (h - drop) * 0.28, r * 0.6)
    cr.set_source_rgba(1, 1, 1, 0.22)
    cr.fill()
    cr.restore()
    cx, cy = w / 2, dy + (h - drop) / 2
    if icon:
        cr.save()
        icon(cr, cx, cy, min(w, h - drop) * 0.34)
        cr.restore()
    if label:
        text(cr, label, cx, cy, label_size or (h - drop) * 0.34, P["white"], INK, None, max_w=w - 30, cjk=cjk)
    return cv


# ---------------------------------------------------------------- icons: draw centred at (x, y), size s

def _wf(cr, c=None):
    fill_stroke(cr, c or P["white"], INK, 3)


def icon_play(cr, x, y, s):
    poly(cr, [(x - s * 0.6, y - s), (x + s, y), (x - s * 0.6, y + s)])
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    _wf(cr)


def icon_pause(cr, x, y, s):
    for dx in (-0.45, 0.15):
        rrect(cr, x + dx * s, y - 0.7 * s, 0.3 * s, 1.4 * s, 4)
        _wf(cr)


def icon_gear(cr, x, y, s):
    teeth = 8
    pts = []
    for i in range(teeth * 4):
        a = i * 2 * math.pi / (teeth * 4)
        r = s * (1.0 if (i % 4) in (0, 1) else 0.75)
        pts.append((x + r * math.cos(a), y + r * math.sin(a)))
    poly(cr, pts)
    _wf(cr)
    circle(cr, x, y, s * 0.32)
    fill_stroke(cr, P["darkgrey"], INK, 3)


def icon_figure(cr, x, y, s):
    circle(cr, x, y - s * 0.45, s * 0.38)
    _wf(cr)
    rrect(cr, x - s * 0.45, y, s * 0.9, s * 0.9, s * 0.3)
    _wf(cr)
    rrect(cr, x - s * 1.1, y + s * 0.05, s * 2.2, s * 0.14, 3)
    _wf(cr, P["yellow"])


def icon_share(cr, x, y, s):
    pts = [(x - s * 0.7, y + s * 0.1), (x + s * 0.7, y - s * 0.6), (x + s * 0.7, y + s * 0.7)]
    cr.move_to(*pts[1])
    cr.line_to(*pts[0])
    cr.line_to(*pts[2])
    cr.set_source_rgba(*INK)
    cr.set_line_width(s * 0.26)
    cr.stroke()
    cr.move_to(*pts[1])
    cr.line_to(*pts[0])
    cr.line_to(*pts[2])
    cr.set_source_rgba(*P["white"])
    cr.set_line_width(s * 0.14)
    cr.stroke()
    for p in pts:
        circle(cr, p[0], p[1], s * 0.3)
        _wf(cr)


def icon_podium(cr, x, y, s):
    for dx, hh, c in ((-0.75, 0.8, "sky"), (0, 1.3, "yellow"), (0.75, 0.55, "orange")):
        rrect(cr, x + (dx - 0.35) * s, y + s * 0.7 - hh * s, 0.7 * s, hh * s, 3)
        _wf(cr, P[c])


def icon_star(cr, x, y, s):
    star(cr, x, y + s * 0.08, s * 1.05)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    _wf(cr, P["yellow"])


def icon_question(cr, x, y, s):
    text(cr, "?", x, y, s * 2.0, P["white"], INK, 4)


def icon_back(cr, x, y, s):
    poly(cr, [(x - s, y), (x - s * 0.1, y - s * 0.8), (x - s * 0.1, y - s * 0.3), (x + s * 0.8, y - s * 0.3),
              (x + s * 0.8, y + s * 0.3), (x - s * 0.1, y + s * 0.3), (x - s * 0.1, y + s * 0.8)])
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    _wf(cr)


def icon_arrow(direction):
    def draw(cr, x, y, s):
        cr.save()
        cr.translate(x, y)
        if direction > 0:
            cr.scale(-1, 1)
        icon_back(cr, 0, 0, s)
        cr.restore()
    return draw


def icon_replay(cr, x, y, s):
    cr.new_sub_path()
    cr.arc(x, y, s * 0.75, -math.pi * 0.35, math.pi * 1.45)
    cr.set_source_rgba(*INK)
    cr.set_line_width(s * 0.42)
    cr.stroke()
    cr.new_sub_path()
    cr.arc(x, y, s * 0.75, -math.pi * 0.35, math.pi * 1.45)
    cr.set_source_rgba(*P["white"])
    cr.set_line_width(s * 0.26)
    cr.stroke()
    a = -math.pi * 0.35
    tx, ty = x + s * 0.75 * math.cos(a), y + s * 0.75 * math.sin(a)
    poly(cr, [(tx - s * 0.45, ty - s * 0.1), (tx + s * 0.3, ty - s * 0.45), (tx + s * 0.2, ty + s * 0.4)])
    _wf(cr)


def icon_speaker(on):
    def draw(cr, x, y, s):
        poly(cr, [(x - s, y - s * 0.35), (x - s * 0.5, y - s * 0.35), (x, y - s * 0.8), (x, y + s * 0.8),
                  (x - s * 0.5, y + s * 0.35), (x - s, y + s * 0.35)])
        _wf(cr)
        if on:
            for r in (0.45, 0.8):
                cr.new_sub_path()
                cr.arc(x + s * 0.1, y, s * r, -0.3 * math.pi, 0.3 * math.pi)
                cr.set_source_rgba(*P["white"])
                cr.set_line_width(s * 0.16)
                cr.stroke()
        else:
            _cross(cr, x + s * 0.55, y, s * 0.35)
    return draw


def icon_note(on):
    def draw(cr, x, y, s):
        ellipse(cr, x - s * 0.45, y + s * 0.55, s * 0.3, s * 0.24)
        _wf(cr)
        ellipse(cr, x + s * 0.45, y + s * 0.4, s * 0.3, s * 0.24)
        _wf(cr)
        poly(cr, [(x - s * 0.2, y + s * 0.55), (x - s * 0.2, y - s * 0.6), (x + s * 0.7, y - s * 0.8),
                  (x + s * 0.7, y + s * 0.4), (x + s * 0.56, y + s * 0.4), (x + s * 0.56, y - s * 0.45),
                  (x - s * 0.06, y - s * 0.3), (x - s * 0.06, y + s * 0.55)])
        _wf(cr)
        if not on:
            _slash(cr, x, y, s)
    return draw


def _cross(cr, x, y, r):
    for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
        cr.move_to(x + a[0] * r, y + a[1] * r)
        cr.line_to(x + b[0] * r, y + b[1] * r)
    cr.set_source_rgba(*P["red"])
    cr.set_line_width(r * 0.55)
    cr.set_line_cap(1)
    cr.stroke()


def _slash(cr, x, y, s):
    cr.move_to(x - s, y - s)
    cr.line_to(x + s, y + s)
    cr.set_source_rgba(*P["red"])
    cr.set_line_width(s * 0.22)
    cr.set_line_cap(1)
    cr.stroke()


def icon_close(cr, x, y, s):
    for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
        cr.move_to(x + a[0] * s * 0.6, y + a[1] * s * 0.6)
        cr.line_to(x + b[0] * s * 0.6, y + b[1] * s * 0.6)
    cr.set_line_cap(1)
    cr.set_source_rgba(*INK)
    cr.set_line_width(s * 0.5)
    cr.stroke_preserve()
    cr.set_source_rgba(*P["white"])
    cr.set_line_width(s * 0.3)
    cr.stroke()


def icon_people(cr, x, y, s):
    for dx, sc in ((-0.45, 0.8), (0.35, 1.0)):
        circle(cr, x + dx * s, y - s * 0.35 * sc, s * 0.3 * sc)
        _wf(cr)
        cr.new_sub_path()
        cr.arc(x + dx * s, y + s * 0.7, s * 0.55 * sc, math.pi, 2 * math.pi)
        cr.close_path()
        _wf(cr)


def icon_bubble(cr, x, y, s):
    rrect(cr, x - s, y - s * 0.7, s * 2, s * 1.2, s * 0.4)
    _wf(cr)
    poly(cr, [(x - s * 0.4, y + s * 0.45), (x - s * 0.6, y + s * 0.95), (x, y + s * 0.45)])
    _wf(cr)
    for dx in (-0.5, 0, 0.5):
        circle(cr, x + dx * s, y - s * 0.1, s * 0.12)
        fill(cr, INK)


def icon_envelope(cr, x, y, s):
    rrect(cr, x - s, y - s * 0.65, s * 2, s * 1.3, 4)
    _wf(cr)
    cr.move_to(x - s, y - s * 0.65)
    cr.line_to(x, y + s * 0.1)
    cr.line_to(x + s, y - s * 0.65)
    cr.set_source_rgba(*INK)
    cr.set_line_width(3)
    cr.stroke()


def icon_house(cr, x, y, s):
    poly(cr, [(x - s, y), (x, y - s * 0.9), (x + s, y), (x + s * 0.7, y), (x + s * 0.7, y + s * 0.8),
              (x - s * 0.7, y + s * 0.8), (x - s * 0.7, y)])
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    _wf(cr)
    rrect(cr, x - s * 0.2, y + s * 0.25, s * 0.4, s * 0.55, 2)
    fill(cr, P["orange"])


def icon_calendar(cr, x, y, s):
    rrect(cr, x - s, y - s * 0.8, s * 2, s * 1.7, 6)
    _wf(cr)
    rrect(cr, x - s, y - s * 0.8, s * 2, s * 0.5, 6)
    fill_stroke(cr, P["red"], INK, 3)
    for i in range(3):
        for j in range(2):
            rrect(cr, x - s * 0.7 + i * s * 0.5, y - s * 0.05 + j * s * 0.42, s * 0.35, s * 0.3, 2)
            fill(cr, P["darkgrey"])


def icon_dice(cr, x, y, s):
    rrect(cr, x - s * 0.85, y - s * 0.85, s * 1.7, s * 1.7, s * 0.35)
    _wf(cr)
    for dx, dy in ((-0.42, -0.42), (0, 0), (0.42, 0.42), (0.42, -0.42), (-0.42, 0.42)):
        circle(cr, x + dx * s, y + dy * s, s * 0.14)
        fill(cr, INK)


def icon_bolt(cr, x, y, s):
    poly(cr, [(x + s * 0.2, y - s), (x - s * 0.6, y + s * 0.15), (x - s * 0.05, y + s * 0.15),
              (x - s * 0.25, y + s), (x + s * 0.6, y - s * 0.2), (x + s * 0.05, y - s * 0.2)])
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    _wf(cr, P["yellow"])


def icon_coin(cr, x, y, s, grey=False):
    c = P["gold"] if not grey else P["grey"]
    circle(cr, x, y, s)
    fill_stroke(cr, c, INK, max(2, s * 0.1))
    circle(cr, x, y, s * 0.68)
    fill(cr, shade(c, 1.35))
    star(cr, x, y + s * 0.05, s * 0.5)
    fill(cr, shade(c, 0.75))


def icon_gift(cr, x, y, s):
    rrect(cr, x - s * 0.85, y - s * 0.2, s * 1.7, s * 1.1, 4)
    _wf(cr, P["red"])
    rrect(cr, x - s, y - s * 0.55, s * 2, s * 0.4, 4)
    _wf(cr, P["red"])
    rrect(cr, x - s * 0.15, y - s * 0.55, s * 0.3, s * 1.45, 2)
    fill(cr, P["yellow"])
    for sx in (-1, 1):
        ellipse(cr, x + sx * s * 0.3, y - s * 0.75, s * 0.3, s * 0.18)
        fill_stroke(cr, P["yellow"], INK, 3)


def icon_video(cr, x, y, s):
    rrect(cr, x - s, y - s * 0.6, s * 1.4, s * 1.2, 6)
    _wf(cr)
    poly(cr, [(x + s * 0.45, y - s * 0.1), (x + s, y - s * 0.5), (x + s, y + s * 0.5), (x + s * 0.45, y + s * 0.1)])
    _wf(cr)
    poly(cr, [(x - s * 0.5, y - s * 0.3), (x, y), (x - s * 0.5, y + s * 0.3)])
    fill(cr, P["red"])


def icon_link(cr, x, y, s):
    circle(cr, x, y, s * 0.9)
    _wf(cr, P["sky"])
    cr.set_source_rgba(*INK)
    cr.set_line_width(2.5)
    ellipse(cr, x, y, s * 0.4, s * 0.9)
    cr.stroke()
    cr.move_to(x - s * 0.9, y)
    cr.line_to(x + s * 0.9, y)
    cr.stroke()

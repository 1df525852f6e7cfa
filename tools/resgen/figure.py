"""The rope walker: one figure builder for every character, varied by colours, hat and accessory.

Parts are drawn one per canvas so the skeleton atlas and the chooser pictures share them. Rig
coordinates: feet at (0, 0), y up; hands hold the pole level at y 65."""
import math

from .common import (Canvas, P, col, shade, rrect, circle, ellipse, poly, fill, fill_stroke, star, text,
                     hexrgb)

INK = P["ink"]

# key: skin, shirt, trousers, hat, hat colour, accessory, accessory colour
CHARACTERS = {
    "random":     dict(skin="grey", shirt="darkgrey", pants="ink", hat="question", hatc="yellow", acc=None),
    "luke":       dict(skin="skin", shirt="teal", pants="navy", hat="none", hatc="brown", acc="scarf", accc="red"),
    "night":      dict(skin="skin", shirt="purple", pants="ink", hat="beanie", hatc="navy", acc="scarf", accc="yellow"),
    "McDonald":   dict(skin="skin", shirt="blue", pants="yellow", hat="curls", hatc="blue", acc="bowtie", accc="red"),
    "captain":    dict(skin="skin", shirt="navy", pants="navy", hat="peak", hatc="white", acc="badge", accc="gold"),
    "greenguy":   dict(skin="green", shirt="purple", pants="purple", hat="flat", hatc="darkgreen", acc=None),
    "ironman":    dict(skin="grey", shirt="orange", pants="darkgrey", hat="visor", hatc="orange", acc="core", accc="sky"),
    "thor":       dict(skin="skin", shirt="darkgrey", pants="navy", hat="wings", hatc="grey", acc="cape", accc="red"),
    "viking":     dict(skin="skin", shirt="brown", pants="darkgrey", hat="horns", hatc="grey", acc="beard", accc="orange"),
    "esquimau":   dict(skin="skin", shirt="tan", pants="brown", hat="hood", hatc="cream", acc=None),
    "mario":      dict(skin="skin", shirt="red", pants="blue", hat="cap", hatc="red", acc="moustache", accc="brown"),
    "mummy":      dict(skin="cream", shirt="cream", pants="cream", hat="wraps", hatc="sand", acc=None),
    "pharoah":    dict(skin="tan", shirt="white", pants="gold", hat="nemes", hatc="gold", acc="collar", accc="blue"),
    "panda":      dict(skin="white", shirt="black", pants="black", hat="panda", hatc="black", acc=None),
    "snake":      dict(skin="skin", shirt="darkgreen", pants="ink", hat="bandana", hatc="darkgrey", acc="scarf", accc="darkgrey"),
    "pirate":     dict(skin="skin", shirt="white", pants="darkred", hat="tricorn", hatc="ink", acc="beard", accc="red"),
    "sailor":     dict(skin="skin", shirt="white", pants="navy", hat="sailor", hatc="white", acc="scarf", accc="blue"),
    "astronaut":  dict(skin="skin", shirt="white", pants="white", hat="dome", hatc="sky", acc="badge", accc="red"),
    "DarthVader": dict(skin="darkgrey", shirt="black", pants="black", hat="darkhelm", hatc="black", acc="cape", accc="ink"),
    "sumo":       dict(skin="skin", shirt="skin", pants="navy", hat="topknot", hatc="black", acc="belt", accc="navy"),
    "penguin":    dict(skin="black", shirt="black", pants="orange", hat="none", hatc="black", acc="beak", accc="orange"),
    "wukong":     dict(skin="tan", shirt="gold", pants="red", hat="band", hatc="gold", acc="tail", accc="brown"),
}

# Part canvases: name -> (width, height, centre in rig units). Attachments sit at these centres.
PARTS = {
    "back": (120, 110, (0, 70)),
    "leg": (26, 52, (0, 24)),
    "body": (150, 70, (0, 72)),
    "pole": (504, 14, (0, 65)),
    "head": (76, 76, (0, 122)),
    "eyes_open": (52, 26, (0, 126)),
    "eyes_closed": (52, 26, (0, 126)),
    "front": (70, 80, (0, 78)),
    "hat": (96, 72, (0, 166)),
}


def _c(name):
    return P[name]


def draw_part(part, key, grey=False):
    """A Canvas with the part `part` of character `key`."""
    spec = CHARACTERS[key]
    w, h, _ = PARTS[part]
    cv = Canvas(w, h)
    cr = cv.cr

    def C(name):
        c = _c(name)
        return shade(c, 1) if not grey else (0.35 + 0.35 * (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]),) * 3 + (1,)

    skin, shirt, pants = C(spec["skin"]), C(spec["shirt"]), C(spec["pants"])
    line = C("ink") if not grey else (0.25, 0.25, 0.28, 1)
    lw = 3
    if part == "leg":
        rrect(cr, 5, 2, 16, 40, 6)
        fill_stroke(cr, pants, line, lw)
        ellipse(cr, 13, 44, 11, 6)
        fill_stroke(cr, C("ink") if spec["pants"] != "ink" else C("darkgrey"), line, 2)
    elif part == "body":
        # arms from the shoulders out to the hands on the pole (hands at x +-62 from the centre, y 65)
        cx = w / 2
        for sx in (-1, 1):
            cr.move_to(cx + sx * 24, 18)
            cr.line_to(cx + sx * 62, 42)
            cr.set_source_rgba(*line)
            cr.set_line_width(15)
            cr.set_line_cap(1)
            cr.stroke()
            cr.move_to(cx + sx * 24, 18)
            cr.line_to(cx + sx * 62, 42)
            cr.set_source_rgba(*shirt)
            cr.set_line_width(10)
            cr.stroke()
            circle(cr, cx + sx * 63, 42, 8)
            fill_stroke(cr, skin, line, 2.5)
        rrect(cr, cx - 27, 8, 54, 58, 16)
        fill_stroke(cr, shirt, line, lw)
        if key == "penguin":
            ellipse(cr, cx, 40, 17, 22)
            fill(cr, C("white"))
        if key == "mummy":
            cr.set_source_rgba(*shade(C("sand"), 0.85))
            cr.set_line_width(2)
            for i in range(6):
                cr.move_to(cx - 25, 14 + i * 9)
                cr.line_to(cx + 25, 18 + i * 9)
                cr.stroke()
        if key == "random":
            text(cr, "?", cx, 37, 36, C("yellow"), line, 3)
    elif part == "pole":
        rrect(cr, 2, 3, w - 4, 8, 4)
        fill_stroke(cr, C("brown"), line, 2)
        for x in (2, w - 22):
            rrect(cr, x, 1, 20, 12, 4)
            fill_stroke(cr, C("red"), line, 2)
    elif part == "head":
        circle(cr, w / 2, h / 2, 33)
        fill_stroke(cr, skin, line, lw)
        if key == "panda":
            for sx in (-1, 1):
                ellipse(cr, w / 2 + sx * 13, h / 2 - 2, 9, 11)
                fill(cr, C("black"))
        if key in ("ironman", "DarthVader"):
            rrect(cr, w / 2 - 22, h / 2 - 12, 44, 24, 8)
            fill(cr, shade(skin, 0.7))
        # mouth
        cr.arc(w / 2, h / 2 + 14, 8, 0.15 * math.pi, 0.85 * math.pi)
        cr.set_source_rgba(*line)
        cr.set_line_width(2.5)
        cr.stroke()
    elif part in ("eyes_open", "eyes_closed"):
        dark = key in ("panda", "penguin", "DarthVader", "ironman")
        white = C("white")
        pupil = C("ink") if not dark else C("black")
        for sx in (-1, 1):
            x = w / 2 + sx * 13
            if part == "eyes_open":
                ellipse(cr, x, h / 2, 10, 12)
                fill_stroke(cr, white, line, 2)
                circle(cr, x, h / 2 + 1, 5)
                fill(cr, pupil)
            else:
                cr.arc(x, h / 2 - 2, 8, 0.1 * math.pi, 0.9 * math.pi)
                cr.set_source_rgba(*(white if dark else line))
                cr.set_line_width(3.5)
                cr.set_line_cap(1)
                cr.stroke()
    elif part == "hat":
        _hat(cr, w, h, spec["hat"], C(spec["hatc"]), line, C)
    elif part == "front":
        _accessory(cr, w, h, spec.get("acc"), C(spec["accc"]) if spec.get("accc") else line, line, C)
    elif part == "back":
        if spec.get("acc") == "cape":
            poly(cr, [(w / 2 - 30, 20), (w / 2 + 30, 20), (w / 2 + 50, h - 4), (w / 2 - 50, h - 4)])
            fill_stroke(cr, C(spec["accc"]), line, lw)
        elif spec.get("acc") == "tail":
            cr.move_to(w / 2 + 10, h - 30)
            cr.curve_to(w / 2 + 60, h - 10, w / 2 + 60, 40, w / 2 + 40, 20)
            cr.set_source_rgba(*line)
            cr.set_line_width(11)
            cr.set_line_cap(1)
            cr.stroke_preserve()
            cr.set_source_rgba(*C(spec["accc"]))
            cr.set_line_width(6)
            cr.stroke()
    return cv


def _hat(cr, w, h, kind, c, line, C):
    cx = w / 2
    base = h - 14  # the brim line sits on the top of the head
    if kind == "none":
        return
    if kind == "question":
        text(cr, "?", cx, base - 20, 48, c, line, 4)
    elif kind == "beanie":
        cr.arc(cx, base, 34, math.pi, 2 * math.pi)
        cr.close_path()
        fill_stroke(cr, c, line, 3)
        circle(cr, cx, base - 36, 8)
        fill_stroke(cr, C("yellow"), line, 2)
    elif kind == "curls":
        for i, x in enumerate((-26, -13, 0, 13, 26)):
            circle(cr, cx + x, base - 6 - (8 if i % 2 else 0), 12)
            fill_stroke(cr, c, line, 2.5)
    elif kind == "peak":
        rrect(cr, cx - 30, base - 28, 60, 26, 8)
        fill_stroke(cr, c, line, 3)
        rrect(cr, cx - 36, base - 6, 72, 10, 4)
        fill_stroke(cr, C("ink"), line, 2)
        star(cr, cx, base - 16, 7)
        fill(cr, C("gold"))
    elif kind == "flat":
        rrect(cr, cx - 34, base - 18, 68, 22, 4)
        fill_stroke(cr, c, line, 3)
    elif kind == "visor":
        cr.arc(cx, base + 4, 35, math.pi, 2 * math.pi)
        cr.close_path()
        fill_stroke(cr, c, line, 3)
        rrect(cr, cx - 20, base - 12, 40, 10, 4)
        fill(cr, C("yellow"))
    elif kind == "wings":
        cr.arc(cx, base + 2, 32, math.pi, 2 * math.pi)
        cr.close_path()
        fill_stroke(cr, c, line, 3)
        for sx in (-1, 1):
            poly(cr, [(cx + sx * 28, base - 10), (cx + sx * 46, base - 40), (cx + sx * 40, base - 6)])
            fill_stroke(cr, C("white"), line, 2)
    elif kind == "horns":
        for sx in (-1, 1):
            cr.move_to(cx + sx * 26, base - 12)
            cr.curve_to(cx + sx * 44, base - 20, cx + sx * 46, base - 40, cx + sx * 40, base - 52)
            cr.line_to(cx + sx * 34, base - 22)
            cr.close_path()
            fill_stroke(cr, C("cream"), line, 2.5)
        cr.arc(cx, base + 2, 32, math.pi, 2 * math.pi)
        cr.close_path()
        fill_stroke(cr, c, line, 3)
    elif kind == "hood":
        cr.arc(cx, base + 10, 42, math.pi * 1.05, math.pi * 1.95)
        cr.close_path()
        fill_stroke(cr, c, line, 3)
        ellipse(cr, cx, base + 10, 38, 8)
        fill(cr, shade(c, 0.85))
    elif kind == "cap":
        cr.arc(cx, base, 32, math.pi, 2 * math.pi)
        cr.close_path()
        fill_stroke(cr, c, line, 3)
        ellipse(cr, cx, base, 40, 7)
        fill_stroke(cr, shade(c, 0.8), line, 2)
        circle(cr, cx, base - 16, 9)
        fill(cr, C("white"))
    elif kind == "wraps":
        cr.arc(cx, base + 4, 33, math.pi, 2 * math.pi)
        cr.close_path()
        fill_stroke(cr, c, line, 3)
        cr.set_source_rgba(*shade(c, 0.8))
        cr.set_line_width(2)
        for i in range(3):
            cr.move_to(cx - 30, base - 4 - i * 9)
            cr.line_to(cx + 30, base - i * 9)
            cr.stroke()
    elif kind == "nemes":
        poly(cr, [(cx - 44, base + 12), (cx - 32, base - 30), (cx + 32, base - 30), (cx + 44, base + 12)])
        fill_stroke(cr, c, line, 3)
        cr.set_source_rgba(*C("blue"))
        cr.set_line_width(4)
        for i in range(3):
            cr.move_to(cx - 36 + i * 2, base - 18 + i * 12)
            cr.line_to(cx + 36 - i * 2, base - 18 + i * 12)
            cr.stroke()
    elif kind == "panda":
        for sx in (-1, 1):
            circle(cr, cx + sx * 26, base - 4, 12)
            fill_stroke(cr, c, line, 2)
    elif kind == "bandana":
        cr.arc(cx, base + 4, 33, math.pi, 2 * math.pi)
        cr.close_path()
        fill_stroke(cr, c, line, 3)
        poly(cr, [(cx + 30, base - 2), (cx + 46, base + 6), (cx + 42, base - 10)])
        fill_stroke(cr, c, line, 2)
    elif kind == "tricorn":
        poly(cr, [(cx - 46, base), (cx - 20, base - 36), (cx, base - 26), (cx + 20, base - 36), (cx + 46, base)])
        fill_stroke(cr, c, line, 3)
        cr.move_to(cx - 8, base - 18)
        cr.line_to(cx + 8, base - 8)
        cr.move_to(cx + 8, base - 18)
        cr.line_to(cx - 8, base - 8)
        cr.set_source_rgba(*C("white"))
        cr.set_line_width(3)
        cr.stroke()
    elif kind == "sailor":
        rrect(cr, cx - 30, base - 16, 60, 18, 6)
        fill_stroke(cr, c, line, 3)
        rrect(cr, cx - 32, base - 2, 64, 8, 3)
        fill_stroke(cr, C("navy"), line, 2)
    elif kind == "dome":
        circle(cr, cx, base + 18, 44)
        cr.set_source_rgba(c[0], c[1], c[2], 0.35)
        cr.fill_preserve()
        cr.set_source_rgba(*C("white"))
        cr.set_line_width(5)
        cr.stroke()
    elif kind == "darkhelm":
        cr.arc(cx, base + 6, 38, math.pi, 2 * math.pi)
        cr.line_to(cx + 44, base + 14)
        cr.line_to(cx - 44, base + 14)
        cr.close_path()
        fill_stroke(cr, c, C("darkgrey"), 3)
    elif kind == "topknot":
        ellipse(cr, cx, base - 10, 26, 8)
        fill_stroke(cr, c, line, 2)
        circle(cr, cx, base - 22, 10)
        fill_stroke(cr, c, line, 2)
    elif kind == "band":
        rrect(cr, cx - 34, base - 8, 68, 10, 5)
        fill_stroke(cr, c, line, 2.5)
        for sx in (-1, 1):
            circle(cr, cx + sx * 30, base - 20, 9)
            fill_stroke(cr, C("tan"), line, 2)


def _accessory(cr, w, h, kind, c, line, C):
    """Canvas y 10 is the mouth, 26 the neck, 44 the chest and 72 the waist."""
    cx = w / 2
    if kind == "scarf":
        rrect(cr, cx - 26, 20, 52, 12, 6)
        fill_stroke(cr, c, line, 2.5)
        rrect(cr, cx + 8, 26, 12, 26, 5)
        fill_stroke(cr, c, line, 2.5)
    elif kind == "bowtie":
        poly(cr, [(cx, 30), (cx - 16, 22), (cx - 16, 40)])
        fill_stroke(cr, c, line, 2)
        poly(cr, [(cx, 30), (cx + 16, 22), (cx + 16, 40)])
        fill_stroke(cr, c, line, 2)
    elif kind == "badge":
        star(cr, cx + 10, 46, 10)
        fill_stroke(cr, c, line, 2)
    elif kind == "core":
        circle(cr, cx, 44, 9)
        fill_stroke(cr, c, line, 2)
    elif kind == "beard":
        cr.arc(cx, 14, 22, 0.05 * math.pi, 0.95 * math.pi)
        cr.close_path()
        fill_stroke(cr, c, line, 2.5)
    elif kind == "moustache":
        ellipse(cr, cx - 9, 6, 10, 5)
        ellipse(cr, cx + 9, 6, 10, 5)
        fill(cr, c)
    elif kind == "collar":
        cr.arc(cx, 24, 30, 0, math.pi)
        cr.close_path()
        fill_stroke(cr, C("gold"), line, 2.5)
        cr.arc(cx, 24, 20, 0, math.pi)
        cr.close_path()
        fill(cr, c)
    elif kind == "belt":
        rrect(cr, cx - 28, 66, 56, 12, 4)
        fill_stroke(cr, c, line, 2)
    elif kind == "beak":
        poly(cr, [(cx - 10, 2), (cx + 10, 2), (cx, 14)])
        fill_stroke(cr, c, line, 2)


def parts_for(key):
    """The attachment names the character's skeleton uses, in draw order, with the slot each sits in."""
    spec = CHARACTERS[key]
    slots = []
    if spec.get("acc") in ("cape", "tail"):
        slots.append(("back", "back"))
    slots += [("leg_l", "leg"), ("leg_r", "leg"), ("body", "body"), ("pole", "pole"), ("head", "head"),
              ("eyes", "eyes_closed")]
    if spec.get("acc") not in (None, "cape", "tail"):
        slots.append(("front", "front"))
    if spec["hat"] != "none" or key == "luke":
        slots.append(("hat", "hat"))
    return slots


SLOT_BONES = {"back": "body", "leg_l": "leg_l", "leg_r": "leg_r", "body": "body", "pole": "pole",
              "head": "head", "eyes": "head", "front": "body", "hat": "head"}

# Bones: name, parent, x, y (the rig of every character).
BONES = [("root", None, 0, 0), ("body", "root", 0, 0), ("leg_l", "root", -14, 0), ("leg_r", "root", 14, 0),
         ("pole", "root", 0, 65), ("head", "body", 0, 122)]
BONE_WORLD = {"root": (0, 0), "body": (0, 0), "leg_l": (-14, 0), "leg_r": (14, 0), "pole": (0, 65),
              "head": (0, 122)}


def picture(key, grey=False):
    """Full-body picture without the pole: the parts composed at their rig places, feet at the bottom
    centre. "night" is the luke figure wearing its hat, as the game shows it."""
    body_key = "luke" if key == "night" else key
    w, h = 160, 200
    cv = Canvas(w, h)
    cr = cv.cr
    cr.translate(w / 2, h - 4)
    cr.scale(0.95, 0.95)
    for slot, part in parts_for(body_key):
        if part == "pole" or (slot == "hat" and key == "luke"):
            continue
        owner = "night" if (slot == "hat" and body_key == "luke") else body_key
        pc = draw_part(part, owner, grey)
        pw, ph, (px, py) = PARTS[part]
        bx = BONE_WORLD[SLOT_BONES[slot]][0] if slot in ("leg_l", "leg_r") else 0
        cr.set_source_surface(pc.surface, px + bx - pw / 2, -py - ph / 2)
        cr.paint()
    return cv

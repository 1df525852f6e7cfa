"""Skeletons: the characters, the prize machine and the gift box, as JSON with an atlas and its page."""
import json
import math

from . import figure
from .common import (Canvas, P, shade, rrect, circle, ellipse, poly, fill, fill_stroke, star, text, pack_page,
                     png_bytes, write)

INK = P["ink"]


def write_atlas(path, page_name, parts):
    """parts: {region name: Canvas}. Writes the page image beside the atlas and returns the atlas text."""
    images = {k: v.rgba() for k, v in parts.items()}
    page, rects = pack_page(images)
    folder = path.rsplit("/", 1)[0] + "/" if "/" in path else ""
    write(folder + page_name, png_bytes(page))
    lines = [page_name, "size: %d,%d" % (page.shape[1], page.shape[0]), "format: RGBA8888",
             "filter: Linear,Linear", "repeat: none"]
    for name in sorted(rects):
        x, y, w, h = rects[name]
        lines += [name, "  rotate: false", "  xy: %d, %d" % (x, y), "  size: %d, %d" % (w, h),
                  "  orig: %d, %d" % (w, h), "  offset: 0, 0", "  index: -1"]
    write(path, ("\n".join(lines) + "\n").encode())


def write_json(path, data):
    write(path, (json.dumps(data, indent=1, sort_keys=False) + "\n").encode())


def keys(times_values, fn):
    return [fn(t, v) for t, v in times_values]


def rot(*tv):
    return [{"time": t, "angle": a} for t, a in tv]


def tr(*tv):
    return [{"time": t, "x": x, "y": y} for t, x, y in tv]


def sc(*tv):
    return [{"time": t, "x": x, "y": y} for t, x, y in tv]


# ================================================================ characters

def character(key):
    hat_owner = "night" if key == "luke" else key
    slots_parts = figure.parts_for(key)
    parts = {}
    for slot, part in slots_parts:
        owner = hat_owner if part == "hat" else key
        if part not in parts:
            parts[part] = figure.draw_part(part, owner)
    parts["eyes_open"] = figure.draw_part("eyes_open", key)
    write_atlas("heros/%s.atlas" % key, "%s_skel.png" % key, parts)

    bones = []
    for name, parent, x, y in figure.BONES:
        b = {"name": name}
        if parent:
            b["parent"] = parent
        if x:
            b["x"] = x
        if y:
            b["y"] = y
        bones.append(b)
    slots = []
    skin = {}
    for slot, part in slots_parts:
        bone = figure.SLOT_BONES[slot]
        s = {"name": slot, "bone": bone}
        if not (slot == "hat" and key == "luke"):
            s["attachment"] = part
        slots.append(s)
        w, h, (cx, cy) = figure.PARTS[part]
        bx, by = figure.BONE_WORLD[bone]
        if slot in ("leg_l", "leg_r"):
            ax, ay = cx, cy
        else:
            ax, ay = cx - bx, cy - by
        entry = {part: {"x": ax, "y": ay, "width": w, "height": h}}
        if slot == "eyes":
            w2, h2, _ = figure.PARTS["eyes_open"]
            entry["eyes_open"] = {"x": ax, "y": ay, "width": w2, "height": h2}
        skin[slot] = entry
    slot_names = [s["name"] for s in slots]

    def flash(period, length, colours):
        frames = []
        t, i = 0.0, 0
        while t < length - 1e-6:
            frames.append({"time": round(t, 3), "color": colours[i % len(colours)], "curve": "stepped"})
            t += period
            i += 1
        frames.append({"time": length, "color": "ffffffff"})
        return frames

    anims = {
        "normal_walk": {"bones": {
            "leg_l": {"translate": tr((0, 0, 0), (0.15, 0, 9), (0.3, 0, 0), (0.6, 0, 0))},
            "leg_r": {"translate": tr((0, 0, 0), (0.3, 0, 0), (0.45, 0, 9), (0.6, 0, 0))},
            "head": {"rotate": rot((0, 3), (0.3, -3), (0.6, 3))},
        }},
        "eyes_open": {"slots": {"eyes": {"attachment": [{"time": 0, "name": "eyes_open"},
                                                        {"time": 0.2, "name": "eyes_open"}]}}},
        "eyes_close": {"slots": {"eyes": {"attachment": [{"time": 0, "name": "eyes_closed"},
                                                         {"time": 0.2, "name": "eyes_closed"}]}}},
        "jump": {"bones": {
            "root": {"scale": sc((0, 1, 1), (0.4, 1.35, 1.35), (0.9, 1, 1))},
            "leg_l": {"translate": tr((0, 0, 0), (0.2, 0, 12), (0.7, 0, 12), (0.9, 0, 0))},
            "leg_r": {"translate": tr((0, 0, 0), (0.2, 0, 12), (0.7, 0, 12), (0.9, 0, 0))},
        }},
        "falling": {"bones": {
            "body": {"rotate": rot((0, 0), (0.25, -14), (0.5, 14), (0.75, -14), (1.0, 0))},
            "pole": {"rotate": rot((0, 0), (0.2, 18), (0.4, -18), (0.6, 18), (0.8, -18), (1.0, 0))},
            "head": {"rotate": rot((0, 0), (0.3, 12), (0.6, -12), (1.0, 0))},
            "leg_l": {"rotate": rot((0, 0), (0.25, 25), (0.5, -10), (0.75, 25), (1.0, 0))},
            "leg_r": {"rotate": rot((0, 0), (0.25, -25), (0.5, 10), (0.75, -25), (1.0, 0))},
        }},
        "elec": {"bones": {
            "body": {"translate": tr(*[(round(i * 0.05, 3), (3 if i % 2 else -3) if i < 24 else 0, 0)
                                      for i in range(25)])},
        }, "slots": {s: {"color": flash(0.1, 1.2, ["ffff66ff", "2b2d42ff"])} for s in slot_names if s != "eyes"}},
        "rush": {"bones": {
            "body": {"scale": sc((0, 1, 1), (0.1, 1.1, 0.85), (0.3, 0.95, 1.1), (0.5, 1, 1))},
            "head": {"translate": tr((0, 0, 0), (0.1, 0, -8), (0.3, 0, 4), (0.5, 0, 0))},
        }},
    }
    if key == "luke":
        anims["with_hat"] = {"slots": {"hat": {"attachment": [{"time": 0, "name": "hat"}]}}}
    data = {"skeleton": {"hash": key, "version": "2.1.27", "width": 500, "height": 210},
            "bones": bones, "slots": slots, "skins": {"default": skin}, "animations": anims}
    write_json("heros/%s.json" % key, data)


# ================================================================ prize machine

PRIZES = ["red", "yellow", "teal", "purple", "green"]


def doll():
    parts = {}
    cab = Canvas(560, 760)
    cr = cab.cr
    rrect(cr, 10, 10, 540, 740, 50)
    fill_stroke(cr, P["red"], INK, 6)
    rrect(cr, 50, 60, 460, 420, 30)
    fill_stroke(cr, P["sky"][:3] + (0.5,), INK, 5)
    rrect(cr, 50, 520, 460, 190, 24)
    fill_stroke(cr, shade(P["red"], 0.75), INK, 4)
    # The chute the capsule is dropped into, wide enough to take it whole.
    rrect(cr, 338, 540, 150, 150, 18)
    fill_stroke(cr, INK, P["white"], 4)
    for i in range(6):
        circle(cr, 90 + i * 40, 34, 10)
        fill_stroke(cr, P["yellow"], INK, 2)
    text(cr, "PRIZE", 190, 615, 56, P["yellow"], INK, 6)
    parts["cabinet"] = cab
    claw = Canvas(120, 140)
    cr = claw.cr
    rrect(cr, 52, 0, 16, 70, 4)
    fill_stroke(cr, P["grey"], INK, 3)
    rrect(cr, 30, 60, 60, 26, 8)
    fill_stroke(cr, P["darkgrey"], INK, 3)
    for sx in (-1, 1):
        cr.move_to(60 + sx * 22, 84)
        cr.line_to(60 + sx * 46, 112)
        cr.line_to(60 + sx * 30, 136)
        cr.set_source_rgba(*INK)
        cr.set_line_width(8)
        cr.set_line_cap(1)
        cr.stroke()
    parts["claw"] = claw
    for i, c in enumerate(PRIZES):
        for state in ("closed", "open"):
            cv = Canvas(140, 140)
            cr = cv.cr
            if state == "closed":
                circle(cr, 70, 70, 60)
                fill_stroke(cr, P[c], INK, 5)
                cr.arc(70, 70, 60, math.pi, 2 * math.pi)
                cr.close_path()
                fill_stroke(cr, P["white"], INK, 5)
                text(cr, "?", 70, 70, 50, P["ink"])
            else:
                cr.arc(70, 90, 56, 0, math.pi)
                cr.close_path()
                fill_stroke(cr, P[c], INK, 5)
                for k in range(5):
                    star(cr, 20 + k * 25, 40 + (k % 2) * 16, 12)
                    fill(cr, P["yellow"])
            parts["prize_%d_%s" % (i + 1, state)] = cv
    flash = Canvas(64, 64)
    flash.cr.rectangle(0, 0, 64, 64)
    fill(flash.cr, P["white"])
    parts["flash"] = flash
    coin = Canvas(48, 48)
    circle(coin.cr, 24, 24, 20)
    fill_stroke(coin.cr, P["gold"], INK, 3)
    parts["coin"] = coin
    write_atlas("doll.atlas", "doll_skel.png", parts)

    bones = [{"name": "root"}, {"name": "claw", "parent": "root", "x": 0, "y": 260},
             {"name": "prize", "parent": "root", "x": 0, "y": -36}, {"name": "coin", "parent": "root", "x": 140,
                                                                       "y": -160},
             {"name": "flash", "parent": "root"}]
    slots = [{"name": "cabinet", "bone": "root", "attachment": "cabinet"},
             {"name": "coin", "bone": "coin", "color": "ffffff00", "attachment": "coin"},
             {"name": "prize", "bone": "prize", "attachment": "prize_1_closed"},
             {"name": "claw", "bone": "claw", "attachment": "claw"},
             {"name": "flash", "bone": "flash", "color": "ffffff00", "attachment": "flash"}]
    skin = {"cabinet": {"cabinet": {"width": 560, "height": 760}},
            "coin": {"coin": {"width": 48, "height": 48}},
            "claw": {"claw": {"y": -70, "width": 120, "height": 140}},
            "flash": {"flash": {"scaleX": 13, "scaleY": 18, "width": 64, "height": 64}},
            "prize": {}}
    for i in range(len(PRIZES)):
        for state in ("closed", "open"):
            skin["prize"]["prize_%d_%s" % (i + 1, state)] = {"width": 140, "height": 140}
    anims = {}
    # The capsule rests on the floor of the glass case (its centre 64 above the floor at y -100). The
    # claw sways to one side and back, comes down on the capsule, lifts it, carries it over the chute
    # (centre (133, -235)) and lets it drop in; the capsule then comes out to the middle and opens.
    chute = (133, -235 + 36)
    for i in range(5):
        dx = [-120, 120, -60, 60, 0][i]
        closed, opened = "prize_%d_closed" % (i + 1), "prize_%d_open" % (i + 1)
        anims["box%d" % (i + 1)] = {
            "bones": {
                "coin": {"translate": tr((0, 0, 80), (0.8, 0, 0), (1.0, 0, 0))},
                "claw": {"translate": tr((0, 0, 0), (2.0, 0, 0), (3.0, dx, 0), (3.8, 0, 0), (4.4, 0, -120),
                                         (5.0, 0, 0), (5.8, chute[0], 0), (6.4, chute[0], 0), (7.2, 0, 0),
                                         (7.9, 0, 0))},
                "prize": {"translate": tr((0, 0, 0), (4.4, 0, 0), (5.0, 0, 120), (5.8, chute[0], 120),
                                          (6.2, chute[0], chute[1]), (6.5, chute[0], chute[1]), (6.9, 0, 0),
                                          (7.9, 0, 0)),
                          "scale": sc((0, 1, 1), (6.5, 1, 1), (7.0, 1.4, 1.4), (7.9, 1.6, 1.6))},
            },
            "slots": {
                "coin": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 0.8, "color": "ffffffff"},
                                   {"time": 1.0, "color": "ffffff00"}]},
                "prize": {"attachment": [{"time": 0, "name": closed}, {"time": 7.0, "name": opened}]},
                "flash": {"color": [{"time": 0, "color": "ffffff00"}, {"time": 7.6, "color": "ffffff00"},
                                    {"time": 7.9, "color": "ffffffff"}]},
            },
        }
    data = {"skeleton": {"hash": "doll", "version": "2.1.27", "width": 600, "height": 800},
            "bones": bones, "slots": slots, "skins": {"default": skin}, "animations": anims}
    write_json("doll.json", data)


# ================================================================ gift box

def gift():
    parts = {}
    for i, c in enumerate(PRIZES):
        body = Canvas(240, 180)
        cr = body.cr
        rrect(cr, 10, 10, 220, 160, 14)
        fill_stroke(cr, P[c], INK, 6)
        rrect(cr, 100, 10, 40, 160, 4)
        fill_stroke(cr, P["yellow"], INK, 3)
        parts["box_%d" % (i + 1)] = body
        lid = Canvas(270, 110)
        cr = lid.cr
        rrect(cr, 6, 50, 258, 56, 12)
        fill_stroke(cr, shade(P[c], 0.85), INK, 6)
        rrect(cr, 115, 50, 40, 56, 4)
        fill_stroke(cr, P["yellow"], INK, 3)
        for sx in (-1, 1):
            ellipse(cr, 135 + sx * 34, 30, 34, 20)
            fill_stroke(cr, P["yellow"], INK, 4)
        parts["lid_%d" % (i + 1)] = lid
    flash = Canvas(64, 64)
    flash.cr.rectangle(0, 0, 64, 64)
    fill(flash.cr, P["white"])
    parts["flash"] = flash
    write_atlas("gift.atlas", "gift_skel.png", parts)
    bones = [{"name": "root"}, {"name": "box", "parent": "root", "y": -150},
             {"name": "lid", "parent": "box", "y": 180}, {"name": "flash", "parent": "root"}]
    slots = [{"name": "box", "bone": "box", "attachment": "box_1"},
             {"name": "lid", "bone": "lid", "attachment": "lid_1"},
             {"name": "flash", "bone": "flash", "color": "ffffff00", "attachment": "flash"}]
    skin = {"box": {}, "lid": {}, "flash": {"flash": {"scaleX": 13, "scaleY": 28, "width": 64, "height": 64}}}
    for i in range(5):
        skin["box"]["box_%d" % (i + 1)] = {"y": 90, "width": 240, "height": 180}
        skin["lid"]["lid_%d" % (i + 1)] = {"y": 20, "width": 270, "height": 110}
    anims = {}
    for i in range(5):
        shake = [(round(k * 0.1, 2), (6 if k % 2 else -6) * (1 + k / 10)) for k in range(15)] + [(1.5, 0)]
        anims["box%d" % (i + 1)] = {
            "bones": {
                "box": {"rotate": rot(*shake)},
                "lid": {"translate": tr((0, 0, 0), (1.4, 0, 0), (1.6, 0, 160), (1.9, 0, 220)),
                        "rotate": rot((0, 0), (1.4, 0), (1.9, 25 if i % 2 else -25))},
            },
            "slots": {
                # The box goes with its lid under the white flash, leaving the card with the amount:
                # it never stands alone over the screen below as the backdrop fades.
                "box": {"attachment": [{"time": 0, "name": "box_%d" % (i + 1)}],
                        "color": [{"time": 0, "color": "ffffffff"}, {"time": 1.6, "color": "ffffffff"},
                                  {"time": 1.9, "color": "ffffff00"}]},
                "lid": {"attachment": [{"time": 0, "name": "lid_%d" % (i + 1)}],
                        "color": [{"time": 0, "color": "ffffffff"}, {"time": 1.6, "color": "ffffffff"},
                                  {"time": 1.9, "color": "ffffff00"}]},
                "flash": {"color": [{"time": 0, "color": "ffffff00"}, {"time": 1.45, "color": "ffffff00"},
                                    {"time": 1.5, "color": "ffffffff"}, {"time": 1.9, "color": "ffffff00"}]},
            },
        }
    data = {"skeleton": {"hash": "gift", "version": "2.1.27", "width": 300, "height": 300},
            "bones": bones, "slots": slots, "skins": {"default": skin}, "animations": anims}
    write_json("gift.json", data)


def build():
    for key in figure.CHARACTERS:
        if key != "night":
            character(key)
    doll()
    gift()

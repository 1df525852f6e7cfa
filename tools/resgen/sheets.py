"""The sprite sheets: each a format 2 property list with one PNG page."""
import math
import random

import numpy as np

from . import figure, ui
from .common import (Canvas, P, col, hexrgb, shade, rrect, circle, ellipse, poly, fill, fill_stroke, star, text,
                     plist_bytes, pack_page, png_bytes, write)

INK = P["ink"]
TITLE = "Tarrowind"


def write_sheet(name, frames, rotated=()):
    """frames: {frame name: Canvas}. Frames named in `rotated` are stored turned a quarter turn clockwise."""
    images = {}
    for key, cv in frames.items():
        rgba = cv.rgba()
        if key in rotated:
            rgba = np.ascontiguousarray(np.rot90(rgba, k=-1))
        images[key] = rgba
    # Sheet pages may have any height (the engine clamps them, without mipmaps).
    page, rects = pack_page(images, tight_height=True)
    entries = {}
    for key in sorted(frames):
        x, y, w, h = rects[key]
        rot = key in rotated
        ow, oh = (h, w) if rot else (w, h)
        entries[key] = {"frame": "{{%d,%d},{%d,%d}}" % (x, y, ow, oh), "offset": "{0,0}",
                        "rotated": rot, "sourceSize": "{%d,%d}" % (ow, oh)}
    texture = name.rsplit("/", 1)[-1] + ".png"
    meta = {"format": 2, "textureFileName": texture}
    write(name + ".plist", plist_bytes({"frames": entries, "metadata": meta}))
    write(name + ".png", png_bytes(page))


def scaled(cv, f):
    """A copy of the canvas scaled by f (for the small-screen variants)."""
    out = Canvas(max(1, round(cv.w * f)), max(1, round(cv.h * f)))
    out.cr.scale(f, f)
    out.cr.set_source_surface(cv.surface, 0, 0)
    out.cr.paint()
    return out


# ================================================================ splash

def banner(w, h, c="red", flip=False):
    cv = Canvas(w, h)
    cr = cv.cr
    if flip:
        cr.translate(w, 0)
        cr.scale(-1, 1)
    # bunting along the top edge, hanging from a rope
    poly(cr, [(0, 0), (w, 0), (w, h * 0.35), (0, h * 0.55)])
    fill(cr, P["navy"])
    cr.move_to(0, h * 0.55)
    cr.line_to(w, h * 0.35)
    cr.set_source_rgba(*P["cream"])
    cr.set_line_width(5)
    cr.stroke()
    colours = ["red", "yellow", "teal", "orange", "green"]
    n = int(w / 56)
    for i in range(n):
        x0 = i * w / n + 6
        x1 = x0 + w / n - 12
        y0 = h * 0.55 + (h * 0.35 - h * 0.55) * (x0 / w)
        y1 = h * 0.55 + (h * 0.35 - h * 0.55) * (x1 / w)
        poly(cr, [(x0, y0), (x1, y1), ((x0 + x1) / 2, max(y0, y1) + h * 0.38)])
        fill_stroke(cr, P[colours[i % len(colours)]], INK, 3)
    return cv


def splash_frames():
    f = {}
    top = Canvas(800, 160)
    cr = top.cr
    rrect(cr, -20, -40, 840, 170, 40)
    fill_stroke(cr, P["navy"], INK, 5)
    for i in range(16):
        star(cr, 30 + i * 50, 40 + (i % 3) * 25, 8 + (i % 2) * 4)
        fill(cr, P["yellow"] if i % 2 else P["cream"])
    f["splash_top.png"] = top
    sub = Canvas(520, 64)
    rrect(sub.cr, 4, 4, 512, 56, 28)
    fill_stroke(sub.cr, P["orange"], INK, 4)
    text(sub.cr, "KEEP YOUR BALANCE", 260, 32, 30, P["white"], INK, 5)
    f["sub_title.png"] = sub
    f["splash_logo.png"] = logo_emblem(220)
    f["splash_top_left.png"] = banner(400, 180)
    f["splash_top_right.png"] = banner(400, 180, flip=True)
    return f


def logo_emblem(size):
    """The studio emblem: a rope walker's pole over a round badge."""
    cv = Canvas(size, size)
    cr = cv.cr
    s = size / 220
    circle(cr, size / 2, size / 2, 96 * s)
    fill_stroke(cr, P["teal"], INK, 6 * s)
    circle(cr, size / 2, size / 2, 78 * s)
    fill(cr, P["cream"])
    cr.move_to(size / 2, size / 2 + 80 * s)
    cr.line_to(size / 2, size / 2 - 80 * s)
    cr.set_source_rgba(*P["brown"])
    cr.set_line_width(4 * s)
    cr.stroke()
    pic = figure.picture("luke")
    cr.save()
    cr.translate(size / 2 - 40 * s, size / 2 - 60 * s)
    cr.scale(0.5 * s, 0.5 * s)
    cr.set_source_surface(pic.surface, 0, 0)
    cr.paint()
    cr.restore()
    rrect(cr, size / 2 - 90 * s, size / 2 + 4 * s, 180 * s, 8 * s, 4 * s)
    fill_stroke(cr, P["red"], INK, 2)
    text(cr, "QLV", size / 2, size / 2 + 50 * s, 40 * s, P["white"], INK, 6 * s)
    return cv


# ================================================================ title

FLAGS_NORMAL = [("left", 94, 394), ("left", 139, 376), ("right", 164, 400), ("right", 206, 368), ("right", 258, 396)]


def title_logo():
    """The whole title board, 760 x 460; the two halves are cut from it so the seam cannot show."""
    W, H = 760, 460
    cv = Canvas(W, H)
    cr = cv.cr
    rrect(cr, 10, 150, W - 20, 280, 56)
    fill(cr, shade(P["red"], 0.6))
    rrect(cr, 10, 140, W - 20, 280, 56)
    fill_stroke(cr, P["red"], INK, 6)
    rrect(cr, 30, 160, W - 60, 240, 40)
    fill(cr, P["cream"])
    # flag poles under the flags (flag positions are local to each half, y measured from the bottom)
    for side, x, y in FLAGS_NORMAL:
        px = x + (0 if side == "left" else W // 2) - 18
        cr.move_to(px, H - y + 10)
        cr.line_to(px, 142)
        cr.set_source_rgba(*INK)
        cr.set_line_width(5)
        cr.stroke()
    cr.move_to(30, 360)
    cr.line_to(W - 30, 360)
    cr.set_source_rgba(*P["brown"])
    cr.set_line_width(8)
    cr.stroke()
    text(cr, TITLE.upper(), W / 2, 272, 120, P["orange"], INK, 14, max_w=W - 100)
    return cv


def title_half(side):
    full = title_logo()
    cv = Canvas(380, 460)
    cv.cr.set_source_surface(full.surface, 0 if side == "left" else -380, 0)
    cv.cr.paint()
    return cv


def title_logo_small():
    """The small screens' title board, 676 x 210: low enough that the figure on its start platform,
    which stands just above it on a 4:3 window, stays in view. The flags carry their own poles. The
    board is painted 20 short of the canvas's bottom, where the play button's top reaches."""
    W, H = 676, 210
    cv = Canvas(W, H)
    cr = cv.cr
    rrect(cr, 8, 12, W - 16, H - 34, 44)
    fill(cr, shade(P["red"], 0.6))
    rrect(cr, 8, 4, W - 16, H - 34, 44)
    fill_stroke(cr, P["red"], INK, 6)
    rrect(cr, 26, 22, W - 52, H - 70, 30)
    fill(cr, P["cream"])
    cr.move_to(26, 132)
    cr.line_to(W - 26, 132)
    cr.set_source_rgba(*P["brown"])
    cr.set_line_width(7)
    cr.stroke()
    text(cr, TITLE.upper(), W / 2, 80, 92, P["orange"], INK, 12, max_w=W - 90)
    return cv


def title_half_small(side):
    full = title_logo_small()
    cv = Canvas(338, 210)
    cv.cr.set_source_surface(full.surface, 0 if side == "left" else -338, 0)
    cv.cr.paint()
    return cv


# How far a small screen's flag pole reaches below the middle of its flag, down to the board.
SMALL_FLAG_POLE = 150


def flag(i, pole=0):
    """A waving flag; with a pole, the canvas grows by the pole's length above and below, so the flag
    keeps its place at the frame's centre and the pole hangs below it."""
    cv = Canvas(44, 32 + 2 * pole)
    cr = cv.cr
    if pole:
        cr.move_to(3, pole + 4)
        cr.line_to(3, 16 + 2 * pole)
        cr.set_source_rgba(*INK)
        cr.set_line_width(5)
        cr.stroke()
        cr.translate(0, pole)
    ph = i * 2 * math.pi / 3
    cr.move_to(2, 4)
    for k in range(0, 41, 4):
        cr.line_to(2 + k, 4 + 4 * math.sin(ph + k / 8))
    for k in range(40, -1, -4):
        cr.line_to(2 + k, 26 + 4 * math.sin(ph + k / 8))
    cr.close_path()
    fill_stroke(cr, P["yellow"] if i % 2 == 0 else P["gold"], INK, 2.5)
    return cv


def title_frames(small):
    if small:
        frames = {"title_bg_left.png": title_half_small("left"), "title_bg_right.png": title_half_small("right")}
    else:
        frames = {"title_bg_left.png": title_half("left"), "title_bg_right.png": title_half("right")}
    for i in range(3):
        frames["flag_%d.png" % (i + 1)] = flag(i, SMALL_FLAG_POLE if small else 0)
    return frames


# ================================================================ main (rope objects)

BOX = 110


def box(c, snow=False, face=True):
    cv = Canvas(BOX, BOX)
    cr = cv.cr
    if snow:
        cr.move_to(6, 30)
        for k in range(7):
            cr.curve_to(6 + k * 14 + 4, 36, 6 + k * 14 + 10, 24, 6 + (k + 1) * 14, 30)
        cr.line_to(104, 10)
        cr.curve_to(104, 4, 100, 2, 94, 2)
        cr.line_to(16, 2)
        cr.curve_to(10, 2, 6, 4, 6, 10)
        cr.close_path()
        fill_stroke(cr, P["white"], shade(P["ice"], 0.75), 3)
        return cv
    rrect(cr, 8, 8, 94, 94, 16)
    fill_stroke(cr, P[c], INK, 5)
    rrect(cr, 20, 20, 70, 70, 10)
    fill(cr, shade(P[c], 0.85))
    cr.move_to(22, 22)
    cr.line_to(88, 88)
    cr.move_to(88, 22)
    cr.line_to(22, 88)
    cr.set_source_rgba(*shade(P[c], 0.65))
    cr.set_line_width(6)
    cr.stroke()
    return cv


def blue_box():
    cv = box("blue")
    cr = cv.cr
    for y in (4, 94):
        poly(cr, [(45, y + 6), (55, y), (65, y + 6)])
        fill(cr, P["white"])
    return cv


def yellow_box():
    cv = Canvas(BOX, BOX)
    cr = cv.cr
    rrect(cr, 8, 8, 94, 94, 16)
    fill_stroke(cr, P["yellow"], INK, 5)
    rrect(cr, 20, 20, 70, 70, 10)
    fill(cr, shade(P["yellow"], 0.9))
    return cv


def eye_bg():
    cv = Canvas(48, 48)
    circle(cv.cr, 24, 24, 20)
    fill_stroke(cv.cr, P["white"], INK, 4)
    return cv


def eye_point():
    cv = Canvas(20, 20)
    circle(cv.cr, 10, 10, 8)
    fill(cv.cr, INK)
    circle(cv.cr, 7, 7, 2.5)
    fill(cv.cr, P["white"])
    return cv


def eyelid(i):
    """Frames 1, 2 and 6 open; 3 to 5 closing, shut and opening."""
    cover = {1: 0.0, 2: 0.0, 3: 0.55, 4: 1.0, 5: 0.55, 6: 0.0}[i]
    cv = Canvas(48, 48)
    cr = cv.cr
    cr.save()
    circle(cr, 24, 24, 22)
    cr.clip()
    lid = 2 + cover * 44
    rrect(cr, 0, -10, 48, lid + 10, 4)
    fill(cr, shade(P["yellow"], 0.8))
    cr.restore()
    cr.move_to(4, lid)
    cr.line_to(44, lid)
    cr.set_source_rgba(*INK)
    cr.set_line_width(4 if cover else 3)
    cr.set_line_cap(1)
    cr.stroke()
    return cv


def box_frame():
    cv = Canvas(134, 134)
    rrect(cv.cr, 5, 5, 124, 124, 22)
    cv.cr.set_source_rgba(*P["white"])
    cv.cr.set_line_width(8)
    cv.cr.set_dash([18, 8])
    cv.cr.stroke()
    return cv


def elec_ball(i):
    cv = Canvas(96, 96)
    cr = cv.cr
    if i < 4:
        for k in range(6):
            a = k * math.pi / 3 + i * 0.7
            cr.move_to(48 + 26 * math.cos(a), 48 + 26 * math.sin(a))
            cr.line_to(48 + 38 * math.cos(a + 0.2), 48 + 38 * math.sin(a + 0.2))
            cr.line_to(48 + 34 * math.cos(a + 0.35), 48 + 34 * math.sin(a + 0.35))
            cr.line_to(48 + 46 * math.cos(a + 0.5), 48 + 46 * math.sin(a + 0.5))
        cr.set_source_rgba(*P["yellow"])
        cr.set_line_width(4)
        cr.set_line_join(1)
        cr.stroke()
        circle(cr, 48, 48, 28)
        fill_stroke(cr, P["sky"] if i != 2 else P["ice"], INK, 4)
        circle(cr, 48, 48, 14)
        fill(cr, P["white"])
    else:
        circle(cr, 48, 48, 26)
        fill_stroke(cr, P["darkgrey"], INK, 4)
        circle(cr, 42, 42, 7)
        fill(cr, P["grey"])
    return cv


def wind(i):
    """Gust blowing leftward; frames 1-7 break up and fade as it hits."""
    cv = Canvas(220, 120)
    cr = cv.cr
    t = i / 7.0
    alpha = 1.0 - 0.85 * t
    cr.set_line_cap(1)
    for k, (y, length) in enumerate(((30, 150), (60, 190), (90, 130))):
        spread = t * 30 * (k - 1)
        x0 = 20 + t * 40
        cr.move_to(x0 + length * (1 - t * 0.5), y + spread)
        cr.line_to(x0 + 30, y + spread)
        cr.curve_to(x0, y + spread, x0, y + spread - 26, x0 + 22, y + spread - 24)
        cr.set_source_rgba(*INK[:3], alpha)
        cr.set_line_width(14)
        cr.stroke_preserve()
        cr.set_source_rgba(*P["white"][:3], alpha)
        cr.set_line_width(8)
        cr.stroke()
    return cv


def coin(size=56):
    cv = Canvas(size, size)
    ui.icon_coin(cv.cr, size / 2, size / 2, size / 2 - 3)
    return cv


def coin_sparkle(i):
    cv = Canvas(84, 84)
    cr = cv.cr
    r = 14 + (i - 2) * 9
    a = 1.0 - (i - 2) * 0.22
    for k in range(8):
        ang = k * math.pi / 4
        star(cr, 42 + r * math.cos(ang), 42 + r * math.sin(ang), 7 - (i - 2), 0.4, 4)
        cr.set_source_rgba(*P["yellow"][:3], a)
        cr.fill()
    return cv


def click_round():
    cv = Canvas(140, 140)
    cr = cv.cr
    circle(cr, 70, 70, 62)
    cr.set_source_rgba(1, 1, 1, 0.35)
    cr.fill()
    circle(cr, 70, 70, 62)
    cr.set_source_rgba(*P["white"])
    cr.set_line_width(6)
    cr.stroke()
    circle(cr, 70, 70, 30)
    fill_stroke(cr, P["orange"], INK, 4)
    return cv


def gift_bg():
    # The amount is written white on the card: a deep face under it.
    cv = ui.panel(360, 260, face="navy", rim="red")
    star(cv.cr, 80, 130, 40)
    fill_stroke(cv.cr, P["yellow"], INK, 3)
    return cv


def hero_box():
    cv = Canvas(120, 120)
    cr = cv.cr
    circle(cr, 60, 64, 50)
    fill_stroke(cr, P["purple"], INK, 4)
    cr.arc(60, 64, 50, math.pi, 2 * math.pi)
    cr.close_path()
    fill_stroke(cr, P["pink"], INK, 4)
    text(cr, "?", 60, 64, 54, P["white"], INK, 5)
    return cv


def main_frames():
    f = {
        "box_red.png": box("red"), "box_yellow.png": yellow_box(), "box_blue.png": blue_box(),
        "box_eye_bg.png": eye_bg(), "box_eye_point.png": eye_point(),
        "box_red_snow.png": box("red", snow=True), "box_yellow_snow.png": box("yellow", snow=True),
        "box_frame.png": box_frame(), "coin.png": coin(),
    }
    for i in range(1, 7):
        f["eyelid_%d.png" % i] = eyelid(i)
    for i in range(1, 5):
        f["elec_ball_%d.png" % i] = elec_ball(i)
    for i in range(8):
        f["wind-a_%d.png" % i] = wind(i)
    for i in range(2, 6):
        f["coin_animation_%d.png" % i] = coin_sparkle(i)
    line = Canvas(400, 8)
    line.cr.set_source_rgba(*P["white"])
    line.cr.set_dash([24, 12])
    line.cr.set_line_width(6)
    line.cr.move_to(0, 4)
    line.cr.line_to(400, 4)
    line.cr.stroke()
    f["best_record_line.png"] = line
    f["click_round.png"] = click_round()
    strip = Canvas(800, 100)
    rrect(strip.cr, -30, 8, 860, 84, 30)
    fill_stroke(strip.cr, P["navy"], INK, 5)
    f["help_title_bg.png"] = strip
    g = Canvas(120, 120)
    ui.icon_gift(g.cr, 60, 66, 46)
    f["gift_box.png"] = g
    f["hero_box.png"] = hero_box()
    ad = Canvas(110, 84)
    ui.icon_video(ad.cr, 44, 42, 34)
    ui.icon_coin(ad.cr, 84, 60, 20)
    f["ad_coin.png"] = ad
    f["gift_bg.png"] = gift_bg()
    for state in ("nor", "click"):
        f["ad_close_%s.png" % state] = ui.button(76, 76, "red", state == "click", icon=ui.icon_close, round_=True)
    return f


# ================================================================ ui_big / ui_small

def score_bg():
    # The metres are written dark on the cream face; the coin count white on the night band below it.
    cv = Canvas(320, 150)
    cr = cv.cr
    rrect(cr, -30, -30, 340, 176, 36)
    fill(cr, P["cream"])
    cr.save()
    rrect(cr, -30, -30, 340, 176, 36)
    cr.clip()
    cr.rectangle(-30, 102, 360, 60)
    fill(cr, P["navy"])
    cr.restore()
    rrect(cr, -30, -30, 340, 176, 36)
    cr.set_source_rgba(*INK)
    cr.set_line_width(5)
    cr.stroke()
    ui.icon_coin(cr, 66, 150 - 75 + 52, 18)
    return cv


def tip_banner(icon):
    # 180 high: risen to its place at the bottom of a run, its top stays below the rush offer's glow
    # on a 4:3 screen.
    cv = Canvas(300, 180)
    rrect(cv.cr, 6, 6, 288, 168, 40)
    fill_stroke(cv.cr, P["cream"], INK, 5)
    icon(cv.cr, 150, 90, 60)
    return cv


def bubble(s, cjk=False):
    cv = Canvas(320, 110)
    cr = cv.cr
    rrect(cr, 4, 4, 312, 80, 30)
    fill_stroke(cr, P["white"], INK, 4)
    poly(cr, [(140, 82), (160, 104), (180, 82)])
    fill_stroke(cr, P["white"], INK, 4)
    rrect(cr, 138, 76, 44, 10, 2)
    fill(cr, P["white"])
    text(cr, s, 160, 44, 36, P["red"], None, None, max_w=280, cjk=cjk)
    return cv


def arrow_up_left():
    cv = Canvas(110, 110)
    cr = cv.cr
    cr.translate(55, 55)
    cr.rotate(math.pi / 4)  # the left-pointing arrow turned to point up and left
    ui.icon_back(cr, 0, 0, 40)
    return cv


def ui_frames(f):
    fr = {}
    both = ("nor", "click")
    for st in both:
        p = st == "click"
        fr["btn_pause_%s.png" % st] = ui.button(100, 100, "teal", p, icon=ui.icon_pause, round_=True)
        fr["btn_rush_%s.png" % st] = ui.button(170, 170, "orange" if not p else "yellow", False,
                                               icon=ui.icon_bolt, round_=True)
        fr["btn_daily_%s.png" % st] = ui.button(160, 104, "green", p, icon=ui.icon_calendar, radius=24)
        fr["btn_random_%s.png" % st] = ui.button(160, 104, "purple", p, icon=ui.icon_dice, radius=24)
        fr["btn_setting_%s.png" % st] = ui.button(100, 100, "teal", p, icon=ui.icon_gear, round_=True)
        fr["btn_play_%s.png" % st] = ui.button(280, 280, "green", p, icon=ui.icon_play, round_=True)
        fr["btn_theme_%s.png" % st] = ui.button(180, 150, "orange", p, icon=ui.icon_figure)
        fr["btn_share_%s.png" % st] = ui.button(180, 150, "blue", p, icon=ui.icon_share)
        fr["btn_ranking_%s.png" % st] = ui.button(180, 150, "purple", p, icon=ui.icon_podium)
        fr["btn_rate_%s.png" % st] = ui.button(180, 150, "red", p, icon=ui.icon_star)
        fr["contact_bg_%s.png" % st] = ui.button(300, 68, "navy", p, radius=30)
    glow = Canvas(230, 230)
    for r, a in ((110, 0.25), (90, 0.35), (70, 0.5)):
        circle(glow.cr, 115, 115, r)
        glow.cr.set_source_rgba(*P["yellow"][:3], a)
        glow.cr.fill()
    fr["btn_rush_bg.png"] = glow
    fr["rush_tip_en.png"] = bubble("TAP TO RUSH!")
    fr["rush_tip_cn.png"] = bubble("点我冲刺!", cjk=True)
    fr["score_bg.png"] = score_bg()
    fr["daily_tips.png"] = tip_banner(ui.icon_calendar)
    fr["random_tips.png"] = tip_banner(ui.icon_dice)
    fr["arrow.png"] = arrow_up_left()
    if f != 1.0:
        fr = {k: scaled(v, f) for k, v in fr.items()}
    return fr


# ================================================================ map themes

THEMES = {
    "default": dict(sea="teal", land="green", sand="sand", cloud="white", hull="brown", dark=False),
    "night": dict(sea="navy", land="darkgreen", sand="tan", cloud="darkgrey", hull="darkgrey", dark=True),
    "desert": dict(sea="tan", land="green", sand="sand", cloud="cream", hull="brown", dark=False),
    "ice": dict(sea="blue", land="ice", sand="white", cloud="white", hull="brown", dark=False),
    "universe": dict(sea="navy", land="purple", sand="grey", cloud="grey", hull="grey", dark=True),
}


# The ground colour the game paints under each map theme's scenery.
GROUND = {"default": "5ACFC7", "night": "08084E", "desert": "DFBD77", "ice": "4495BA", "universe": "082231"}


def hill(t):
    """The cliff the rope starts from, seen from above: a rounded end with a rim and the anchor post.
    Tall enough that, shown at scale 2 from the top edge, it meets the ground rising from below."""
    cv = Canvas(400, 500)
    cr = cv.cr
    th = THEMES[t]
    land = P[th["land"]] if t != "universe" else P["grey"]
    # Beside the rounded end the ground shows through, in the colour the game paints it, so that no
    # unpainted background shows between the cliff and the ground at any window shape.
    cr.rectangle(0, 300, 400, 200)
    fill(cr, hexrgb(GROUND[t]))
    cr.move_to(0, 0)
    cr.line_to(400, 0)
    cr.line_to(400, 350)
    cr.curve_to(360, 460, 280, 490, 200, 490)
    cr.curve_to(120, 490, 40, 460, 0, 350)
    cr.close_path()
    fill_stroke(cr, shade(land, 0.7), INK, 4)
    cr.move_to(0, 0)
    cr.line_to(400, 0)
    cr.line_to(400, 320)
    cr.curve_to(360, 430, 280, 460, 200, 460)
    cr.curve_to(120, 460, 40, 430, 0, 320)
    cr.close_path()
    fill(cr, land)
    rnd = random.Random(len(t))
    for k in range(7):
        x, y = 30 + rnd.random() * 340, 20 + rnd.random() * 350
        circle(cr, x, y, 10 + rnd.random() * 12)
        fill(cr, shade(land, 0.88))
    rrect(cr, 186, 414, 28, 28, 6)
    fill_stroke(cr, P["brown"], INK, 3)
    return cv


def start_base(t):
    cv = Canvas(260, 90)
    cr = cv.cr
    rrect(cr, 4, 14, 252, 70, 16)
    fill(cr, shade(P["brown"], 0.6))
    rrect(cr, 4, 4, 252, 66, 16)
    fill_stroke(cr, P["brown"], INK, 4)
    for x in range(30, 250, 40):
        cr.move_to(x, 8)
        cr.line_to(x, 66)
    cr.set_source_rgba(*shade(P["brown"], 0.75))
    cr.set_line_width(3)
    cr.stroke()
    return cv


def rope_line():
    cv = Canvas(10, 1800)
    cr = cv.cr
    rrect(cr, 1, 0, 8, 1800, 3)
    fill(cr, P["brown"])
    cr.set_source_rgba(*shade(P["brown"], 0.7))
    cr.set_line_width(2)
    for y in range(0, 1800, 12):
        cr.move_to(1, y)
        cr.line_to(9, y + 8)
        cr.stroke()
    return cv


def speedline():
    cv = Canvas(6, 160)
    for i in range(16):
        cv.cr.rectangle(0, i * 10, 6, 10)
        cv.cr.set_source_rgba(1, 1, 1, 0.08 + 0.05 * i)
        cv.cr.fill()
    return cv


def cloud(i, t):
    rnd = random.Random(100 + i)
    w, h = [(200, 90), (160, 70), (240, 100), (130, 60)][i]
    cv = Canvas(w, h)
    cr = cv.cr
    c = P[THEMES[t]["cloud"]]
    for k in range(6):
        x = w * (0.2 + 0.12 * k)
        r = h * (0.25 + 0.2 * rnd.random())
        circle(cr, x, h - r - 4, r)
    cr.set_source_rgba(c[0], c[1], c[2], 0.85)
    cr.fill()
    return cv


def island(i, t):
    rnd = random.Random(200 + i)
    w = 110 + (i * 37) % 150
    h = int(w * (0.55 + 0.1 * (i % 3)))
    cv = Canvas(w, h)
    cr = cv.cr
    th = THEMES[t]
    ellipse(cr, w / 2, h / 2, w / 2 - 4, h / 2 - 4)
    fill_stroke(cr, P[th["sand"]], shade(P[th["sea"]], 0.8), 4)
    ellipse(cr, w / 2, h / 2 - 2, w / 2 - 16, h / 2 - 14)
    fill(cr, P[th["land"]])
    if t != "ice":
        for k in range(1 + i % 3):
            x = w * (0.3 + 0.2 * k)
            y = h * (0.4 + 0.1 * rnd.random())
            circle(cr, x, y, 10 + 4 * rnd.random())
            fill_stroke(cr, P["darkgreen"], INK, 2)
    else:
        poly(cr, [(w * 0.35, h * 0.6), (w * 0.5, h * 0.2), (w * 0.65, h * 0.6)])
        fill_stroke(cr, P["white"], shade(P["ice"], 0.7), 2)
    return cv


def whale(i, t):
    cv = Canvas(170, 100)
    cr = cv.cr
    body = P["blue"] if t != "night" else P["darkgrey"]
    if t == "ice":
        body = P["navy"]
    rise = [0, 10, 16, 8][i]
    ellipse(cr, 85, 72 - rise, 62, 20 + rise * 0.6)
    fill_stroke(cr, body, INK, 3)
    poly(cr, [(140, 72 - rise), (166, 56 - rise), (160, 80 - rise)])
    fill_stroke(cr, body, INK, 3)
    circle(cr, 50, 66 - rise, 3.5)
    fill(cr, INK)
    if i >= 1:
        for k in (-1, 0, 1):
            cr.move_to(60, 50 - rise)
            cr.line_to(60 + k * 10, 50 - rise - 8 * i)
        cr.set_source_rgba(*P["white"])
        cr.set_line_width(4)
        cr.set_line_cap(1)
        cr.stroke()
    ellipse(cr, 85, 88, 78, 8)
    cr.set_source_rgba(1, 1, 1, 0.5)
    cr.fill()
    return cv


def ripple(i, t):
    cv = Canvas(130, 34)
    cr = cv.cr
    cr.set_source_rgba(1, 1, 1, 0.6)
    cr.set_line_width(4)
    cr.set_line_cap(1)
    for k in range(2 + i):
        y = 8 + k * 9
        cr.move_to(10 + k * 12, y)
        cr.curve_to(40, y - 6, 60, y + 6, 120 - k * 12, y)
        cr.stroke()
    return cv


def boat(t):
    cv = Canvas(96, 56)
    cr = cv.cr
    poly(cr, [(6, 30), (90, 30), (76, 50), (16, 50)])
    fill_stroke(cr, P[THEMES[t]["hull"]], INK, 3)
    circle(cr, 44, 22, 8)
    fill_stroke(cr, P["yellow"], INK, 2)
    return cv


def ship(i, t, kind="ship"):
    w, h = (170, 120) if kind == "ship" else (210, 160)
    cv = Canvas(w, h)
    cr = cv.cr
    hull = P[THEMES[t]["hull"]]
    if kind == "pirate":
        hull = P["black"]
    poly(cr, [(8, h * 0.62), (w - 8, h * 0.58), (w - 30, h - 8), (28, h - 8)])
    fill_stroke(cr, hull, INK, 3)
    cr.move_to(w * 0.5, h * 0.6)
    cr.line_to(w * 0.5, 10)
    cr.set_source_rgba(*INK)
    cr.set_line_width(4)
    cr.stroke()
    sail = {"ship": P["white"], "pirate": P["darkgrey"], "viking": P["red"]}[kind]
    wave = 6 * math.sin(i * 2.1)
    poly(cr, [(w * 0.5 - 44, 24), (w * 0.5 + 44, 24), (w * 0.5 + 40 + wave, h * 0.54), (w * 0.5 - 40 + wave, h * 0.54)])
    fill_stroke(cr, sail, INK, 3)
    if kind == "viking":
        for k in range(4):
            cr.move_to(w * (0.2 + 0.18 * k), h * 0.64)
            cr.line_to(w * (0.2 + 0.18 * k) + 8, h * 0.64)
        circle(cr, 16, h * 0.5, 10)
        fill_stroke(cr, P["gold"], INK, 2)
        for k in range(5):
            circle(cr, w * (0.18 + 0.16 * k), h * 0.66, 7)
            fill_stroke(cr, P["yellow"], INK, 2)
    if kind == "pirate":
        circle(cr, w * 0.5, h * 0.36, 10)
        fill(cr, P["white"])
    # flag at the mast top waves frame to frame
    poly(cr, [(w * 0.5, 8), (w * 0.5 + 26, 12 + (i % 3) * 3), (w * 0.5, 20)])
    fill(cr, P["red"] if kind != "pirate" else P["black"])
    return cv


def pyramid(i):
    cv = Canvas(220, 160)
    cr = cv.cr
    poly(cr, [(10, 150), (110 - i * 6, 10), (210, 150)])
    fill_stroke(cr, P["tan"], INK, 3)
    poly(cr, [(110 - i * 6, 10), (210, 150), (130, 150)])
    fill(cr, shade(P["tan"], 0.8))
    return cv


def dune_shadow(i):
    w = 90 + (i * 23) % 120
    h = 36 + (i * 11) % 40
    cv = Canvas(w, h)
    ellipse(cv.cr, w / 2, h / 2, w / 2 - 2, h / 2 - 2)
    cv.cr.set_source_rgba(*shade(P["tan"], 0.75)[:3], 0.7)
    cv.cr.fill()
    return cv


def oasis(i):
    cv = Canvas(220, 140)
    cr = cv.cr
    ellipse(cr, 110, 76, 104, 58)
    fill_stroke(cr, P["green"], INK, 3)
    ellipse(cr, 110 + i * 10, 80, 50, 26)
    fill(cr, P["teal"])
    for k in range(3):
        circle(cr, 40 + k * 70, 40 + (k % 2) * 60, 16)
        fill_stroke(cr, P["darkgreen"], INK, 2)
    return cv


def plant(i):
    w, h = 70 + i * 6, 80 + (i % 3) * 14
    cv = Canvas(w, h)
    cr = cv.cr
    if i % 2 == 0:
        for k in range(5):
            a = k * 2 * math.pi / 5 + i
            ellipse(cr, w / 2 + 16 * math.cos(a), h / 2 + 16 * math.sin(a), 18, 10)
            fill_stroke(cr, P["green"], INK, 2)
        circle(cr, w / 2, h / 2, 8)
        fill(cr, P["pink"])
    else:
        star(cr, w / 2, h / 2, min(w, h) / 2 - 4, 0.55, 6 + i)
        fill_stroke(cr, P["darkgreen"], INK, 3)
    return cv


def nebula(i):
    rnd = random.Random(300 + i)
    cv = Canvas(300, 300)
    cr = cv.cr
    c = [P["purple"], P["blue"], P["pink"]][i]
    for k in range(10):
        x, y = 60 + rnd.random() * 180, 60 + rnd.random() * 180
        circle(cr, x, y, 40 + rnd.random() * 40)
        cr.set_source_rgba(c[0], c[1], c[2], 0.18)
        cr.fill()
    for k in range(24):
        circle(cr, rnd.random() * 300, rnd.random() * 300, 1 + rnd.random() * 2)
        cr.set_source_rgba(1, 1, 1, 0.8)
        cr.fill()
    return cv


def planet(i, size, ringed):
    cv = Canvas(size + (40 if ringed else 0), size)
    cr = cv.cr
    cx, cy, r = cv.w / 2, size / 2, size / 2 - 4
    c = [P["orange"], P["teal"], P["pink"], P["yellow"], P["green"], P["red"], P["sky"]][i % 7]
    circle(cr, cx, cy, r)
    fill_stroke(cr, c, INK, 3)
    cr.save()
    circle(cr, cx, cy, r)
    cr.clip()
    for k in range(3):
        rrect(cr, cx - r, cy - r * 0.6 + k * r * 0.5, 2 * r, r * 0.18, 4)
        fill(cr, shade(c, 0.85))
    cr.restore()
    if ringed:
        ellipse(cr, cx, cy, r + 18, r * 0.3)
        cr.set_source_rgba(*P["cream"])
        cr.set_line_width(5)
        cr.stroke()
    return cv


def meteor(i):
    cv = Canvas(170, 64)
    cr = cv.cr
    poly(cr, [(36, 14), (166, 28 + i * 4), (36, 50)])
    cr.set_source_rgba(*P["orange"][:3], 0.6)
    cr.fill()
    circle(cr, 34, 32, 22 - i * 3)
    fill_stroke(cr, P["darkgrey"], INK, 3)
    return cv


def rocket(kind, i):
    cv = Canvas(60, 140)
    cr = cv.cr
    body = P["white"] if kind == "r" else P["red"]
    fl = 18 + i * 12
    poly(cr, [(22, 110), (30, 110 + fl), (38, 110)])
    fill(cr, P["orange"])
    poly(cr, [(26, 110), (30, 104 + fl * 0.7), (34, 110)])
    fill(cr, P["yellow"])
    if kind == "r":
        rrect(cr, 16, 30, 28, 84, 10)
        fill_stroke(cr, body, INK, 3)
        poly(cr, [(16, 36), (30, 4), (44, 36)])
        fill_stroke(cr, P["red"], INK, 3)
    else:
        ellipse(cr, 30, 66, 16, 50)
        fill_stroke(cr, body, INK, 3)
    for sx in (-1, 1):
        poly(cr, [(30 + sx * 12, 84), (30 + sx * 26, 112), (30 + sx * 12, 108)])
        fill_stroke(cr, P["navy"], INK, 2)
    circle(cr, 30, 58, 7)
    fill_stroke(cr, P["sky"], INK, 2)
    return cv


def small_body(i):
    s = 30 + i * 10
    cv = Canvas(s, s)
    if i % 2:
        star(cv.cr, s / 2, s / 2, s / 2 - 2, 0.45, 4)
        fill(cv.cr, P["yellow"])
    else:
        circle(cv.cr, s / 2, s / 2, s / 2 - 3)
        fill_stroke(cv.cr, P["grey"], INK, 2)
    return cv


def map_frames(t):
    f = {"hill.png": hill(t), "start_base.png": start_base(t), "line.png": rope_line(), "speedline.png": speedline()}
    sea_themes = t in ("default", "night", "ice")
    if t in ("default", "night", "desert"):
        for i in range(4):
            f["cloud_%d.png" % (i + 1)] = cloud(i, t)
    if sea_themes:
        for i in range(8):
            f["island_day_%d.png" % (i + 1)] = island(i, t)
        for i in range(4):
            f["whale_day_%d.png" % (i + 1)] = whale(i, t)
        for i in range(2):
            f["sea_day_ripple_%d.png" % (i + 1)] = ripple(i, t)
        f["boat.png"] = boat(t)
    if t in ("default", "night"):
        for i in range(3):
            f["ship_%d.png" % (i + 1)] = ship(i, t)
    if t == "default":
        f["pirate_ship.png"] = ship(0, t, "pirate")
    if t == "ice":
        f["viking_ship.png"] = ship(0, t, "viking")
    if t == "desert":
        for i in range(2):
            f["p_%d.png" % (i + 1)] = pyramid(i)
        for i in range(10):
            f["shadow_%d.png" % (i + 1)] = dune_shadow(i)
        for i in range(2):
            f["greenland_%d.png" % (i + 1)] = oasis(i)
        for i in range(5):
            f["plant_%d.png" % (i + 1)] = plant(i)
    if t == "universe":
        for i in range(3):
            f["deep_%d.png" % (i + 1)] = nebula(i)
        for i in range(5):
            f["planet_b_%d.png" % (i + 1)] = planet(i, 180, i % 2 == 0)
            f["small_%d.png" % (i + 1)] = small_body(i)
        for i in range(2):
            f["planet_%d.png" % (i + 1)] = planet(i + 5, 110, False)
            f["meteor_%d.png" % (i + 1)] = meteor(i)
            f["r_%d.png" % (i + 1)] = rocket("r", i)
            f["z_%d.png" % (i + 1)] = rocket("z", i)
    return f


# ================================================================ theme (chooser, machine, new character)

def theme_frames():
    f = {}
    # The spotlight's pool lies under the feet of the current character (20 below the frame's centre),
    # clear of the chooser's title further down.
    light = Canvas(520, 720)
    cr = light.cr
    poly(cr, [(200, 0), (320, 0), (510, 380), (10, 380)])
    cr.set_source_rgba(1, 1, 0.85, 0.22)
    cr.fill()
    ellipse(cr, 260, 380, 250, 70)
    cr.set_source_rgba(1, 1, 0.85, 0.3)
    cr.fill()
    f["theme_light.png"] = light
    plate = Canvas(470, 120)
    rrect(plate.cr, 6, 6, 458, 108, 40)
    fill_stroke(plate.cr, P["yellow"], INK, 5)
    rrect(plate.cr, 20, 18, 430, 82, 32)
    fill(plate.cr, P["cream"])
    f["theme_name_bg.png"] = plate
    for st in ("nor", "click"):
        p = st == "click"
        f["arrow_l_%s.png" % st] = ui.button(100, 120, "orange", p, icon=ui.icon_arrow(-1))
        f["arrow_r_%s.png" % st] = ui.button(100, 120, "orange", p, icon=ui.icon_arrow(1))
        f["theme_back_%s.png" % st] = ui.button(130, 112, "teal", p, icon=ui.icon_back)
        f["theme_select_%s.png" % st] = ui.button(300, 112, "green", p)
        f["theme_doll_%s.png" % st] = ui.button(130, 112, "purple", p, icon=_claw_icon)
        f["doll_btn_%s.png" % st] = ui.button(330, 112, "red", p)
        f["hero_btn_back_%s.png" % st] = ui.button(120, 112, "teal", p, icon=ui.icon_back)
    f["theme_select_dis.png"] = ui.button(300, 112, "green", disabled=True)
    f["doll_btn_dis.png"] = ui.button(330, 112, "red", disabled=True)
    flick = ui.button(130, 112, "pink", icon=_claw_icon)
    f["theme_doll_flicking.png"] = flick
    for key in figure.CHARACTERS:
        f["heros/%s.png" % key] = figure.picture(key)
        if key not in ("random", "luke"):
            f["heros/%s_g.png" % key] = figure.picture(key, grey=True)
    lights = Canvas(400, 40)
    for i in range(10):
        circle(lights.cr, 20 + i * 40, 20, 14)
        fill_stroke(lights.cr, P["yellow"] if i % 2 else P["red"], INK, 3)
    f["doll_lights.png"] = lights
    f["doll_gold.png"] = _coin_canvas(64, False)
    f["doll_gold_g.png"] = _coin_canvas(64, True)
    arrow = Canvas(90, 96)
    ui.icon_play(arrow.cr, 48, 48, 40)
    f["hero_play_arrow.png"] = arrow
    return f


def _coin_canvas(size, grey):
    cv = Canvas(size, size)
    ui.icon_coin(cv.cr, size / 2, size / 2, size / 2 - 3, grey)
    return cv


def _claw_icon(cr, x, y, s):
    rrect(cr, x - s * 0.8, y - s, s * 1.6, s * 1.9, 6)
    fill_stroke(cr, P["cream"], INK, 3)
    cr.move_to(x, y - s)
    cr.line_to(x, y - s * 0.2)
    cr.set_source_rgba(*INK)
    cr.set_line_width(3)
    cr.stroke()
    for sx in (-1, 1):
        cr.move_to(x, y - s * 0.2)
        cr.line_to(x + sx * s * 0.35, y + s * 0.2)
        cr.stroke()
    circle(cr, x, y + s * 0.55, s * 0.25)
    fill_stroke(cr, P["red"], INK, 2)


# ================================================================ over

def over_frames():
    f = {}
    # The distance is written dark on the cream face and "BEST:%dM" white on the dark band below it.
    board = ui.panel(480, 300, face="cream", rim="yellow")
    rrect(board.cr, 16, 178, 448, 84, 19)
    fill(board.cr, P["darkred"])
    board.cr.rectangle(16, 178, 448, 20)
    fill(board.cr, P["darkred"])
    f["gv_score_bg.png"] = board
    # Every label of the new-best board is white: a deep night face under them.
    high = ui.panel(520, 340, face="navy", rim="red")
    # "NEW SCORE" sits on a ribbon of its own, which sets it apart from the big digits just above it.
    rrect(high.cr, 16, 268, 488, 32, 8)
    fill(high.cr, P["darkred"])
    for i, (x, y) in enumerate(((60, 60), (460, 60), (60, 280), (460, 280))):
        star(high.cr, x, y, 26)
        fill_stroke(high.cr, P["yellow"], INK, 3)
    f["gv_high_score_bg.png"] = high
    icons = {"gv_fb": (ui.icon_people, "blue"), "gv_tw": (ui.icon_bubble, "sky"),
             "btn_wechat": (ui.icon_envelope, "green"), "btn_qzone": (ui.icon_house, "orange"),
             "gv_share": (ui.icon_share, "teal"), "gv_theme": (ui.icon_figure, "orange"),
             "gv_ranking": (ui.icon_podium, "purple")}
    for st in ("nor", "click"):
        p = st == "click"
        for name, (ic, c) in icons.items():
            size = (150, 150) if name not in ("gv_theme", "gv_ranking") else (190, 150)
            f["%s_%s.png" % (name, st)] = ui.button(size[0], size[1], c, p, icon=ic)
        f["btn_replay_%s.png" % st] = ui.button(220, 170, "green", p, icon=ui.icon_replay)
        f["gv_rate_%s.png" % st] = ui.button(100, 100, "red", p, icon=ui.icon_star, round_=True)
    gold = Canvas(260, 80)
    rrect(gold.cr, 30, 10, 224, 60, 30)
    fill_stroke(gold.cr, (0.11, 0.16, 0.35, 0.8), P["white"], 4)
    ui.icon_coin(gold.cr, 38, 40, 32)
    f["gv_gold_bg.png"] = gold
    return f


# ================================================================ settings

def haloed(button, pad=18):
    """The button on a soft dark shadow `pad` wide all round: the wide buttons stand out of whatever
    dimmed screen lies behind them (the exit dialog has no board of its own)."""
    cv = Canvas(button.w + 2 * pad, button.h + 2 * pad)
    cr = cv.cr
    for i in range(pad):
        grow = pad - i
        rrect(cr, 4 - grow + pad, 4 - grow + pad, button.w - 8 + 2 * grow, button.h - 8 + 2 * grow, 40 + grow)
        cr.set_source_rgba(0, 0, 0, 0.045)
        cr.fill()
    cr.set_source_surface(button.surface, pad, pad)
    cr.paint()
    return cv


def settings_frames():
    f = {}
    for st in ("nor", "click"):
        p = st == "click"
        # 200 wide: on a 4:3 screen the help button in the top-left corner stays clear of the sound button.
        f["setting_btn_%s.png" % st] = ui.button(200, 150, "teal", p)
        f["setting_btn1_%s.png" % st] = haloed(ui.button(500, 150, "blue", p))
        f["setting_btn2_%s.png" % st] = haloed(ui.button(500, 150, "green", p))
        f["setting_btn3_%s.png" % st] = haloed(ui.button(500, 150, "purple", p))
        f["btn_help_%s.png" % st] = ui.button(100, 100, "orange", p, icon=ui.icon_question, round_=True)
        f["rate_ok_%s.png" % st] = ui.button(420, 124, "green", p)
        f["rate_cancel_%s.png" % st] = ui.button(420, 124, "grey", p)
        f["btn_back_%s.png" % st] = ui.button(100, 100, "teal", p, icon=ui.icon_back, round_=True)
        f["about_link_%s.png" % st] = ui.button(420, 112, "blue", p, icon=ui.icon_link)
    for name, ic in (("sound_on", ui.icon_speaker(True)), ("sound_off", ui.icon_speaker(False)),
                     ("music_on", ui.icon_note(True)), ("music_off", ui.icon_note(False)),
                     ("share", ui.icon_share), ("rate", ui.icon_star)):
        cv = Canvas(110, 110)
        ic(cv.cr, 55, 55, 40)
        f["setting_btn_%s.png" % name] = cv
    logo = Canvas(110, 90)
    rrect(logo.cr, 4, 4, 102, 82, 20)
    fill_stroke(logo.cr, P["teal"], INK, 4)
    text(logo.cr, "QLV", 55, 45, 38, P["white"], INK, 5)
    f["setting_btn_qlvlogo.png"] = logo
    return f


def build():
    write_sheet("splash", splash_frames())
    write_sheet("title_big", title_frames(False))
    write_sheet("title_small", title_frames(True))
    write_sheet("main", main_frames())
    write_sheet("ui_big", ui_frames(1.0))
    write_sheet("ui_small", ui_frames(0.9))
    for t in THEMES:
        write_sheet("theme_" + t, map_frames(t), rotated=("line.png",))
    write_sheet("theme", theme_frames())
    write_sheet("over", over_frames())
    write_sheet("settings", settings_frames())

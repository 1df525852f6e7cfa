"""Loose images: backgrounds, cards, posters and share pictures (PNG, or JPEG where the name says so)."""
import math
import random

from . import figure, ui
from .common import (Canvas, P, shade, rrect, circle, ellipse, poly, fill, fill_stroke, star, text, write_png,
                     write_jpg)
from .sheets import TITLE

INK = P["ink"]


def sky(w, h, top="sky", bottom="teal"):
    cv = Canvas(w, h)
    cr = cv.cr
    bands = 12
    for i in range(bands):
        t = i / (bands - 1)
        a = P[top] if isinstance(top, str) else top
        b = P[bottom] if isinstance(bottom, str) else bottom
        cr.rectangle(0, h * i / bands, w, h / bands + 1)
        cr.set_source_rgba(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, 1)
        cr.fill()
    return cv


def paste(cv, src, x, y, scale=1.0):
    cr = cv.cr
    cr.save()
    cr.translate(x, y)
    cr.scale(scale, scale)
    cr.set_source_surface(src.surface, 0, 0)
    cr.paint()
    cr.restore()


def splash_bg():
    """The curtain: a full-height sky (it covers the tallest screen) with the rope slung between two
    posts near its foot, where the subtitle and the logo sit above it."""
    h = 1740
    cv = sky(800, h, "sky", "cream")
    cr = cv.cr
    rnd = random.Random(7)
    for i in range(10):
        x, y = rnd.random() * 800, 160 + rnd.random() * (h - 600)
        for k in range(4):
            circle(cr, x + k * 26, y - (k % 2) * 14, 26)
        cr.set_source_rgba(1, 1, 1, 0.8)
        cr.fill()
    cr.move_to(0, h - 120)
    cr.curve_to(300, h - 60, 500, h - 60, 800, h - 120)
    cr.set_source_rgba(*P["brown"])
    cr.set_line_width(8)
    cr.stroke()
    for x in (30, 770):
        rrect(cr, x - 14, h - 160, 28, 170, 6)
        fill_stroke(cr, P["brown"], INK, 4)
    return cv


def board():
    """The wooden board of the tutorial's tips and the rating prompt. The prompt's lower button, 300
    below the centre, sits on it whole: the face reaches 370 below the centre and the rim 400. The top
    100 rows stay clear, so the tips, placed from the canvas's bottom, keep their depth on the board."""
    cv = Canvas(800, 840)
    cr = cv.cr
    top = 100
    rrect(cr, 10, top + 10, 780, 720, 50)
    fill(cr, shade(P["brown"], 0.6))
    rrect(cr, 10, top, 780, 720, 50)
    fill_stroke(cr, P["brown"], INK, 6)
    rrect(cr, 40, top + 30, 720, 660, 36)
    fill(cr, shade(P["brown"], 0.72))  # dark enough for the white texts written on it
    for x in (60, 740):
        circle(cr, x, top + 50, 10)
        fill_stroke(cr, P["grey"], INK, 3)
    return cv


def theme_bg():
    # A deep night down to the stage, so the chooser's teal title, low on the screen, reads on it.
    cv = sky(800, 1740, "navy", shade(P["purple"], 0.45))
    cr = cv.cr
    rnd = random.Random(11)
    for i in range(80):
        star(cr, rnd.random() * 800, rnd.random() * 1740, 3 + rnd.random() * 5, 0.45, 4)
        cr.set_source_rgba(1, 1, 0.9, 0.5 + 0.5 * rnd.random())
        cr.fill()
    # stage floor
    ellipse(cr, 400, 1500, 520, 180)
    fill(cr, shade(P["purple"], 0.7))
    ellipse(cr, 400, 1480, 480, 150)
    fill(cr, shade(P["purple"], 0.85))
    return cv


def select_shadow():
    cv = Canvas(120, 40)
    ellipse(cv.cr, 60, 20, 56, 16)
    cv.cr.set_source_rgba(0, 0, 0, 0.35)
    cv.cr.fill()
    return cv


def lights_bar(h):
    cv = Canvas(800, h)
    cr = cv.cr
    rrect(cr, -20, 8, 840, h - 16, 20)
    fill_stroke(cr, P["red"], INK, 5)
    for i in range(16):
        circle(cr, 25 + i * 50, h / 2, 13)
        fill_stroke(cr, P["yellow"] if i % 2 else P["cream"], INK, 3)
    return cv


def freegift_bg():
    cv = ui.panel(580, 660, face="cream", rim="red")
    cr = cv.cr
    for k in range(12):
        a = k * math.pi / 6
        poly(cr, [(290, 230), (290 + 260 * math.cos(a - 0.12), 230 + 260 * math.sin(a - 0.12)),
                  (290 + 260 * math.cos(a + 0.12), 230 + 260 * math.sin(a + 0.12))])
        cr.set_source_rgba(*P["yellow"][:3], 0.35)
        cr.fill()
    rrect(cr, 90, 44, 400, 74, 36)
    fill_stroke(cr, P["red"], INK, 4)
    text(cr, "FREE GIFT", 290, 81, 48, P["white"], INK, 6)
    return cv


def hero_bg():
    # 600 high: the card ends 50 below the play button and clears the row of buttons under it.
    cv = ui.panel(620, 600, face="cream", rim="teal")
    cr = cv.cr
    for k in range(16):
        a = k * math.pi / 8
        poly(cr, [(310, 250), (310 + 280 * math.cos(a - 0.1), 250 + 280 * math.sin(a - 0.1)),
                  (310 + 280 * math.cos(a + 0.1), 250 + 280 * math.sin(a + 0.1))])
        cr.set_source_rgba(*P["sky"][:3], 0.35)
        cr.fill()
    return cv


def hero_share_bg():
    cv = sky(400, 400, "sky", "teal")
    cr = cv.cr
    circle(cr, 200, 200, 130)
    cr.set_source_rgba(1, 1, 1, 0.45)
    cr.fill()
    return cv


def game_logo(w, h):
    cv = Canvas(w, h)
    cr = cv.cr
    rrect(cr, 6, 6, w - 12, h - 12, h * 0.3)
    fill_stroke(cr, P["red"], INK, 6)
    rrect(cr, 20, 20, w - 40, h - 40, h * 0.22)
    fill(cr, P["cream"])
    text(cr, TITLE, w / 2, h / 2 - h * 0.04, h * 0.42, P["orange"], INK, h * 0.05, max_w=w - 70)
    cr.move_to(30, h * 0.74)
    cr.line_to(w - 30, h * 0.74)
    cr.set_source_rgba(*P["brown"])
    cr.set_line_width(max(3, h * 0.04))
    cr.stroke()
    return cv


def share_bar(lang):
    cv = Canvas(800, 120)
    cr = cv.cr
    cr.rectangle(0, 0, 800, 120)
    fill(cr, P["navy"])
    paste(cv, game_logo(240, 100), 14, 10)
    s = "来挑战我的高空走绳!" if lang == "cn" else "Can you walk further?"
    text(cr, s, 530, 60, 40, P["white"], None, None, max_w=500)
    return cv


def share_picture(lang, w, h):
    cv = sky(w, h, "sky", "teal")
    cr = cv.cr
    cr.move_to(w / 2, 0)
    cr.line_to(w / 2, h)
    cr.set_source_rgba(*P["brown"])
    cr.set_line_width(8)
    cr.stroke()
    pic = figure.picture("luke")
    sc = h / 500
    paste(cv, pic, w / 2 - 80 * sc * 1.4, h * 0.36, sc * 1.4)
    paste(cv, game_logo(int(w * 0.8), int(w * 0.3)), w * 0.1, h * 0.05)
    if lang:
        s = "一起来玩吧!" if lang == "zh" else "Play with me!"
        text(cr, s, w / 2, h * 0.9, h * 0.07, P["white"], INK, None, max_w=w * 0.9)
    return cv


def poster(name, subtitle, colour, w=720, h=520, lang="en"):
    cv = sky(w, h, colour, "navy")
    cr = cv.cr
    rnd = random.Random(sum(map(ord, name)))
    for i in range(14):
        x, y, r = rnd.random() * w, rnd.random() * h, 20 + rnd.random() * 50
        circle(cr, x, y, r)
        cr.set_source_rgba(1, 1, 1, 0.12)
        cr.fill()
    text(cr, name, w / 2, h * 0.38, h * 0.2, P["yellow"], INK, h * 0.025, max_w=w * 0.85)
    rrect(cr, w * 0.2, h * 0.62, w * 0.6, h * 0.16, h * 0.08)
    fill_stroke(cr, P["green"], INK, 5)
    text(cr, subtitle, w / 2, h * 0.70, h * 0.08, P["white"], INK, None, max_w=w * 0.55)
    return cv


def build():
    write_png("splash_bg.png", splash_bg())
    write_png("board.png", board())
    write_png("theme_bg.png", theme_bg())
    write_png("select_shadow.png", select_shadow())
    # 80 high: on a small screen the prize machine's buttons, 73 above the bottom edge, stay clear of it.
    write_png("doll_lights_top.png", lights_bar(80))
    write_png("doll_lights_bottom.png", lights_bar(80))
    write_png("freegift_bg.png", freegift_bg())
    write_png("hero_bg.png", hero_bg())
    write_png("hero_share_bg.png", hero_share_bg())
    write_png("hero_share_logo.png", game_logo(200, 80))
    write_png("share_bars_cn.png", share_bar("cn"))
    write_png("share_bars_en.png", share_bar("en"))
    write_jpg("share_noscore_en.jpg", share_picture("en", 500, 500))
    write_jpg("share_noscore_zh.jpg", share_picture("zh", 500, 500))
    write_jpg("share_small.jpg", share_picture(None, 120, 120))
    write_png("logo.png", game_logo(480, 200))
    write_jpg("vexbloom.jpg", poster("vexbloom", "GET IT NOW", "pink", 800, 300))
    write_jpg("ad_vexbloom_en.jpg", poster("vexbloom", "PLAY FREE", "pink"))
    write_jpg("ad_vexbloom_zh.jpg", poster("vexbloom", "免费畅玩", "pink"))
    write_jpg("ad_tap_brindor.jpg", poster("brindor", "TAP TO PLAY", "orange"))

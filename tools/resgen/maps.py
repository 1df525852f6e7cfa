"""The course archive maps.dat: a ZIP of all.json (random mode) and d1.json to d7.json (one per weekday).

Patterns are written out by hand as short phrases and combined by level. Spacing keeps them
passable: at least 150 px between hazards, 300 px between electric balls (a jump covers about 135 px),
winds followed by room to recover, and never a box on both sides at once."""
import io
import json
import zipfile

from .common import write

WIND0, WIND1, WIND2, BALL, RED, YELLOW, BLUE, COIN = range(8)


def o(t, gap, left=False):
    return {"t": t, "offset": gap, "l": left}


def coins(n, left, first=0, step=80):
    return [o(COIN, first if i == 0 else step, left) for i in range(n)]


def pattern(lvl, weight, name, offset, tail, objects):
    return {"lvl": lvl, "weight": weight, "name": name, "offset": offset, "tail": tail, "objects": objects}


# Level 0: one gentle event each, starting late enough for the player to settle.
L0 = [
    pattern(0, 3, "coins-left", 600, 150, coins(3, True)),
    pattern(0, 3, "coins-right", 650, 150, coins(3, False)),
    pattern(0, 2, "first-ball", 700, 250, [o(BALL, 0)]),
    pattern(0, 2, "first-gust", 700, 300, [o(WIND0, 0, True)]),
    pattern(0, 1, "first-box", 750, 250, [o(RED, 0, False), o(COIN, 0, True)]),
]
# Level 1: two events.
L1 = [
    pattern(1, 2, "gust-then-box", 300, 200, [o(WIND0, 0, False), o(RED, 400, True), o(COIN, 0, False)]),
    pattern(1, 2, "ball-coins", 250, 200, [o(BALL, 0)] + coins(3, True, 200)),
    pattern(1, 2, "two-boxes", 300, 250, [o(RED, 0, True), o(YELLOW, 350, False)]),
    pattern(1, 1, "coin-lane", 200, 150, coins(5, False)),
]
# Level 2: stronger winds and the moving box.
L2 = [
    pattern(2, 2, "blue-shuttle", 250, 300, [o(BLUE, 0, True), o(COIN, 0, False), o(COIN, 80, False)]),
    pattern(2, 2, "gust-pair", 250, 300, [o(WIND1, 0, True), o(WIND0, 450, False)]),
    pattern(2, 1, "ball-box", 250, 250, [o(BALL, 0), o(RED, 300, False), o(COIN, 0, True)]),
]
# Level 3: mixed runs of three.
L3 = [
    pattern(3, 2, "ball-ladder", 200, 250, [o(BALL, 0), o(BALL, 350), o(BALL, 350)]),
    pattern(3, 2, "slalom", 200, 250, [o(RED, 0, True), o(YELLOW, 300, False), o(RED, 300, True),
                                       o(COIN, 0, False)]),
    pattern(3, 1, "storm", 200, 350, [o(WIND2, 0, False), o(WIND1, 500, True)]),
]
# Level 4: dense mixes.
L4 = [
    pattern(4, 2, "gauntlet", 200, 300, [o(WIND1, 0, True), o(BALL, 400), o(BLUE, 300, False), o(COIN, 0, True)]),
    pattern(4, 2, "shuttles", 200, 300, [o(BLUE, 0, True), o(BLUE, 400, False), o(COIN, 200, True)]),
    pattern(4, 1, "squall", 200, 350, [o(WIND2, 0, True), o(RED, 450, True), o(COIN, 0, False),
                                       o(BALL, 300)]),
]
# Level 5: the hardest regular mix.
L5 = [
    pattern(5, 2, "everything", 150, 300, [o(WIND2, 0, False), o(YELLOW, 400, True), o(BALL, 250),
                                           o(BLUE, 300, False), o(COIN, 0, True)]),
    pattern(5, 1, "ball-run", 150, 300, [o(BALL, 0), o(BALL, 320), o(BALL, 320), o(BALL, 320)]),
]

ALL = L0 + L1 + L2 + L3 + L4 + L5


def day(flavour):
    """The full set with the patterns of the day's flavour weighted up (and a flavoured extra per level)."""
    out = []
    for p in ALL:
        q = json.loads(json.dumps(p))
        kinds = {obj["t"] for obj in q["objects"]}
        if kinds & flavour["types"]:
            q["weight"] *= 3
        out.append(q)
    for lvl in range(6):
        objs = flavour["extra"](lvl)
        out.append(pattern(lvl, 2, "%s-%d" % (flavour["name"], lvl), 650 if lvl == 0 else 250, 250, objs))
    return out


def _wind_extra(lvl):
    kinds = [WIND0, WIND0, WIND1, WIND1, WIND2, WIND2]
    objs = [o(kinds[lvl], 0, lvl % 2 == 0)]
    if lvl >= 2:
        objs.append(o(WIND0, 450, lvl % 2 == 1))
    return objs


def _box_extra(lvl):
    objs = [o(RED, 0, True)]
    for i in range(min(lvl, 3)):
        objs.append(o([YELLOW, BLUE, RED][i], 320, i % 2 == 0))
    return objs


def _coin_extra(lvl):
    return coins(4 + lvl, lvl % 2 == 0)


def _ball_extra(lvl):
    return [o(BALL, 0)] + [o(BALL, 340) for _ in range(min(lvl, 3))]


def _mixed_extra(lvl):
    objs = [o(COIN, 0, True), o(COIN, 80, True)]
    if lvl:
        objs.append(o([WIND0, BALL, RED, BLUE, WIND1][lvl - 1], 300, False))
    return objs


FLAVOURS = [
    {"name": "wind-day", "types": {WIND0, WIND1, WIND2}, "extra": _wind_extra},
    {"name": "box-day", "types": {RED, YELLOW}, "extra": _box_extra},
    {"name": "coin-day", "types": {COIN}, "extra": _coin_extra},
    {"name": "ball-day", "types": {BALL}, "extra": _ball_extra},
    {"name": "shuttle-day", "types": {BLUE}, "extra": _box_extra},
    {"name": "calm-day", "types": set(), "extra": _coin_extra},
    {"name": "mixed-day", "types": {WIND1, BALL, BLUE}, "extra": _mixed_extra},
]


def entry(zf, name, data):
    info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    info.create_system = 3
    zf.writestr(info, json.dumps(data, separators=(",", ":")) + "\n")


def build():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as zf:
        entry(zf, "all.json", ALL)
        for i, flavour in enumerate(FLAVOURS):
            entry(zf, "d%d.json" % (i + 1), day(flavour))
    write("maps.dat", out.getvalue())

#!/usr/bin/env python3
"""Writes a course archive (maps.dat) for the course server, made from docs/COURSE_SERVER.md alone.

Usage: python3 docs/course_example.py [OUTPUT]   (default: maps.dat; its folder is made)

Three levels of patterns named "example-...": all.json holds them all, and each day's entry
d1.json (Monday) ... d7.json (Sunday) holds them too, with a coin pattern of that day added."""
import json
import os
import sys
import zipfile

WIND0, WIND1, WIND2, BALL, RED_BOX, YELLOW_BOX, BLUE_BOX, COIN = range(8)


def obj(kind, gap, left=False):
    return {"t": kind, "offset": gap, "l": left}


def pattern(lvl, weight, name, offset, tail, objects):
    return {"lvl": lvl, "weight": weight, "name": "example-" + name, "offset": offset, "tail": tail,
            "objects": objects}


def coins(count, left):
    return [obj(COIN, 0 if i == 0 else 80, left) for i in range(count)]


# Distances in design units (100 to the metre; the figure walks 150 a second). Hazards stand at least
# 150 apart, electric balls 300, and level 0 starts 500 or more in.
PATTERNS = [
    pattern(0, 3, "coins-left", 600, 150, coins(3, True)),
    pattern(0, 3, "coins-right", 600, 150, coins(3, False)),
    pattern(0, 2, "first-ball", 700, 250, [obj(BALL, 0)]),
    pattern(1, 2, "gust-then-box", 300, 250, [obj(WIND0, 0, False), obj(RED_BOX, 400, True), obj(COIN, 0, False)]),
    pattern(1, 1, "two-balls", 300, 300, [obj(BALL, 0), obj(BALL, 350)]),
    pattern(2, 2, "shuttle", 250, 300, [obj(BLUE_BOX, 0, True), obj(COIN, 0, False), obj(COIN, 80, False)]),
    pattern(2, 1, "storm", 250, 300, [obj(WIND2, 0, False), obj(WIND1, 500, True), obj(YELLOW_BOX, 300, False)]),
]


def day(number):
    return PATTERNS + [pattern(0, 2, "day-%d" % number, 600, 150, coins(number, number % 2 == 0))]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "maps.dat"
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("all.json", json.dumps(PATTERNS))
        for number in range(1, 8):
            archive.writestr("d%d.json" % number, json.dumps(day(number)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the skeleton fixture set into tests/fixtures/skeleton/: fixture.png (64x64, 32x32 quadrants:
red top-left, green top-right, blue bottom-left, white bottom-right), fixture2.png (16x16 yellow),
fixture.atlas (two pages, the second without a size line) and fixture.json (bones for every transform
rule, a two-bone and a one-bone IK chain, every attachment kind, two skins, an event and the animations
"walk", "jump", "empty" and "broken"). Numbers are chosen so that the expected poses can be worked out
by hand. Also figure.json, a small drawn figure over the same atlas whose parts lie axis-aligned at
whole points, so a headless render can be probed pixel by pixel (see FIGURE). Standard library only."""
import json
import pathlib

import pngfile

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "skeleton"

QUADRANTS = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (255, 255, 255)}

ATLAS = """fixture.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: none
red
  rotate: false
  xy: 0, 0
  size: 32, 32
  orig: 32, 32
  offset: 0, 0
  index: -1
green
  rotate: true
  xy: 32, 0
  size: 32, 32
  split: 1, 2, 3, 4
  pad: 5, 6, 7, 8
  orig: 32, 32
  offset: 0, 0
  index: -1
blue
  rotate: false
  xy: 0, 32
  size: 32, 32
  orig: 40, 40
  offset: 4, 4
  index: -1
white
  rotate: false
  xy: 32, 32
  size: 32, 32
  orig: 32, 32
  offset: 0, 0
  index: -1
red
  rotate: false
  xy: 32, 32
  size: 8, 8
  orig: 8, 8
  offset: 0, 0
  index: 1

fixture2.png
format: RGBA8888
filter: Nearest,Nearest
repeat: x
yellow
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
"""

# Bone indexes, for the skinned mesh's weighted vertices.
BONES = [
    {"name": "root"},
    {"name": "hip", "parent": "root", "x": 10, "y": 20, "rotation": 90},
    {"name": "thigh", "parent": "hip", "x": 5, "rotation": 15},
    {"name": "norot", "parent": "hip", "x": 5, "rotation": 15, "inheritRotation": False},
    {"name": "scaled", "parent": "root", "x": -10, "scaleX": 2},
    {"name": "noscale", "parent": "scaled", "x": 5, "inheritScale": False},
    {"name": "flipper", "parent": "root", "y": -10, "flipX": True},
    {"name": "upper", "parent": "root", "length": 10},
    {"name": "lower", "parent": "upper", "x": 10, "length": 10},
    {"name": "target", "parent": "root", "x": 10, "y": 10},
    {"name": "aimer", "parent": "root", "length": 5},
]
UPPER, LOWER = 7, 8

SKELETON = {
    "skeleton": {"hash": "fixturehash", "version": "2.1.27", "width": 64, "height": 48},
    "bones": BONES,
    "ik": [
        {"name": "arm", "bones": ["upper", "lower"], "target": "target", "bendPositive": False},
        {"name": "aim", "bones": ["aimer"], "target": "target", "mix": 0.5},
    ],
    "slots": [
        {"name": "s_red", "bone": "hip", "color": "ff000080", "attachment": "red"},
        {"name": "s_add", "bone": "root", "attachment": "yellow", "additive": True},
        {"name": "s_blue", "bone": "norot", "attachment": "blue"},
        {"name": "s_mesh", "bone": "root", "attachment": "mesh"},
        {"name": "s_skin", "bone": "root", "attachment": "skinned"},
        {"name": "s_box", "bone": "root", "attachment": "box"},
        {"name": "s_empty", "bone": "root", "attachment": None},
    ],
    "skins": {
        "default": {
            "s_red": {"red": {"x": 1, "y": 2, "rotation": 90, "width": 20, "height": 10}},
            "s_add": {"yellow": {}},
            "s_blue": {"blue": {"width": 40, "height": 40}},
            "s_mesh": {"mesh": {"type": "mesh", "path": "white", "vertices": [0, 0, 10, 0, 10, 10, 0, 10],
                                "triangles": [0, 1, 2, 2, 3, 0], "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "hull": 4,
                                "edges": [0, 2, 2, 4, 4, 6, 6, 0], "width": 10, "height": 10}},
            "s_skin": {"skinned": {"type": "skinnedmesh", "path": "white",
                                   "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                                   "vertices": [2, UPPER, 0, -1, 0.5, LOWER, -10, -1, 0.5,
                                                2, UPPER, 10, -1, 0.5, LOWER, 0, -1, 0.5,
                                                1, LOWER, 10, 1, 1,
                                                1, UPPER, 0, 1, 1],
                                   "triangles": [0, 1, 2, 2, 3, 0]}},
            "s_box": {"box": {"type": "boundingbox", "vertices": [0, 0, 5, 0, 5, 5]}},
            "ghost": {"red": {}},
        },
        "alt": {
            "s_red": {"red": {"path": "green"}},
        },
    },
    "events": {"step": {"int": 1, "float": 0.5, "string": "L"}},
    "animations": {
        "walk": {
            "bones": {
                "hip": {
                    "rotate": [{"time": 0, "angle": 170}, {"time": 1, "angle": -170, "curve": [0.25, 0, 0.75, 1]},
                               {"time": 2, "angle": 0}],
                    "translate": [{"time": 0, "x": 0, "y": 0, "curve": "stepped"}, {"time": 1, "x": 10, "y": 0},
                                  {"time": 2, "x": 0, "y": 0}],
                },
                "scaled": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 2, "x": 2, "y": 1}]},
                "flipper": {"flipX": [{"time": 0, "x": False}, {"time": 1, "x": True}]},
            },
            "slots": {
                "s_red": {
                    "color": [{"time": 0, "color": "ffffffff"}, {"time": 2, "color": "00000000"}],
                    "attachment": [{"time": 0, "name": "red"}, {"time": 1, "name": None}],
                },
            },
            "ik": {"arm": [{"time": 0, "mix": 1, "bendPositive": False}, {"time": 2, "mix": 0}]},
            "ffd": {"default": {"s_mesh": {"mesh": [{"time": 0, "offset": 2, "vertices": [1, 1]}, {"time": 2}]}}},
            "drawOrder": [{"time": 0, "offsets": [{"slot": "s_red", "offset": 2}]}, {"time": 1}],
            "events": [{"time": 0, "name": "step"}, {"time": 1, "name": "step"},
                       {"time": 1, "name": "step", "string": "R"}],
        },
        "jump": {"bones": {"hip": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 10}]}}},
        "empty": {},
        "broken": {"bones": {"nobone": {"rotate": [{"time": 0, "angle": 1}]}}},
    },
}

# The drawn figure. Bone "body" points up from the origin and "arm" leaves its top pointing right; every
# region is turned back to the world axes, so in node space: body (red) x -4..4, y 0..20; glow (green,
# additive) x -2..2, y 4..8; arm (white) x 0..16, y 17..23; hat (yellow, second page) x -4..4, y 24..28.
# Draw order body, glow, arm, hat: normal, additive, normal, then the page change. "wave" turns the arm
# up by 90 degrees at t = 1 (x -3..3, y 20..36) and back at t = 2, and fires "step" at 0.5 and 1.5;
# "jump" lifts the body 10 points in 1 s and does not loop.
FIGURE = {
    "skeleton": {"hash": "figurehash", "version": "2.1.27", "width": 32, "height": 40},
    "bones": [
        {"name": "root"},
        {"name": "body", "parent": "root", "rotation": 90, "length": 20},
        {"name": "arm", "parent": "body", "x": 20, "rotation": -90, "length": 16},
    ],
    "slots": [
        {"name": "s_body", "bone": "body", "attachment": "red"},
        {"name": "s_glow", "bone": "body", "attachment": "green", "additive": True},
        {"name": "s_arm", "bone": "arm", "attachment": "white"},
        {"name": "s_hat", "bone": "body", "attachment": "yellow"},
    ],
    "skins": {
        "default": {
            "s_body": {"red": {"x": 10, "rotation": -90, "width": 8, "height": 20}},
            "s_glow": {"green": {"x": 6, "rotation": -90, "width": 4, "height": 4}},
            "s_arm": {"white": {"x": 8, "width": 16, "height": 6}},
            "s_hat": {"yellow": {"x": 26, "rotation": -90, "width": 8, "height": 4}},
        },
    },
    "events": {"step": {"int": 7}},
    "animations": {
        "wave": {
            "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90},
                                         {"time": 2, "angle": 0}]}},
            "events": [{"time": 0.5, "name": "step"}, {"time": 1.5, "name": "step"}],
        },
        "jump": {"bones": {"body": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 10}]}}},
    },
}


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    rows = [b"".join(bytes(QUADRANTS[(x // 32, y // 32)]) + b"\xff" for x in range(64)) for y in range(64)]
    (OUT / "fixture.png").write_bytes(pngfile.encode(64, 64, 8, 6, rows, level=9))
    yellow = [bytes((255, 255, 0, 255)) * 16 for _ in range(16)]
    (OUT / "fixture2.png").write_bytes(pngfile.encode(16, 16, 8, 6, yellow, level=9))
    (OUT / "fixture.atlas").write_text(ATLAS)
    (OUT / "fixture.json").write_text(json.dumps(SKELETON, indent=1) + "\n")
    (OUT / "figure.json").write_text(json.dumps(FIGURE, indent=1) + "\n")


if __name__ == "__main__":
    main()

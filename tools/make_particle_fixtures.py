#!/usr/bin/env python3
"""Writes the particle property lists of tests/fixtures/particles/: systems with an embedded gzip or
zlib PNG, with a texture file beside them, with neither, and broken or hostile ones."""
import base64
import gzip
import os
import zlib

from pngfile import encode

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "particles")


def solid_png(rgba, size=4):
    row = bytes(rgba) * size
    return encode(size, size, 8, 6, [row] * size)


def value(v):
    if isinstance(v, bool):
        return "<true/>" if v else "<false/>"
    if isinstance(v, int):
        return "<integer>%d</integer>" % v
    if isinstance(v, float):
        return "<real>%r</real>" % v
    return "<string>%s</string>" % v


def plist(entries):
    body = "".join("<key>%s</key>%s" % (k, value(v)) for k, v in entries.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0"><dict>' + body + '</dict></plist>\n').encode()


def system(**changes):
    """A gravity emitter of 20 particles, 2 s life, size 10, opaque white, drifting up."""
    entries = {"maxParticles": 20, "configName": "", "angle": 90.0, "angleVariance": 0.0, "duration": -1.0,
               "blendFuncSource": 770, "blendFuncDestination": 771,
               "startColorRed": 1.0, "startColorGreen": 1.0, "startColorBlue": 1.0, "startColorAlpha": 1.0,
               "finishColorRed": 1.0, "finishColorGreen": 1.0, "finishColorBlue": 1.0, "finishColorAlpha": 1.0,
               "startParticleSize": 10.0, "finishParticleSize": -1.0,
               "sourcePositionx": 32.0, "sourcePositiony": 32.0,
               "emitterType": 0, "gravityx": 0.0, "gravityy": 0.0, "speed": 5.0,
               "particleLifespan": 2.0, "textureFileName": ""}
    entries.update(changes)
    return plist(entries)


def embedded(data):
    return base64.b64encode(data).decode()


def main():
    os.makedirs(OUT, exist_ok=True)
    red = solid_png((255, 0, 0, 255))
    green = solid_png((0, 255, 0, 255))
    files = {
        "dot.png": solid_png((0, 0, 255, 255)),
        "gravity_gzip.plist": system(textureImageData=embedded(gzip.compress(red, mtime=0))),
        "radius_zlib.plist": system(emitterType=1, maxRadius=10.0, minRadius=-1.0, rotatePerSecond=90.0,
                                    textureImageData=embedded(zlib.compress(green))),
        "texture_file.plist": system(textureFileName="dot.png"),
        "no_texture.plist": system(),
        "config_named.plist": system(configName="named", emitterType=1, maxRadius=12.7, minRadius=3.9,
                                     rotatePerSecond=45.5, blendFuncSource=1.9, yCoordFlipped=-1),
        "emitter_type_2.plist": system(emitterType=2),
        "max_negative.plist": system(maxParticles=-5),
        "max_huge.plist": system(maxParticles=100000),
        "bad_base64.plist": system(textureImageData="@@@@"),
        "bad_inflate.plist": system(textureImageData=embedded(b"\x1f\x8b\x08\x00garbage-not-deflate")),
        "not_an_image.plist": system(textureImageData=embedded(zlib.compress(b"plain text, no image"))),
        # 129 MiB of zeros in about 130 KB: more than any inflation is allowed to produce.
        "inflation_bomb.plist": system(textureImageData=embedded(zlib.compress(bytes(129 << 20), 9))),
        "empty_dict.plist": plist({}),
        "not_xml.plist": b"\x00\x01 this is no property list",
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Rebuilds every game resource under resources/ from the scripts in tools/resgen: sprite sheets,
loose images, skeletons, particle systems, sounds, the course archive and the font. Deterministic:
running it twice gives the same bytes. Needs python3-cairo, python3-numpy, python3-pil, lame and the
DejaVu and WenQuanYi fonts (scripts/deps.sh installs them).

Usage: tools/make_resources.py [part ...]   (parts: sheets images skeletons particles sounds maps fonts)"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from resgen import fonts, images, maps, particles, sheets, skeletons, sounds  # noqa: E402

PARTS = {"sheets": sheets.build, "images": images.build, "skeletons": skeletons.build,
         "particles": particles.build, "sounds": sounds.build, "maps": maps.build, "fonts": fonts.build}


def main(argv):
    names = argv or list(PARTS)
    for name in names:
        if name not in PARTS:
            print("unknown part %s (parts: %s)" % (name, " ".join(PARTS)), file=sys.stderr)
            return 2
    for name in names:
        print("resources: %s" % name)
        PARTS[name]()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

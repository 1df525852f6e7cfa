#!/usr/bin/env python3
"""Lays the screens' pictures out in one contact sheet: for each screen (NN-name.png, in order) its
picture from every folder given side by side, each cell captioned "NN name (folder's language)".

Usage: screens_sheet.py SHEET.png FOLDER [FOLDER ...]
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

CELL_WIDTH = 270
CAPTION = 22
COLUMNS = 8
FONT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "fonts",
                    "CharlemagneStd-Bold.ttf")


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    sheet_path, folders = argv[1], argv[2:]
    names = sorted(n for n in os.listdir(folders[0]) if n.endswith(".png"))
    if not names:
        sys.stderr.write("screens_sheet: no pictures in %s\n" % folders[0])
        return 1
    cells = []
    for name in names:
        for folder in folders:
            cells.append((name, folder))
    first = Image.open(os.path.join(folders[0], names[0]))
    cell_height = round(first.height * CELL_WIDTH / first.width)
    rows = (len(cells) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGB", (COLUMNS * CELL_WIDTH, rows * (cell_height + CAPTION)), (40, 40, 48))
    draw = ImageDraw.Draw(sheet)
    font = ImageFont.truetype(FONT, 14)
    for i, (name, folder) in enumerate(cells):
        x = (i % COLUMNS) * CELL_WIDTH
        y = (i // COLUMNS) * (cell_height + CAPTION)
        language = os.path.basename(os.path.normpath(folder)).rsplit("-", 1)[-1]
        caption = "%s (%s)" % (name[:-4].replace("-", " ", 1), language)
        draw.text((x + 6, y + 3), caption, fill=(240, 240, 240), font=font)
        path = os.path.join(folder, name)
        if os.path.exists(path):
            picture = Image.open(path).convert("RGB").resize((CELL_WIDTH, cell_height), Image.LANCZOS)
            sheet.paste(picture, (x, y + CAPTION))
        else:
            draw.text((x + 6, y + CAPTION + 6), "missing", fill=(255, 80, 80), font=font)
        draw.rectangle((x, y, x + CELL_WIDTH - 1, y + CAPTION + cell_height - 1), outline=(20, 20, 24))
    sheet.save(sheet_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""The font the game names: DejaVu Sans Bold from Debian's fonts-dejavu-core, copied with its licence."""
import shutil

from .common import ROOT

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"


def build():
    shutil.copyfile(SOURCE, ROOT + "/fonts/CharlemagneStd-Bold.ttf")
    shutil.copyfile(LICENCE, ROOT + "/fonts/DejaVu-LICENSE.txt")

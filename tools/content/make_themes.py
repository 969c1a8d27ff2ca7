#!/usr/bin/env python3
"""Writes the colour-safe theme set below assets/Themes/colour-safe/: its colour table
(tables/Mat_Item.csv, built into Pack/ExcelData like the game's own) and its materials, named as
the game's so that the set, an asset layer in front of the game's assets, replaces them.

The set tells the enemy, the cube it stands on and the gap apart by lightness, not by red
against green: pale backgrounds (the gap, and behind the HUD's dark text), dark cubes, and
enemies of a middle lightness between them (vermillion; a segment's last enemy reddish purple),
each at least 3:1 from the other two. The figure is blue, the hue colour-blind eyes keep apart
from the enemies' orange. Each theme keeps its own background hue, so a combo's theme switch
still shows. The files are committed; run this again after changing the colours:
python3 tools/content/make_themes.py
"""
import csv
import os

from make_assets import ASSETS, dump

SET = "Themes/colour-safe"
OUT = os.path.join(ASSETS, SET)

ROLE = "0072B2"        # the player's figure: blue
ENEMY = "C05000"       # vermillion
LAST_ENEMY = "B3478A"  # reddish purple: a segment's last enemy
LAST_CUBE = "0A1A33"   # deep blue: the cube under it
THEMES = [
    # name (as the game's theme it replaces), background, cube
    ("coral", "FFE3D6", "15171E"),
    ("mint", "D6F5F0", "141A1C"),
    ("lavender", "E6DEF7", "19141F"),
    ("sky", "D8EEFB", "131821"),
    ("lemon", "FAF1C8", "1A1814"),
    ("rose", "FAE0EA", "1A131B"),
    ("lime", "E6F5D6", "141A16"),
    ("midnight", "D3DAF2", "12131F"),
    ("peach", "FDE7DA", "1C1614"),
    ("teal", "D3EEEA", "121A1A"),
]
# The materials a run shows before its first theme applies, in front of the game's own blue
# background (697CFF, of a middle lightness): dark cubes and figure, pale enemies.
BASE = {"cube_base": THEMES[0][2], "m_0": LAST_CUBE, "c_0": "FFEAF5", "enemy_base": "FFF0C0", "role_base": "263238"}


def main():
    os.makedirs(os.path.join(OUT, "tables"), exist_ok=True)
    with open(os.path.join(OUT, "tables", "Mat_Item.csv"), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["ID", "cube", "role", "enemy", "camera", "lastenemy", "lastcube"])
        for i, (name, background, _cube) in enumerate(THEMES, start=1):
            w.writerow([i, f"cube_{name}", f"role_{name}", f"enemy_{name}", background, f"lastenemy_{name}",
                        f"lastcube_{name}"])
    for name, colour in BASE.items():
        dump(f"{SET}/Materials/{name}", {"color": "#" + colour})
    for name, _background, cube in THEMES:
        for field, colour in (("cube", cube), ("role", ROLE), ("enemy", ENEMY), ("lastenemy", LAST_ENEMY),
                              ("lastcube", LAST_CUBE)):
            dump(f"{SET}/Materials/{field}_{name}", {"color": "#" + colour})


if __name__ == "__main__":
    main()

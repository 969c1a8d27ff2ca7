#!/usr/bin/env python3
"""Writes the colour-safe theme set below assets/Themes/colour-safe/: its colour table
(tables/Mat_Item.csv, built into Pack/ExcelData like the game's own) and its materials, named as
the game's so that the set, an asset layer in front of the game's assets, replaces them.

The set tells the enemy, the cube it stands on and the gap apart by lightness, not by red
against green: pale backgrounds (the gap), dark cubes, and enemies of a middle lightness between
them (vermillion; a segment's last enemy reddish purple), each at least 3:1 from the other two
by the palette's contrast ratio, which the tool checks before it writes. The figure is blue, the
hue colour-blind eyes keep apart from the enemies' orange. Each theme keeps its own background
hue, so a combo's theme switch still shows. The files are committed; run this again after
changing the colours:

    python3 tools/content/make_themes.py [OUTPUT]    (default: assets/Themes/colour-safe)
"""
import csv
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "palette"))
import palette  # noqa: E402

OUT = os.path.join(HERE, "..", "..", "assets", "Themes", "colour-safe")
MIN_APART = 3.0  # the contrast ratio every pair the player must tell apart keeps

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
BEFORE_THEME = "697CFF"
BASE = {"cube_base": THEMES[0][2], "m_0": LAST_CUBE, "c_0": "FFEAF5", "enemy_base": "FFF0C0", "role_base": "263238"}


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))


def check():
    """Raises ValueError naming every pair that is not told apart by lightness."""
    sets = [(name, gap, cube, ROLE, ENEMY, LAST_ENEMY, LAST_CUBE) for name, gap, cube in THEMES]
    sets.append(("before a theme", BEFORE_THEME, BASE["cube_base"], BASE["role_base"], BASE["enemy_base"],
                 BASE["c_0"], BASE["m_0"]))
    bad = []
    for name, gap, cube, role, enemy, last_enemy, last_cube in sets:
        for what, a, b in (("cube and gap", cube, gap), ("enemy and its cube", enemy, cube),
                           ("enemy and gap", enemy, gap), ("last cube and gap", last_cube, gap),
                           ("last enemy and its cube", last_enemy, last_cube), ("last enemy and gap", last_enemy, gap),
                           ("figure and gap", role, gap)):
            ratio = palette.contrast(rgb(a), rgb(b))
            if ratio < MIN_APART:
                bad.append("%s, %s: %.2f:1" % (name, what, ratio))
    if bad:
        raise ValueError("not apart by %.1f:1: %s" % (MIN_APART, "; ".join(bad)))


def write_json(out, rel, data):
    path = os.path.join(out, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    check()
    os.makedirs(os.path.join(out, "tables"), exist_ok=True)
    with open(os.path.join(out, "tables", "Mat_Item.csv"), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["ID", "cube", "role", "enemy", "camera", "lastenemy", "lastcube"])
        for i, (name, background, _cube) in enumerate(THEMES, start=1):
            w.writerow([i, f"cube_{name}", f"role_{name}", f"enemy_{name}", background, f"lastenemy_{name}",
                        f"lastcube_{name}"])
    for name, colour in BASE.items():
        write_json(out, f"Materials/{name}", {"color": "#" + colour})
    for name, _background, cube in THEMES:
        for field, colour in (("cube", cube), ("role", ROLE), ("enemy", ENEMY), ("lastenemy", LAST_ENEMY),
                              ("lastcube", LAST_CUBE)):
            write_json(out, f"Materials/{field}_{name}", {"color": "#" + colour})


if __name__ == "__main__":
    main()

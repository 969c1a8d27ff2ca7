#!/usr/bin/env python3
"""Writes the level and colour table sources in assets/tables/ and the segment catalogue.

The CSVs are the authored sources (committed); run this again after changing the design
below: python3 tools/content/make_tables.py
"""
import csv
import math
import os
import random

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "tables")
TYPES = {0: ("RedeRuri", "kj"), 1: ("ZuvoDoza", "kk")}

# Variants per step count: segment id 1SSVV counts SS steps and has SS cubes.
VARIANTS = {2: 2, 3: 3, 4: 4, 5: 4, 6: 4, 7: 4, 8: 4, 9: 3, 10: 3, 11: 2, 12: 2}
LEVEL_COUNT = 45


def seg_id(steps, variant):
    return 10000 + steps * 100 + variant


def write(name, header, rows):
    with open(os.path.join(OUT, name + ".csv"), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(header)
        for r in rows:
            w.writerow(r)


def rede_segment(steps, variant):
    # Straight runs; variants differ in the enemy skin.
    return {"lanes": [0] * steps, "npcID": 1 + (variant - 1) % 3, "leftNpcID": "", "rightNpcID": ""}


def zuvo_segment(rng, steps, variant):
    # Higher variants turn more often. Lanes are x = lane * 1.5, kept within -1..1.
    turn_chance = [0.2, 0.35, 0.5, 0.65][variant - 1]
    lanes = [0]
    for _ in range(steps - 1):
        lane = lanes[-1]
        if rng.random() < turn_chance:
            options = [d for d in (-1, 1) if -1 <= lane + d <= 1]
            lane += rng.choice(options)
        lanes.append(lane)
    if steps >= 3 and all(l == 0 for l in lanes):
        lanes[-1] = 1 if variant % 2 else -1  # at least one turn in every segment of 3 or more
    return {"lanes": lanes, "npcID": "", "leftNpcID": 7, "rightNpcID": 1}


def turns(lanes):
    out = "-"
    for a, b in zip(lanes, lanes[1:]):
        out += "S" if a == b else ("R" if b > a else "L")
    return out


def catalogue():
    rng = random.Random(1402)
    rows, segments = [], {0: {}, 1: {}}
    for gtype in (0, 1):
        for steps, count in VARIANTS.items():
            for v in range(1, count + 1):
                sid = seg_id(steps, v)
                s = rede_segment(steps, v) if gtype == 0 else zuvo_segment(rng, steps, v)
                segments[gtype][sid] = s
                rows.append([sid, TYPES[gtype][0], steps, steps, " ".join(str(l) for l in s["lanes"]),
                             turns(s["lanes"]), s["npcID"], s["leftNpcID"], s["rightNpcID"]])
    write("segments", ["id", "game_type", "steps", "cubes", "lanes", "turns", "npcID", "leftNpcID", "rightNpcID"],
          rows)
    return segments


def groups_for(gtype, segments):
    """Slot groups in rising difficulty: (group id, segment ids)."""
    base = 100 if gtype == 0 else 200
    out = []
    gid = base + 1

    def add(ids):
        nonlocal gid
        out.append((gid, ids))
        gid += 1

    for steps, count in VARIANTS.items():
        ids = [seg_id(steps, v) for v in range(1, count + 1)]
        if gtype == 0:
            add(ids)
        else:
            # Calm (few turns) before busy (many turns) of the same length.
            def turn_count(sid):
                return sum(1 for t in turns(segments[1][sid]["lanes"]) if t in "LR")
            ids.sort(key=turn_count)
            if len(ids) <= 2:
                add(ids)
            else:
                half = max(2, (len(ids) + 1) // 2)
                add(ids[:half])
                add(ids[-half:])
        if steps in (3, 5, 7, 9, 11):
            # A mixed group bridging to the next length.
            add([seg_id(steps - 1, 1), seg_id(steps, 1), seg_id(steps + 1, 1)])
    return out


def levels(gtype, groups, segments):
    """Level tracks whose length grows about linearly with the level.

    Each enemy is one more chance for a late press, so a player of a given reaction time wins
    a level with a probability that falls geometrically with its enemy count. Steps per level
    therefore grow linearly (9 to 88 steps over 4 to 15 slots), which
    gives a win rate that falls steadily over all levels instead of dropping to nothing half
    way (checked with `stepfight sim --sweep`, tools/content/sweep-*.csv).
    """
    rng = random.Random(77 + gtype)
    lengths = []
    for gid, ids in groups:
        lengths.append((sum(len(segments[gtype][i]["lanes"]) for i in ids) / len(ids), gid))
    rows = []
    last = LEVEL_COUNT - 1
    for lvl in range(1, LEVEL_COUNT + 1):
        if lvl == 1:
            order = [g for g, _ in groups]
            slots = [order[0], order[0], order[1], order[0]]
        else:
            # Slots grow fast at first, then slowly; steps grow linearly from 9 to 88.
            count = 4 + round(11 * math.sqrt((lvl - 1) / last))
            steps = 9 + 79 * (lvl - 1) / last
            mean = steps / count
            slots, carry = [], 0.0
            for i in range(count):
                # Each track eases in and ends on its longest slots; a slot that came out
                # short or long is made up by the next.
                want = mean * (0.75 + 0.5 * i / max(1, count - 1)) + carry
                near = sorted(lengths, key=lambda lg: (abs(lg[0] - want), lg[1]))[:2]
                pick = rng.choice(near) if abs(near[0][0] - near[1][0]) < 0.75 else near[0]
                carry = want - pick[0]
                slots.append(pick[1])
        flashrun = max(6, 16 - lvl // 4)
        rows.append([lvl, ",".join(str(s) for s in slots), flashrun])
    return rows


def infinite(groups):
    # Warm up through the lengths, then alternate hard and lighter slots; the cycle repeats.
    order = [g for g, _ in groups]
    seq = order[:10]
    hard = order[8:]
    for i in range(14):
        seq.append(hard[(i * 3) % len(hard)])
        seq.append(order[4 + i % 5])
    return [[i + 1, str(g)] for i, g in enumerate(seq)]


THEMES = [
    # name, background, cube, role, enemy, last enemy, last cube (colours of the materials)
    ("coral", "FF8A65", "FFE0B2", "37474F", "D84315", "B71C1C", "FFCA28"),
    ("mint", "64D8CB", "E0F2F1", "263238", "00897B", "004D40", "FFD54F"),
    ("lavender", "B39DDB", "EDE7F6", "311B92", "7E57C2", "4A148C", "80DEEA"),
    ("sky", "4FC3F7", "E1F5FE", "01579B", "0288D1", "0D47A1", "FFB74D"),
    ("lemon", "FFE082", "FFF8E1", "5D4037", "F9A825", "E65100", "81C784"),
    ("rose", "F48FB1", "FCE4EC", "4A148C", "D81B60", "880E4F", "B2EBF2"),
    ("lime", "AED581", "F1F8E9", "33691E", "7CB342", "1B5E20", "FF8A80"),
    ("midnight", "3949AB", "C5CAE9", "FFFFFF", "FF7043", "FFEB3B", "80CBC4"),
    ("peach", "FFAB91", "FBE9E7", "4E342E", "F4511E", "BF360C", "AED581"),
    ("teal", "26A69A", "B2DFDB", "FFF3E0", "FFB300", "FF6F00", "F8BBD0"),
]


def materials():
    rows = []
    for i, (name, camera, *_colours) in enumerate(THEMES, start=1):
        rows.append([i, f"cube_{name}", f"role_{name}", f"enemy_{name}", camera + "FF" if i % 2 == 0 else camera,
                     f"lastenemy_{name}", f"lastcube_{name}"])
    write("Mat_Item", ["ID", "cube", "role", "enemy", "camera", "lastenemy", "lastcube"], rows)
    # Bands by combo count, each with its own themes and a rising infinite-mode reward.
    bands = [(10, [1, 2], 2, "2.5"), (20, [3, 4], 2, "2.5"), (35, [5, 6], 3, "3"), (50, [7, 8], 3, "3"),
             (70, [9, 10, 1], 4, "3.5"), (100, [2, 4, 6], 5, "4"), (140, [3, 5, 7], 6, "4.5"),
             (200, [8, 9, 10], 8, "5")]
    write("Mat_Map", ["ID", "hit", "group", "reward", "time"],
          [[i, hit, ",".join(map(str, g)), reward, t] for i, (hit, g, reward, t) in enumerate(bands, start=1)])


def main():
    segments = catalogue()
    for gtype, (_name, code) in TYPES.items():
        groups = groups_for(gtype, segments)
        write(f"Level_{code}_MapItem", ["ID", "maps"], [[g, ",".join(map(str, ids))] for g, ids in groups])
        write(f"Level_{code}_Map", ["ID", "maps", "Flashrun"], levels(gtype, groups, segments))
        write(f"Level_{code}_Inf", ["ID", "maps"], infinite(groups))
    materials()


if __name__ == "__main__":
    main()

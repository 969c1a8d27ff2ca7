#!/usr/bin/env python3
"""Writes the level and colour table sources in assets/tables/ and the segment catalogue.

The CSVs are the authored sources (committed); run this again after changing the design
below: python3 tools/content/make_tables.py
"""
import csv
import math
import os
import random
import sys

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "tables")
TYPES = {0: ("RedeRuri", "kj"), 1: ("ZuvoDoza", "kk")}

# Variants per step count: segment id 1SSVV counts SS steps and has SS cubes.
VARIANTS = {1: 4, 2: 2, 3: 3, 4: 4, 5: 4, 6: 4, 7: 4, 8: 4, 9: 3, 10: 3, 11: 2, 12: 2}
LEVEL_COUNT = 45

# The controller's fixed timings (seconds): an enemy strikes 0.5 s after the player can act in
# front of it and a press knocks it away 0.1 s after it is taken, so every enemy that becomes
# ready in front of the player is a 0.4 s deadline; the first enemy of a run waits for the first
# press and the enemy on a segment's first cube is never readied. A step moves in 0.2 s, a
# jump waits 0.2 s and moves in 0.2 s.
MOVE_TIME, JUMP_TIME = 0.2, 0.4

# Chance that the simulator's human player (log-normal reaction times, spread 0.25) meets one
# deadline, by median reaction time, as `stepfight sim --sweep` measures it at 60 frames a second.
MEET = {0.15: 0.9998, 0.20: 0.992, 0.25: 0.937, 0.30: 0.789, 0.35: 0.574}
RAMP_STEP = 0.05  # most a win rate may fall from one level to the next, by that model
MAX_GROWTH = 2.0  # most deadlines a level may add (the last levels, where few players are left)


def win_rate(meet, k):
    """Win chance on a track of k deadlines, k's fraction being one slot that holds a deadline
    with that chance."""
    whole = math.floor(k)
    return meet ** whole * (1 - (k - whole) * (1 - meet))


def deadline_ramp():
    """Deadlines a level's track holds on average, by level (index 0 is level 1).

    A player who meets one deadline with chance p wins a track of K deadlines with chance
    p**K. Levels 1 and 2 hold none (the free first enemy, then jumps or turns only); each
    further level adds as many eighths of a deadline (up to MAX_GROWTH) as keep every reaction
    time's win rate from falling by more than RAMP_STEP, so the slow players' curves fall gently
    first and the quick players' later."""
    ramp = [0.0, 0.0, 1 / MIX]
    while len(ramp) < LEVEL_COUNT:
        k, add = ramp[-1], 1 / MIX
        while add + 1 / MIX <= MAX_GROWTH and all(
                win_rate(p, k) - win_rate(p, k + add + 1 / MIX) <= RAMP_STEP for p in MEET.values()):
            add += 1 / MIX
        ramp.append(k + add)
    return ramp


MIX = 8  # a mixed slot group has this many entries: a length drawn 8 - j times, the next j times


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
        if steps == 1:
            continue  # one-cube segments only pad the first levels (slot_groups)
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


def slot_groups(gtype, segments, first_id):
    """Mixed slot groups on demand: (cubes n, j) -> group whose draw is n cubes (8 - j) times in
    8 and n + 1 cubes j times in 8 (a segment named twice is drawn twice as often)."""
    groups, made = [], {}
    by_len = {}
    for sid in sorted(segments[gtype]):
        by_len.setdefault(len(segments[gtype][sid]["lanes"]), []).append(sid)

    def get(n, j):
        if (n, j) not in made:
            if j == 0:
                ids = by_len[n]
            else:
                ids = [by_len[n][i % len(by_len[n])] for i in range(MIX - j)]
                ids += [by_len[n + 1][i % len(by_len[n + 1])] for i in range(j)]
            made[(n, j)] = first_id + len(groups)
            groups.append((made[(n, j)], ids))
        return made[(n, j)]

    return get, groups


def deadlines(cubes, first):
    """Deadlines a segment of `cubes` cubes holds: the first segment's first enemy is free."""
    return max(cubes - 2, 0) if first else cubes - 1


def levels(gtype, segments, group_for):
    """Level tracks that hold deadline_ramp()[level - 1] deadlines on average.

    A track opens with a two-cube segment (its one enemy waits for the first press), and its
    later slots share the level's deadlines: a slot of n cubes holds n - 1; the fraction left
    over is one slot drawn from a mixed group. Slots grow in number from 4 to 15 and each track
    eases in, ending on its longest slots.
    """
    rows = []
    ramp = deadline_ramp()
    last = LEVEL_COUNT - 1
    for lvl in range(1, LEVEL_COUNT + 1):
        # Level 1 is four slots; from level 2 on ten to fifteen, the first levels' slots being
        # free jumps or turns.
        count = 4 if lvl == 1 else 10 + round(5 * math.sqrt((lvl - 2) / (last - 1)))
        later = count - 1
        want = round(ramp[lvl - 1] * MIX) / MIX
        whole, frac = int(want), want - int(want)
        base, extra = divmod(whole, later)
        # Deadlines per later slot: base each, one more for `extra` of them, and the fraction.
        plan = [(base, 0)] * (later - extra) + [(base + 1, 0)] * extra
        if frac > 0:
            plan[later - extra - 1] = (base, round(frac * MIX))
        plan.sort()
        slots = [group_for(2, 0)] + [group_for(d + 1, j) for d, j in plan]
        flashrun = max(6, 16 - lvl // 4)
        rows.append([lvl, ",".join(str(s) for s in slots), flashrun])
    return rows


def min_seconds(gtype, cubes):
    """Shortest time a track of segments with these cube counts can be played in."""
    steps = sum(cubes) - 1
    jumps = len(cubes) - 1 if gtype == 0 else 0
    return jumps * JUMP_TIME + (steps - jumps) * MOVE_TIME


def check_countdowns(name, gtype, rows, groups, segments):
    """Levels whose track cannot be finished within its countdown, as lines naming the level.

    From level 2 on the countdown is the whole part of (the best pace of the block of three
    levels before, at most 1 s a step) times the level's steps, plus its Flashrun; a player who
    played that block perfectly has the pace of its quickest track."""
    members = dict(groups)

    def extremes(row):
        # Per slot the fewest and most cubes a draw can give: the quickest and slowest tracks.
        slots = [[len(segments[gtype][sid]["lanes"]) for sid in members[int(g)]] for g in row[1].split(",")]
        lo = [min(c) for c in slots]
        hi = [max(c) for c in slots]
        return lo, hi

    pace = {}
    for row in rows:
        lo, _ = extremes(row)
        pace[row[0]] = min_seconds(gtype, lo) / sum(lo)
    problems = []
    for row in rows:
        lvl = row[0]
        if lvl == 1:
            continue  # always 60 s
        k = (lvl - 1) // 3
        window = range(3 * max(k - 1, 0) + 1, 3 * max(k - 1, 0) + 4)
        best = min([1.0] + [pace[w] for w in window if w in pace])
        _, hi = extremes(row)
        budget = int(best * sum(hi)) + row[2]
        if budget < 2:
            budget = 60
        need = min_seconds(gtype, hi)
        if need > budget:
            problems.append(f"{name} level {lvl}: its track needs {need:.1f} s at the least, but its countdown "
                            f"can be {budget} s (pace {best:.2f} s a step from levels {window[0]}-{window[-1]}, "
                            f"Flashrun {row[2]})")
    return problems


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
    problems = []
    for gtype, (_name, code) in TYPES.items():
        groups = groups_for(gtype, segments)
        group_for, mixed = slot_groups(gtype, segments, groups[-1][0] + 1)
        rows = levels(gtype, segments, group_for)
        all_groups = groups + mixed
        write(f"Level_{code}_MapItem", ["ID", "maps"], [[g, ",".join(map(str, ids))] for g, ids in all_groups])
        write(f"Level_{code}_Map", ["ID", "maps", "Flashrun"], rows)
        write(f"Level_{code}_Inf", ["ID", "maps"], infinite(groups))
        problems += check_countdowns(f"Level_{code}_Map", gtype, rows, all_groups, segments)
    materials()
    for line in problems:
        print("make_tables: " + line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The level content tool: the shipped design passes its countdown check, and a level whose
track cannot be finished within its countdown is named with the reason."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "content"))
import make_tables as m  # noqa: E402


def design(gtype):
    segments = m.catalogue()
    groups = m.groups_for(gtype, segments)
    group_for, mixed = m.slot_groups(gtype, segments, groups[-1][0] + 1)
    rows = m.levels(gtype, segments, group_for)
    return segments, groups, mixed, group_for, rows


def main():
    failures = []
    for gtype in (0, 1):
        segments, groups, mixed, group_for, rows = design(gtype)
        problems = m.check_countdowns("Level", gtype, rows, groups + mixed, segments)
        if problems:
            failures.append(f"type {gtype}: the shipped levels fail the check: {problems}")
        # Levels 7-9 played at the quick pace of long attack segments time level 10; a level 10 of
        # forty one-cube jumps (RedeRuri) or forty steps (ZuvoDoza) with no Flashrun cannot be done.
        cases = [
            ("too short", 0, "level 10: its track needs"),
            ("Flashrun covers it", 30, None),
        ]
        for what, flashrun, expected in cases:
            changed = [list(r) for r in rows]
            for r in changed[6:9]:
                r[1] = ",".join([str(group_for(12, 0))] * 3)
            changed[9] = [10, ",".join([str(group_for(1 if gtype == 0 else 2, 0))] * 40), flashrun]
            found = m.check_countdowns("Level", gtype, changed, groups + mixed, segments)
            if expected is None and found:
                failures.append(f"type {gtype}, {what}: unexpected {found}")
            if expected is not None and (len(found) != 1 or expected not in found[0] or "countdown can be" not in found[0]):
                failures.append(f"type {gtype}, {what}: expected one line naming {expected!r}, got {found}")
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

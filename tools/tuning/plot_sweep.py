#!/usr/bin/env python3
"""Draws the difficulty chart: win rate per level for each reaction time, one panel per game
type, from the CSVs that `stepfight sim --sweep` writes. Each curve is labelled with its runs per
level and drawn with its 95 % band (Wilson score interval of each level's wins).

    python3 tools/tuning/plot_sweep.py OUT.png tools/content/sweep-RedeRuri.csv tools/content/sweep-ZuvoDoza.csv
"""
import csv
import math
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    """{reaction: [(level, wins, runs)]} of one sweep file."""
    curves = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            curves.setdefault(float(row["reaction"]), []).append((int(row["level"]), int(row["wins"]), int(row["runs"])))
    for points in curves.values():
        points.sort()
    return curves


def band(wins, runs, z=1.96):
    """95 % Wilson score interval of a win rate."""
    if runs <= 0:
        return 0.0, 1.0
    p = wins / runs
    centre = (p + z * z / (2 * runs)) / (1 + z * z / runs)
    half = z * math.sqrt(p * (1 - p) / runs + z * z / (4 * runs * runs)) / (1 + z * z / runs)
    return max(0.0, centre - half), min(1.0, centre + half)


def main(argv):
    if len(argv) < 3:
        print("usage: plot_sweep.py OUT.png SWEEP.csv [SWEEP.csv ...]", file=sys.stderr)
        return 2
    out, sources = argv[1], argv[2:]
    fig, axes = plt.subplots(1, len(sources), figsize=(6.5 * len(sources), 4.5), squeeze=False)
    for ax, path in zip(axes[0], sources):
        name = os.path.splitext(os.path.basename(path))[0].replace("sweep-", "")
        for reaction, points in sorted(read(path).items()):
            levels = [p[0] for p in points]
            runs = sorted({p[2] for p in points})
            shown = str(runs[0]) if len(runs) == 1 else f"{runs[0]}-{runs[-1]}"
            line, = ax.plot(levels, [p[1] / p[2] if p[2] else 0.0 for p in points], marker=".",
                            label=f"{reaction:.2f} s ({shown} runs)")
            lows, highs = zip(*(band(p[1], p[2]) for p in points))
            ax.fill_between(levels, lows, highs, color=line.get_color(), alpha=0.2, linewidth=0)
        ax.set_title(f"{name}: win rate per level")
        ax.set_xlabel("level")
        ax.set_ylabel("win rate")
        ax.set_ylim(-0.02, 1.02)
        ax.grid(alpha=0.3)
        ax.legend(title="median reaction (95 % band)", fontsize=8)
    fig.tight_layout()
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    fig.savefig(out, dpi=110)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

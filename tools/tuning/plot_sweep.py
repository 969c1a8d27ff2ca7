#!/usr/bin/env python3
"""Draws the difficulty chart: win rate per level for each reaction time, one panel per game
type, from the CSVs that `stepfight sim --sweep` writes.

    python3 tools/tuning/plot_sweep.py OUT.png tools/content/sweep-RedeRuri.csv tools/content/sweep-ZuvoDoza.csv
"""
import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    """{reaction: [(level, win_rate)]} of one sweep file."""
    curves = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            curves.setdefault(float(row["reaction"]), []).append((int(row["level"]), float(row["win_rate"])))
    for points in curves.values():
        points.sort()
    return curves


def main(argv):
    if len(argv) < 3:
        print("usage: plot_sweep.py OUT.png SWEEP.csv [SWEEP.csv ...]", file=sys.stderr)
        return 2
    out, sources = argv[1], argv[2:]
    fig, axes = plt.subplots(1, len(sources), figsize=(6.5 * len(sources), 4.5), squeeze=False)
    for ax, path in zip(axes[0], sources):
        name = os.path.splitext(os.path.basename(path))[0].replace("sweep-", "")
        for reaction, points in sorted(read(path).items()):
            ax.plot([p[0] for p in points], [p[1] for p in points], marker=".", label=f"{reaction:.2f} s")
        ax.set_title(f"{name}: win rate per level")
        ax.set_xlabel("level")
        ax.set_ylabel("win rate")
        ax.set_ylim(-0.02, 1.02)
        ax.grid(alpha=0.3)
        ax.legend(title="median reaction", fontsize=8)
    fig.tight_layout()
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    fig.savefig(out, dpi=110)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

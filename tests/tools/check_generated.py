#!/usr/bin/env python3
"""Runs the layout and picture tools into a scratch folder and compares what they write with
the committed assets; a difference means a generated file was edited by hand or not rewritten.

Usage: check_generated.py <repository root>
"""
import filecmp
import os
import subprocess
import sys
import tempfile

TOOLS = [
    # (tool, where its output goes under the scratch folder, the committed folder it mirrors)
    ("tools/layoutgen/make_layouts.py", "", "assets"),
    ("tools/artgen/make_art.py", "Art", "assets/Art"),
    ("tools/content/make_themes.py", "", "assets/Themes/colour-safe"),
]


def main():
    root = sys.argv[1]
    stale = []
    with tempfile.TemporaryDirectory() as scratch:
        for tool, sub, committed in TOOLS:
            out = os.path.join(scratch, tool.replace("/", "_"), sub)
            subprocess.run([sys.executable, os.path.join(root, tool), out], check=True, stdout=subprocess.DEVNULL)
            for folder, _dirs, files in os.walk(out):
                for name in files:
                    made = os.path.join(folder, name)
                    rel = os.path.relpath(made, out)
                    kept = os.path.join(root, committed, rel)
                    if not os.path.exists(kept) or not filecmp.cmp(made, kept, shallow=False):
                        stale.append(os.path.join(committed, rel) + " (from " + tool + ")")
    if stale:
        print("generated assets differ from what the tools write; run the tools again:\n  " + "\n  ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Draws the game's flat UI pictures (buttons, panels, bars, icons) as PNG files.

Usage: make_art.py [output folder]   (default: assets/Art next to this repository's tools/)

Every picture is a few filled shapes in flat colours, anti-aliased by supersampling, written
with the standard library only (zlib). Running it again gives byte-identical files.
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "palette"))
import palette  # noqa: E402

SS = 3  # supersamples per pixel edge


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- shapes: predicates over unit coordinates (x right, y down, both 0..1 across the picture)

def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                hit = not hit
        return hit
    return inside


def star(cx, cy, r_out, r_in, spikes, turn=-math.pi / 2):
    pts = []
    for i in range(spikes * 2):
        r = r_out if i % 2 == 0 else r_in
        a = turn + i * math.pi / spikes
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def gear(cx, cy, r_out, r_in, teeth, hole):
    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        if d < hole:
            return False
        a = (math.atan2(dy, dx) / (2 * math.pi) * teeth) % 1.0
        return d <= (r_out if a < 0.5 else r_in)
    return inside


def heart(cx, cy, s):
    def inside(x, y):
        u = (x - cx) / s
        v = -(y - cy) / s + 0.25
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return inside


def line(ax, ay, bx, by, w):
    def inside(x, y):
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
        return (x - ax - t * vx) ** 2 + (y - ay - t * vy) ** 2 <= w * w / 4
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# ---- rendering

def render(width, height, layers):
    """layers: list of (shape, (r, g, b, a)) painted in order over a transparent background."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for shape, colour in layers:
                cover = 0
                for sy in range(SS):
                    y = (py + (sy + 0.5) / SS) / height
                    for sx in range(SS):
                        if shape((px + (sx + 0.5) / SS) / width, y):
                            cover += 1
                if not cover:
                    continue
                ca = colour[3] / 255.0 * cover / (SS * SS)
                out_a = ca + a * (1 - ca)
                if out_a > 0:
                    r = (colour[0] * ca + r * a * (1 - ca)) / out_a
                    g = (colour[1] * ca + g * a * (1 - ca)) / out_a
                    b = (colour[2] * ca + b * a * (1 - ca)) / out_a
                a = out_a
            row += [int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))]
        rows.append(row)
    return rows


def solid(c):
    return tuple(c) + ((255,) if len(c) == 3 else ())


# Fills from the shared palette; panels, bars and the plain circle are white and take their
# colour from the layout's tint.
WHITE = (255, 255, 255, 255)
DARK = solid(palette.PLATE)
SHADE = palette.SHADE
GOLD = solid(palette.GOLD)
GOLD_DARK = solid(palette.GOLD_DARK)
RED = solid(palette.RED)
GREEN = solid(palette.GREEN)
BLUE = solid(palette.BLUE)
ORANGE = solid(palette.ORANGE)
GREY = solid(palette.GREY)
HEART = solid(palette.HEART)


def button(colour):
    return [(rounded_rect(0.02, 0.08, 0.98, 0.98, 0.2), SHADE), (rounded_rect(0.02, 0.02, 0.98, 0.9, 0.2), colour)]


def round_button(colour, icon_shape):
    return [(circle(0.5, 0.53, 0.47), SHADE), (circle(0.5, 0.5, 0.47), colour), (icon_shape, WHITE)]


PICTURES = {
    # name: (width, height, layers)
    "white": (4, 4, [(lambda x, y: True, WHITE)]),
    "panel": (128, 128, [(rounded_rect(0.0, 0.0, 1.0, 1.0, 0.12), WHITE)]),
    "panel_light": (128, 128, [(rounded_rect(0.0, 0.0, 1.0, 1.0, 0.12), solid(palette.PAPER))]),
    "button_green": (256, 128, button(GREEN)),
    "button_blue": (256, 128, button(BLUE)),
    "button_orange": (256, 128, button(ORANGE)),
    "button_red": (256, 128, button(RED)),
    "button_grey": (256, 128, button(GREY)),
    "bar_bg": (256, 32, [(rounded_rect(0.0, 0.0, 1.0, 1.0, 0.06), WHITE)]),
    "bar_fill": (256, 32, [(rounded_rect(0.0, 0.0, 1.0, 1.0, 0.06), WHITE)]),
    "circle": (128, 128, [(circle(0.5, 0.5, 0.5), WHITE)]),
    "ring": (128, 128, [(ring(0.5, 0.5, 0.4, 0.5), WHITE)]),
    "icon_fight": (128, 128, round_button(RED, star(0.5, 0.5, 0.32, 0.14, 7))),
    "icon_jump": (128, 128, round_button(BLUE, polygon([(0.5, 0.2), (0.78, 0.5), (0.6, 0.5), (0.6, 0.78),
                                                         (0.4, 0.78), (0.4, 0.5), (0.22, 0.5)]))),
    "icon_kick": (128, 128, round_button(ORANGE, polygon([(0.56, 0.18), (0.3, 0.55), (0.48, 0.55), (0.42, 0.82),
                                                           (0.7, 0.43), (0.52, 0.43)]))),
    "icon_shield": (128, 128, [(polygon([(0.5, 0.06), (0.9, 0.2), (0.84, 0.6), (0.5, 0.94), (0.16, 0.6),
                                         (0.1, 0.2)]), BLUE),
                               (polygon([(0.5, 0.18), (0.78, 0.28), (0.74, 0.58), (0.5, 0.82)]), (255, 255, 255, 90))]),
    "icon_run": (128, 128, [(polygon([(0.12, 0.2), (0.4, 0.2), (0.66, 0.5), (0.4, 0.8), (0.12, 0.8), (0.38, 0.5)]), ORANGE),
                            (polygon([(0.42, 0.2), (0.62, 0.2), (0.9, 0.5), (0.62, 0.8), (0.42, 0.8), (0.68, 0.5)]), GOLD)]),
    "icon_gold": (128, 128, [(circle(0.5, 0.5, 0.46), GOLD_DARK), (circle(0.5, 0.47, 0.42), GOLD),
                             (ring(0.5, 0.47, 0.28, 0.33), GOLD_DARK)]),
    "icon_heart": (128, 128, [(heart(0.5, 0.5, 0.36), HEART)]),
    "icon_pause": (128, 128, round_button(DARK, union(rounded_rect(0.33, 0.28, 0.45, 0.72, 0.03),
                                                       rounded_rect(0.55, 0.28, 0.67, 0.72, 0.03)))),
    "icon_settings": (128, 128, [(gear(0.5, 0.5, 0.46, 0.36, 8, 0.14), WHITE)]),
    "icon_sound_on": (128, 128, [(polygon([(0.12, 0.38), (0.3, 0.38), (0.52, 0.18), (0.52, 0.82), (0.3, 0.62),
                                           (0.12, 0.62)]), WHITE),
                                 (minus(ring(0.52, 0.5, 0.2, 0.27), lambda x, y: x < 0.6), WHITE),
                                 (minus(ring(0.52, 0.5, 0.33, 0.4), lambda x, y: x < 0.62), WHITE)]),
    "icon_sound_off": (128, 128, [(polygon([(0.12, 0.38), (0.3, 0.38), (0.52, 0.18), (0.52, 0.82), (0.3, 0.62),
                                            (0.12, 0.62)]), WHITE),
                                  (union(line(0.62, 0.36, 0.88, 0.64, 0.08), line(0.62, 0.64, 0.88, 0.36, 0.08)), RED)]),
    "icon_vibrate": (128, 128, [(rounded_rect(0.34, 0.12, 0.66, 0.88, 0.06), WHITE),
                                (rounded_rect(0.39, 0.2, 0.61, 0.74, 0.02), DARK),
                                (union(line(0.2, 0.35, 0.2, 0.65, 0.06), line(0.8, 0.35, 0.8, 0.65, 0.06)), WHITE)]),
    "icon_close": (128, 128, round_button(RED, union(line(0.32, 0.32, 0.68, 0.68, 0.11), line(0.32, 0.68, 0.68, 0.32, 0.11)))),
    "icon_home": (128, 128, round_button(GREEN, union(polygon([(0.5, 0.2), (0.8, 0.48), (0.2, 0.48)]),
                                                      rounded_rect(0.3, 0.46, 0.7, 0.78, 0.02)))),
    "icon_retry": (128, 128, round_button(BLUE, union(minus(ring(0.5, 0.5, 0.18, 0.27), lambda x, y: x > 0.5 and y < 0.5),
                                                      polygon([(0.5, 0.14), (0.66, 0.28), (0.5, 0.4)])))),
    "icon_play": (128, 128, round_button(GREEN, polygon([(0.4, 0.28), (0.72, 0.5), (0.4, 0.72)]))),
    "icon_ad": (128, 128, round_button(ORANGE, union(rounded_rect(0.24, 0.34, 0.66, 0.66, 0.04),
                                                     polygon([(0.64, 0.5), (0.8, 0.36), (0.8, 0.64)])))),
    "arrow": (128, 128, [(polygon([(0.5, 0.9), (0.86, 0.5), (0.64, 0.5), (0.64, 0.1), (0.36, 0.1), (0.36, 0.5),
                                   (0.14, 0.5)]), GOLD)]),
    "level_dot": (64, 64, [(circle(0.5, 0.5, 0.45), solid(palette.DOT))]),
    "level_dot_light": (64, 64, [(circle(0.5, 0.5, 0.48), GOLD), (circle(0.5, 0.5, 0.3), WHITE)]),
    "hurt_flash": (128, 128, [(minus(lambda x, y: True, rounded_rect(0.1, 0.1, 0.9, 0.9, 0.25)), (255, 0, 0, 160))]),
}


def main():
    palette.check()
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "Art")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, layers) in sorted(PICTURES.items()):
        write_png(os.path.join(out, name + ".png"), w, h, render(w, h, layers))
    print("wrote %d pictures to %s" % (len(PICTURES), os.path.normpath(out)))


if __name__ == "__main__":
    main()

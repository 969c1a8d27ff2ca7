"""The game's colours in one place: the pictures' fills (tools/artgen), the layouts' tints and
text colours (tools/layoutgen), and the pairs of text and ground that must read.

Colours are sRGB bytes (r, g, b) or (r, g, b, a). `tint()` gives the 0..1 form the layouts use.
`check()` composes every listed text colour over the ground it is drawn on and fails when one
reads below 4.5:1 (WCAG 2 contrast ratio); both tools run it before they write anything.
"""

MIN_CONTRAST = 4.5

# ---- grounds
PAPER = (246, 247, 251)       # pop-up windows
BAND_WIN = (255, 214, 92)     # the settlement's title band, won
BAND_FAIL = (196, 204, 222)   # the settlement's title band, lost
PLATE = (13, 15, 24)          # HUD plates over the 3D scene: opaque, so no theme shows through
MASK = (0, 0, 0, 140)         # the dim cover behind a pop-up window
GUIDE_DIM = (0, 0, 0, 115)    # the dim cover of the play-button guides
OVERLAY_DIM = (0, 0, 0, 153)  # the dim cover of the guide overlay

# ---- buttons (dark enough that white captions read)
GREEN = (26, 128, 62)
BLUE = (30, 96, 196)
ORANGE = (184, 78, 0)
RED = (190, 38, 38)
GREY = (82, 88, 106)
SHADE = (0, 0, 0, 70)         # drop shadow under buttons

# ---- text
INK = (28, 33, 52)            # on paper and bands
INK_SOFT = (72, 80, 104)      # captions on paper
WHITE = (255, 255, 255)
ON_PLATE_SOFT = (178, 186, 208)  # captions on plates
GOLD_TEXT = (255, 200, 51)    # gold amounts on plates
ACCENT = (255, 140, 26)       # the combo count on a plate
ACCENT_ON_PAPER = (168, 64, 0)  # the best combo on paper
WARN = (255, 0, 0)            # the code's "too little" red (countdown, revive price) on plates
WARN_ON_PAPER = (191, 0, 0)   # the shop's "too little" red on a white price tag
BLACK = (0, 0, 0)             # the shop's price when affordable

# ---- pictures and decorations (no text on them unless listed below)
GOLD = (250, 196, 40)
GOLD_DARK = (200, 140, 20)
DOT = (150, 155, 170)         # level strip cells
DOT_LIGHT = (250, 196, 40)
HEART = (242, 77, 89)
FILL_PROGRESS = (102, 217, 115)
FILL_TOOL = (89, 217, 255)
TRACK = (52, 58, 78)          # empty part of a bar, on a plate
SIGN = (77, 217, 102)
ARROW = (255, 217, 51)

# Text colour, then the ground it is drawn on, bottom layer first (a layer with alpha is
# composed over the ones before it). A ground of None means "the 3D scene": any colour, so the
# label must sit on something opaque instead and never appears here with None.
PAIRS = [
    ("window title and values", INK, [PAPER]),
    ("window captions", INK_SOFT, [PAPER]),
    ("best combo", ACCENT_ON_PAPER, [PAPER]),
    ("won band", INK, [BAND_WIN]),
    ("lost band", INK, [BAND_FAIL]),
    ("shop price", BLACK, [WHITE]),
    ("shop price, too little", WARN_ON_PAPER, [WHITE]),
    ("HUD values", WHITE, [PLATE]),
    ("HUD captions", ON_PLATE_SOFT, [PLATE]),
    ("HUD gold", GOLD_TEXT, [PLATE]),
    ("combo", ACCENT, [PLATE]),
    ("countdown and revive price, low", WARN, [PLATE]),
    ("green button", WHITE, [GREEN]),
    ("blue button", WHITE, [BLUE]),
    ("orange button", WHITE, [ORANGE]),
    ("red button", WHITE, [RED]),
    ("grey button", WHITE, [GREY]),
    ("lock over a tool", WHITE, [BLUE, PLATE[:3] + (204,)]),
    ("dimmed revive price", WARN, [PAPER, (GREEN[0] * 38 // 255, GREEN[1] * 38 // 255, GREEN[2] * 38 // 255, 168), PLATE]),
    ("menu strip numbers", INK, [DOT]),
    ("menu strip, current", INK, [WHITE]),
    ("guide overlay text, white ground", WHITE, [WHITE, OVERLAY_DIM]),
    ("framework result title, lost", RED, [PAPER]),
    ("framework result title, won", GREEN, [PAPER]),
    ("sign-in field placeholder", INK_SOFT, [WHITE]),
]


def tint(c):
    """0..1 floats for a layout colour, alpha 1 unless given."""
    rgba = tuple(c) + ((255,) if len(c) == 3 else ())
    return [round(v / 255.0, 4) for v in rgba]


def with_alpha(c, a):
    """A layout tint of `c` at alpha `a` (0..1)."""
    return tint(c[:3])[:3] + [a]


def rgba(c):
    return tuple(c) + ((255,) if len(c) == 3 else ())


def over(top, bottom):
    """`top` (with alpha) composed over an opaque `bottom`; opaque result."""
    t = rgba(top)
    a = t[3] / 255.0
    return tuple(t[i] * a + bottom[i] * (1 - a) for i in range(3))


def ground(layers):
    out = (0.0, 0.0, 0.0)
    for layer in layers:
        out = over(layer, out)
    return out


def luminance(c):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(float(v)) for v in c[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    hi, lo = max(la, lb), min(la, lb)
    return (hi + 0.05) / (lo + 0.05)


def check():
    """Raises ValueError naming every pair below the minimum contrast."""
    bad = []
    for name, text, layers in PAIRS:
        g = ground(layers)
        ratio = contrast(over(text, g), g)
        if ratio < MIN_CONTRAST:
            bad.append("%s: %.2f:1" % (name, ratio))
    if bad:
        raise ValueError("text below %.1f:1 contrast: %s" % (MIN_CONTRAST, "; ".join(bad)))


if __name__ == "__main__":
    check()
    for name, text, layers in PAIRS:
        g = ground(layers)
        print("%-36s %5.2f:1" % (name, contrast(over(text, g), g)))

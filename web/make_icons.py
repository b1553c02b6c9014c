#!/usr/bin/env python3
"""Draws the web app's icons with the art script's drawing code
(scripts/make_art.py): the donut sticker on the page's sky colour, full bleed,
so a launcher may cut any shape from it (the donut stays inside the middle
circle of 80 % that every mask keeps).

    python3 web/make_icons.py OUT_DIR

writes OUT_DIR/icon-192.png and OUT_DIR/icon-512.png. Drawn from code, so a
run always writes byte-identical files. Standard library only.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import make_art  # noqa: E402

SIZES = (192, 512)
SKY = make_art.hexc("#c7e0fa")
# The art is drawn on 256-pixel canvases; its share of the icon's width.
ART = 256
SHARE = 0.72


class PlacedCanvas(make_art.Canvas):
    """A size x size canvas on which drawing in the art's 256-pixel frame lands
    scaled by `scale` and moved by `offset` pixels."""

    def __init__(self, size, scale, offset):
        super().__init__(size, size, SKY)
        self.scale, self.offset = scale, offset

    def fill(self, sdf, color, bbox=None, soft=1.0):
        s, o = self.scale, self.offset

        def placed(x, y):
            return sdf((x - o) / s, (y - o) / s) * s

        paint = color
        if callable(color):
            def paint(x, y):
                return color((x - o) / s, (y - o) / s)
        box = None if bbox is None else tuple(v * s + o for v in bbox)
        super().fill(placed, paint, box, soft * s)


def icon(size):
    scale = size * SHARE / ART
    offset = (size - ART * scale) / 2
    saved = make_art.Canvas
    make_art.Canvas = lambda w, h, bg=None: PlacedCanvas(size, scale, offset)
    try:
        return make_art.icon_donut()
    finally:
        make_art.Canvas = saved


def main(argv):
    if len(argv) != 1:
        print("usage: python3 web/make_icons.py OUT_DIR", file=sys.stderr)
        return 2
    out = argv[0]
    os.makedirs(out, exist_ok=True)
    # write_png puts its files under the art script's asset folder.
    make_art.ROOT = os.path.abspath(out)
    for size in SIZES:
        icon(size).save("icon-%d.png" % size)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

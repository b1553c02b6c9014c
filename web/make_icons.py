#!/usr/bin/env python3
"""Draws the game's icons with the art script's drawing code
(scripts/make_art.py, app_icon: the donut sticker on the page's sky colour,
full bleed).

    python3 web/make_icons.py OUT_DIR             the web app's icons
    python3 web/make_icons.py --hicolor OUT_DIR   the desktop launcher's

The first writes OUT_DIR/icon-192.png and OUT_DIR/icon-512.png; the second
the freedesktop icon theme's layout, OUT_DIR/hicolor/SIZExSIZE/apps/crush.png.
Drawn from code, so a run always writes byte-identical files. Standard
library only.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import make_art  # noqa: E402

WEB_SIZES = (192, 512)
HICOLOR_SIZES = (48, 128, 256)


def main(argv):
    hicolor = argv[:1] == ["--hicolor"]
    if hicolor:
        argv = argv[1:]
    if len(argv) != 1:
        print("usage: python3 web/make_icons.py [--hicolor] OUT_DIR", file=sys.stderr)
        return 2
    out = argv[0]
    os.makedirs(out, exist_ok=True)
    # write_png puts its files under the art script's asset folder.
    make_art.ROOT = os.path.abspath(out)
    if hicolor:
        for size in HICOLOR_SIZES:
            make_art.app_icon(size).save("hicolor/%dx%d/apps/crush.png" % (size, size))
    else:
        for size in WEB_SIZES:
            make_art.app_icon(size).save("icon-%d.png" % size)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

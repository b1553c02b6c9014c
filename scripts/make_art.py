#!/usr/bin/env python3
"""Makes the game's generated content: the pictures, and the models that are
numbers rather than layout (meshes, animation clips, the character and the
crush effects).

    python3 scripts/make_art.py [--out DIR] [pictures|models]

"pictures" writes assets/textures/** (PNG); "models" writes assets/meshes/,
assets/clips/, the character's materials (materials/girl_*, pin_*),
templates/red_girl.json and templates/effects/. The scenes, the other
templates and materials are hand-kept data files and are not touched.
Everything is drawn from code with fixed random seeds, so a run always
writes byte-identical files; JSON is written compact (these files are read,
not edited: change this script instead). --out writes the same tree under
DIR instead of assets/ (tests/check_generated.py compares the two).
Standard library only.

The character is defined once here (bone layout, body mesh, poses), because
the body mesh is modelled in the standing pose of the same bones that the
clips move, and the template's starting transforms must equal the clips'
first keys.
"""

import argparse
import json
import math
import os
import random
import struct
import sys
import zlib

# Where files are written; --out changes it.
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


# ---------------------------------------------------------------------------
# Files

def write_png(path, width, height, rgba):
    """rgba: bytes-like, width*height*4, top row first."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(png)


def r4(v):
    """Rounds for stable, compact JSON."""
    if isinstance(v, (list, tuple)):
        return [r4(x) for x in v]
    if isinstance(v, float):
        v = round(v, 4)
        return 0.0 if v == 0 else v
    return v


def write_json(path, obj):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    # Key order is the order the dicts were built in, so the text is stable.
    text = json.dumps(obj, separators=(",", ":"))
    with open(full, "w", newline="\n") as f:
        f.write(text + "\n")


# ---------------------------------------------------------------------------
# Drawing: shapes as signed distances (pixels, negative inside), composited
# with anti-aliased edges over a straight-alpha RGBA canvas.

def hexc(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


def mix(c0, c1, t):
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(4))


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        n = w * h
        self.r = [bg[0]] * n
        self.g = [bg[1]] * n
        self.b = [bg[2]] * n
        self.a = [bg[3]] * n

    def blend(self, i, c, cov):
        sa = c[3] * cov
        if sa <= 0:
            return
        da = self.a[i]
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        k = da * (1 - sa)
        self.r[i] = (c[0] * sa + self.r[i] * k) / oa
        self.g[i] = (c[1] * sa + self.g[i] * k) / oa
        self.b[i] = (c[2] * sa + self.b[i] * k) / oa
        self.a[i] = oa

    def fill(self, sdf, color, bbox=None, soft=1.0):
        """sdf(x, y) -> distance in pixels; color: RGBA or f(x, y) -> RGBA.
        bbox: (x0, y0, x1, y1) in pixels to limit the work."""
        if bbox is None:
            x0, y0, x1, y1 = 0, 0, self.w, self.h
        else:
            x0 = max(0, int(math.floor(bbox[0])) - 2)
            y0 = max(0, int(math.floor(bbox[1])) - 2)
            x1 = min(self.w, int(math.ceil(bbox[2])) + 2)
            y1 = min(self.h, int(math.ceil(bbox[3])) + 2)
        if x0 >= x1 or y0 >= y1:
            return
        if is_distance(sdf):
            self._fill_blocks(sdf, color, soft, x0, y0, x1, y1)
        else:
            self._fill_pixels(sdf, color, soft, x0, y0, x1, y1)

    def _fill_pixels(self, sdf, color, soft, x0, y0, x1, y1):
        const = not callable(color)
        blend = self.blend
        for y in range(y0, y1):
            py = y + 0.5
            row = y * self.w
            for x in range(x0, x1):
                px = x + 0.5
                d = sdf(px, py)
                # The cover, clamp01(0.5 - d / soft), written out: nothing to
                # draw at or below 0.
                cov = 0.5 - d / soft if soft != 1.0 else 0.5 - d
                if cov <= 0:
                    continue
                if cov > 1:
                    cov = 1.0
                blend(row + x, color if const else color(px, py), cov)

    def _fill_blocks(self, sdf, color, soft, x0, y0, x1, y1):
        """The same pixels as _fill_pixels, for a distance: one sample at a
        block's middle bounds every pixel of the block (no pixel centre is
        further than half its diagonal away), so a block wholly outside the
        soft edge is skipped and one wholly inside gets full cover without a
        sample per pixel; only blocks that the edge crosses are split, down to
        a few pixels drawn one by one. The margin of 1e-6 pixels covers the
        rounding of the distances, so every pixel gets the cover it would
        get sampled alone."""
        edge = 0.5 * soft + 1e-6
        const = not callable(color)
        todo = [(x0, y0, x1, y1)]
        while todo:
            bx0, by0, bx1, by1 = todo.pop()
            w, h = bx1 - bx0, by1 - by0
            if w * h <= 16:
                self._fill_pixels(sdf, color, soft, bx0, by0, bx1, by1)
                continue
            d = sdf((bx0 + bx1) * 0.5, (by0 + by1) * 0.5)
            reach = math.hypot(w - 1, h - 1) * 0.5
            if d - reach >= edge:
                continue
            if d + reach <= -edge:
                for y in range(by0, by1):
                    py = y + 0.5
                    row = y * self.w
                    for x in range(bx0, bx1):
                        self.blend(row + x, color if const else color(x + 0.5, py), 1.0)
                continue
            mx, my = (bx0 + bx1) // 2, (by0 + by1) // 2
            if w > 1 and h > 1:
                todo += [(bx0, by0, mx, my), (mx, by0, bx1, my), (bx0, my, mx, by1), (mx, my, bx1, by1)]
            elif w > 1:
                todo += [(bx0, by0, mx, by1), (mx, by0, bx1, by1)]
            else:
                todo += [(bx0, by0, bx1, my), (bx0, my, bx1, by1)]

    def pixels(self):
        out = bytearray(self.w * self.h * 4)
        for k, channel in enumerate((self.r, self.g, self.b, self.a)):
            # int(clamp01(v) * 255 + 0.5), one channel at a time
            out[k::4] = bytes([0 if v < 0 else 255 if v > 1 else int(v * 255 + 0.5) for v in channel])
        return out

    def save(self, path):
        write_png(path, self.w, self.h, self.pixels())


# Signed distance helpers (all in pixels). Each returns a distance: a function
# that changes by at most one pixel for a step of one pixel, which lets
# Canvas.fill settle whole blocks from one sample (is_distance). Combinations
# of distances are distances; any other function of (x, y), such as the wavy
# and repeating patterns below, is sampled at every pixel.

def distance(f):
    f.is_distance = True
    return f


def is_distance(f):
    return getattr(f, "is_distance", False)


def _distance_of(f, *parts):
    return distance(f) if all(is_distance(p) for p in parts) else f


def circle(cx, cy, r):
    return distance(lambda x, y: math.hypot(x - cx, y - cy) - r)


def ellipse(cx, cy, rx, ry):
    # Scaled by the shorter radius, so it grows no faster than a distance.
    m = min(rx, ry)
    return distance(lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * m)


def rbox(cx, cy, hw, hh, rad):
    @distance
    def f(x, y):
        qx = abs(x - cx) - hw + rad
        qy = abs(y - cy) - hh + rad
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - rad
    return f


def segment(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    @distance
    def f(x, y):
        t = 0.0 if ll == 0 else clamp01(((x - ax) * dx + (y - ay) * dy) / ll)
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - r
    return f


def polygon(pts):
    # Each edge: its start, its vector, its squared length and its end's y.
    edges = []
    for i, (ax, ay) in enumerate(pts):
        bx, by = pts[(i + 1) % len(pts)]
        ex, ey = bx - ax, by - ay
        edges.append((ax, ay, ex, ey, ex * ex + ey * ey, by))
    hypot = math.hypot

    @distance
    def f(x, y):
        d = float("inf")
        inside = False
        for ax, ay, ex, ey, ll, by in edges:
            if ll == 0:
                t = 0.0
            else:
                t = ((x - ax) * ex + (y - ay) * ey) / ll
                t = 0.0 if t < 0 else 1.0 if t > 1 else t
            h = hypot(x - ax - ex * t, y - ay - ey * t)
            if h < d:
                d = h
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey if ey else 1e-9):
                inside = not inside
        return -d if inside else d
    return f


def union(*fs):
    return _distance_of(lambda x, y: min(f(x, y) for f in fs), *fs)


def inter(*fs):
    return _distance_of(lambda x, y: max(f(x, y) for f in fs), *fs)


def minus(a, b):
    return _distance_of(lambda x, y: max(a(x, y), -b(x, y)), a, b)


def grow(f, w):
    return _distance_of(lambda x, y: f(x, y) - w, f)


def ring(f, w):
    return _distance_of(lambda x, y: abs(f(x, y)) - w, f)


def lowered(f, dy):
    """f moved down by dy pixels (a drop shadow)."""
    return _distance_of(lambda x, y: f(x, y - dy), f)


def half_plane_below(y0):
    """Negative below the row y0 (image y grows downwards)."""
    return distance(lambda x, y: y0 - y)


def star_pts(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180.0 / n)
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart_pts(cx, cy, s, n=90):
    """A heart of width about 2*s, point down (image y grows downwards)."""
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s / 16.0, cy - y * s / 16.0))
    return pts


def bbox_of(pts, pad=0):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)


def vgrad(y0, y1, c0, c1):
    return lambda x, y: mix(c0, c1, clamp01((y - y0) / (y1 - y0)))


OUTLINE = hexc("#3b2447")
WHITE = (1.0, 1.0, 1.0, 1.0)


def sticker(cv, parts, outline=8.0, shadow=True):
    """Draws parts [(sdf, color, bbox)] with one dark outline around their union
    and a soft drop shadow, the look of every icon."""
    sil = union(*[p[0] for p in parts])
    bb = (min(p[2][0] for p in parts) - outline - 8, min(p[2][1] for p in parts) - outline - 8,
          max(p[2][2] for p in parts) + outline + 8, max(p[2][3] for p in parts) + outline + 10)
    if shadow:
        cv.fill(grow(lowered(sil, 7), outline), (0.15, 0.05, 0.2, 0.25), bb, soft=6.0)
    cv.fill(grow(sil, outline), OUTLINE, bb)
    for f, c, b in parts:
        cv.fill(f, c, b)


def shine(cv, cx, cy, rx, ry, alpha=0.55):
    cv.fill(ellipse(cx, cy, rx, ry), (1, 1, 1, alpha), (cx - rx, cy - ry, cx + rx, cy + ry))


def rot_ellipse(cx, cy, rx, ry, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    e = ellipse(0, 0, rx, ry)
    return distance(lambda x, y: e((x - cx) * c + (y - cy) * s, -(x - cx) * s + (y - cy) * c))


def bb(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return (cx - rx, cy - ry, cx + rx, cy + ry)


# ---------------------------------------------------------------------------
# Item icons (256 x 256, transparent), one per kind, in kind order.

def icon_bomb():
    cv = Canvas(256, 256)
    cx, cy = 128, 132
    spikes = []
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        da = math.radians(15)
        base = 62
        p = [(cx + base * math.cos(a - da), cy + base * math.sin(a - da)),
             (cx + 112 * math.cos(a), cy + 112 * math.sin(a)),
             (cx + base * math.cos(a + da), cy + base * math.sin(a + da))]
        spikes.append((polygon(p), hexc("#ff2d2d"), bbox_of(p)))
    ball = (circle(cx, cy, 72), vgrad(60, 205, hexc("#4a4a55"), hexc("#101014")), bb(cx, cy, 72))
    sticker(cv, spikes + [ball])
    # spike tips darker, a red danger band and a glowing eye
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        tx, ty = cx + 100 * math.cos(a), cy + 100 * math.sin(a)
        cv.fill(circle(tx, ty, 7), hexc("#9e0b0b"), bb(tx, ty, 8))
    cv.fill(inter(circle(cx, cy, 72), rbox(cx, cy + 8, 80, 13, 0)), hexc("#e01f1f"), bb(cx, cy + 8, 80, 14))
    for k in range(-2, 3):
        cv.fill(polygon([(cx + k * 26 - 8, cy + 21), (cx + k * 26 + 6, cy - 5), (cx + k * 26 + 14, cy - 5),
                         (cx + k * 26, cy + 21)]), hexc("#1a1a1a"), bb(cx + k * 26, cy + 8, 16, 14))
    cv.fill(circle(cx, cy - 34, 15), hexc("#ff3b3b"), bb(cx, cy - 34, 16))
    cv.fill(circle(cx, cy - 34, 7), hexc("#ffd0d0"), bb(cx, cy - 34, 8))
    shine(cv, cx - 34, cy - 40, 16, 10, 0.35)
    return cv


def icon_watermelon():
    cv = Canvas(256, 256)
    cx, cy = 128, 84
    half = half_plane_below(cy)
    rind = (inter(circle(cx, cy, 104), half), hexc("#2f9e44"), (cx - 104, cy, cx + 104, cy + 104))
    sticker(cv, [rind])
    cv.fill(inter(circle(cx, cy, 92), half), hexc("#c8f2b0"), (cx - 92, cy, cx + 92, cy + 92))
    cv.fill(inter(circle(cx, cy, 84), half), vgrad(cy, cy + 84, hexc("#ff5a6e"), hexc("#e8243f")),
            (cx - 84, cy, cx + 84, cy + 84))
    rnd = random.Random(11)
    for i in range(7):
        a = math.radians(20 + i * 23)
        rr = 48 + (i % 2) * 14
        sx, sy = cx + rr * math.cos(a), cy + rr * math.sin(a)
        cv.fill(rot_ellipse(sx, sy, 5, 9, math.degrees(a) + 90), hexc("#2a1a1a"), bb(sx, sy, 10))
    cv.fill(inter(circle(cx, cy, 84), lambda x, y: max(cy - y, y - cy - 8)), (1, 1, 1, 0.25), (cx - 84, cy, cx + 84, cy + 9))
    return cv


def icon_tomato():
    cv = Canvas(256, 256)
    cx, cy = 128, 142
    body = (ellipse(cx, cy, 92, 82), vgrad(60, 224, hexc("#ff5b4a"), hexc("#d81f1f")), bb(cx, cy, 92, 82))
    leaf_p = star_pts(cx, 66, 46, 14, 5, -90)
    leaf = (polygon(leaf_p), hexc("#3fb24a"), bbox_of(leaf_p))
    stem = (rbox(cx, 46, 6, 16, 5), hexc("#2d8a35"), bb(cx, 46, 7, 17))
    sticker(cv, [body, leaf, stem])
    cv.fill(polygon(star_pts(cx, 66, 36, 9, 5, -90)), hexc("#5fd168"), bbox_of(star_pts(cx, 66, 37, 9)))
    shine(cv, cx - 42, cy - 28, 20, 13, 0.6)
    shine(cv, cx - 58, cy - 2, 7, 7, 0.5)
    return cv


def icon_cupcake():
    cv = Canvas(256, 256)
    wp = [(50, 146), (206, 146), (182, 234), (74, 234)]

    def wrapper_col(x, y):
        stripe = int((x - 30) // 20) % 2
        return hexc("#2fb8c9") if stripe else hexc("#5fd6e3")
    wrapper = (polygon(wp), wrapper_col, bbox_of(wp))
    f1 = (ellipse(128, 142, 92, 32), hexc("#ff8ac4"), bb(128, 142, 92, 32))
    f2 = (ellipse(128, 116, 72, 28), hexc("#ff9fce"), bb(128, 116, 72, 28))
    f3 = (ellipse(128, 92, 50, 22), hexc("#ffb3d8"), bb(128, 92, 50, 22))
    cherry = (circle(128, 58, 21), hexc("#e8203a"), bb(128, 58, 21))
    stem = (segment(131, 40, 146, 22, 4), hexc("#4e8a2e"), (126, 18, 150, 44))
    sticker(cv, [wrapper, f1, f2, f3, cherry, stem])
    rnd = random.Random(5)
    cols = [hexc("#ffe14d"), hexc("#6ee7ff"), hexc("#ffffff"), hexc("#8cff6e")]
    for i in range(14):
        x = rnd.uniform(62, 194)
        y = rnd.uniform(104, 152)
        if ellipse(128, 142, 86, 28)(x, y) > 0 and ellipse(128, 116, 66, 24)(x, y) > 0:
            continue
        a = rnd.uniform(0, 180)
        cv.fill(rot_ellipse(x, y, 7, 2.6, a), cols[i % 4], bb(x, y, 8))
    shine(cv, 102, 84, 15, 7, 0.5)
    shine(cv, 115, 50, 7, 5, 0.7)
    return cv


def icon_egg():
    cv = Canvas(256, 256)
    cx, cy = 128, 142

    def egg(x, y):
        ry = 104 if y < cy else 80
        return ellipse(cx, cy, 76, ry)(x, y)
    body = (egg, vgrad(40, 222, hexc("#fffaf0"), hexc("#f1dcc0")), (cx - 76, cy - 104, cx + 76, cy + 80))
    sticker(cv, [body])
    shine(cv, cx - 30, cy - 52, 16, 26, 0.8)
    return cv


def icon_gift():
    cv = Canvas(256, 256)
    box = (rbox(128, 166, 84, 60, 8), hexc("#ff4d6d"), bb(128, 166, 84, 60))
    lid = (rbox(128, 100, 98, 22, 8), hexc("#e8324f"), bb(128, 100, 98, 22))
    loop_l = (rot_ellipse(92, 58, 34, 20, -25), hexc("#ffd23f"), bb(92, 58, 36))
    loop_r = (rot_ellipse(164, 58, 34, 20, 25), hexc("#ffd23f"), bb(164, 58, 36))
    sticker(cv, [box, lid, loop_l, loop_r])
    cv.fill(rot_ellipse(94, 58, 16, 8, -25), hexc("#e0a800"), bb(94, 58, 18))
    cv.fill(rot_ellipse(162, 58, 16, 8, 25), hexc("#e0a800"), bb(162, 58, 18))
    body = union(rbox(128, 166, 84, 60, 8), rbox(128, 100, 98, 22, 8))
    cv.fill(inter(rbox(128, 150, 17, 96, 2), body), hexc("#ffd23f"), bb(128, 150, 18, 97))
    cv.fill(circle(128, 66, 16), hexc("#ffc107"), bb(128, 66, 17))
    cv.fill(rbox(92, 92, 28, 6, 6), (1, 1, 1, 0.35), bb(92, 92, 28, 7))
    return cv


def icon_donut():
    cv = Canvas(256, 256)
    cx, cy = 128, 134
    hole = circle(cx, cy, 30)
    dough = (minus(circle(cx, cy, 100), hole), hexc("#e8a25c"), bb(cx, cy, 100))
    sticker(cv, [dough])

    def icing(x, y):
        a = math.atan2(y - cy, x - cx)
        return math.hypot(x - cx, y - cy) - (86 + 7 * math.sin(7 * a))
    cv.fill(minus(icing, circle(cx, cy, 40)), hexc("#ff7eb9"), bb(cx, cy, 94))
    cv.fill(ring(hole, 8), OUTLINE, bb(cx, cy, 40))
    rnd = random.Random(9)
    cols = [hexc("#ffffff"), hexc("#ffe14d"), hexc("#52d6ff"), hexc("#7cf07c"), hexc("#b28cff")]
    for i in range(26):
        a = rnd.uniform(0, 2 * math.pi)
        rr = rnd.uniform(50, 76)
        x, y = cx + rr * math.cos(a), cy + rr * math.sin(a)
        cv.fill(rot_ellipse(x, y, 8, 3, rnd.uniform(0, 180)), cols[i % 5], bb(x, y, 9))
    shine(cv, cx - 50, cy - 50, 18, 9, 0.45)
    return cv


def icon_soda():
    cv = Canvas(256, 256)
    cx = 128

    def can_col(x, y):
        t = (x - (cx - 64)) / 128.0
        shade = 0.75 + 0.45 * math.sin(math.pi * clamp01(t * 0.9 + 0.05))
        base = hexc("#2f7bff")
        return (base[0] * shade, base[1] * shade, min(1, base[2] * shade), 1)
    body = (rbox(cx, 136, 64, 90, 16), can_col, bb(cx, 136, 64, 90))
    top = (ellipse(cx, 48, 62, 14), hexc("#d9dee8"), bb(cx, 48, 62, 14))
    sticker(cv, [body, top])

    def wave(x, y):
        return abs(y - (140 + 14 * math.sin((x - cx) / 18.0))) - 12
    cv.fill(inter(rbox(cx, 136, 64, 90, 16), wave), hexc("#ffffff"), bb(cx, 140, 64, 30))
    sp = star_pts(cx, 96, 22, 9)
    cv.fill(polygon(sp), hexc("#ffd23f"), bbox_of(sp))
    cv.fill(ellipse(cx, 48, 50, 9), hexc("#aab2c2"), bb(cx, 48, 50, 9))
    cv.fill(rbox(cx + 10, 46, 14, 4, 4), hexc("#eef1f6"), bb(cx + 10, 46, 14, 4))
    cv.fill(rbox(cx, 222, 58, 6, 6), hexc("#aab2c2"), bb(cx, 222, 58, 6))
    cv.fill(rbox(cx - 36, 140, 7, 60, 7), (1, 1, 1, 0.35), bb(cx - 36, 140, 7, 60))
    return cv


ICONS = [("bomb", icon_bomb), ("watermelon", icon_watermelon), ("tomato", icon_tomato),
         ("cupcake", icon_cupcake), ("egg", icon_egg), ("gift", icon_gift), ("donut", icon_donut),
         ("soda", icon_soda)]


# ---------------------------------------------------------------------------
# The game's icon (window, desktop launcher, web page): the donut sticker on
# the page's sky colour, full bleed, so a launcher may cut any shape from it
# (the donut stays inside the middle circle of 80 % that every mask keeps).

ICON_SKY = hexc("#c7e0fa")
# The art is drawn on 256-pixel canvases; its share of the icon's width.
ICON_ART = 256
ICON_SHARE = 0.72
# The window's own icon, in the assets (the launcher's come from app_icon too).
APP_ICON_SIZE = 64


class PlacedCanvas(Canvas):
    """A size x size canvas on which drawing in the art's 256-pixel frame lands
    scaled by `scale` and moved by `offset` pixels."""

    def __init__(self, size, scale, offset):
        super().__init__(size, size, ICON_SKY)
        self.scale, self.offset = scale, offset

    def fill(self, sdf, color, bbox=None, soft=1.0):
        s, o = self.scale, self.offset

        def placed(x, y):
            return sdf((x - o) / s, (y - o) / s) * s
        # Scaled in both its arguments and its value: still a distance.
        placed = _distance_of(placed, sdf)

        paint = color
        if callable(color):
            def paint(x, y):
                return color((x - o) / s, (y - o) / s)
        box = None if bbox is None else tuple(v * s + o for v in bbox)
        super().fill(placed, paint, box, soft * s)


def app_icon(size):
    """The icon, size x size pixels."""
    global Canvas
    scale = size * ICON_SHARE / ICON_ART
    offset = (size - ICON_ART * scale) / 2
    saved = Canvas
    Canvas = lambda w, h, bg=None: PlacedCanvas(size, scale, offset)  # noqa: E731
    try:
        return icon_donut()
    finally:
        Canvas = saved


# ---------------------------------------------------------------------------
# Interface pictures

def ui_checkmark():
    cv = Canvas(160, 160)
    cv.fill(circle(80, 84, 70), (0.1, 0.3, 0.1, 0.3), bb(80, 84, 72), soft=5.0)
    cv.fill(circle(80, 78, 70), WHITE, bb(80, 78, 70))
    cv.fill(circle(80, 78, 60), vgrad(18, 138, hexc("#5ee06a"), hexc("#22a83a")), bb(80, 78, 60))
    tick = union(segment(46, 80, 70, 104, 11), segment(70, 104, 116, 54, 11))
    cv.fill(tick, WHITE, (30, 40, 130, 120))
    return cv


def ui_hearts(full):
    cv = Canvas(480, 160)
    for k in range(3):
        cx = 80 + k * 160
        pts = heart_pts(cx, 84, 62)
        if full:
            cv.fill(grow(lowered(polygon(pts), 6), 7), (0.2, 0, 0.1, 0.25), bbox_of(pts, 12), soft=5.0)
            cv.fill(grow(polygon(pts), 7), WHITE, bbox_of(pts, 9))
            cv.fill(polygon(pts), vgrad(30, 150, hexc("#ff6b8a"), hexc("#e8193c")), bbox_of(pts, 2))
            shine(cv, cx - 26, 64, 14, 10, 0.6)
        else:
            cv.fill(grow(polygon(pts), 7), (1, 1, 1, 0.55), bbox_of(pts, 9))
            cv.fill(polygon(pts), (0.32, 0.24, 0.38, 0.75), bbox_of(pts, 2))
    return cv


def ui_progress_frame():
    cv = Canvas(720, 96)
    cv.fill(lowered(rbox(360, 48, 352, 40, 40), 4), (0.2, 0.05, 0.25, 0.3), (0, 0, 720, 96), soft=5.0)
    cv.fill(rbox(360, 46, 352, 40, 40), WHITE, (0, 0, 720, 96))
    cv.fill(rbox(360, 46, 338, 27, 27), (0.28, 0.18, 0.36, 0.85), (0, 0, 720, 96))
    return cv


def ui_progress_fill():
    cv = Canvas(680, 56)
    cv.fill(rbox(340, 28, 338, 26, 26), vgrad(2, 54, hexc("#8df25a"), hexc("#2cc24a")), (0, 0, 680, 56))
    cv.fill(rbox(340, 16, 318, 7, 7), (1, 1, 1, 0.45), (0, 0, 680, 56))
    return cv


def ui_button(top, bottom, lip):
    cv = Canvas(520, 180)
    cv.fill(lowered(rbox(260, 96, 244, 72, 48), 6), (0.15, 0.05, 0.2, 0.35), (0, 0, 520, 180), soft=6.0)
    cv.fill(rbox(260, 96, 244, 72, 48), hexc(lip), (0, 0, 520, 180))
    cv.fill(rbox(260, 84, 244, 66, 46), vgrad(18, 150, hexc(top), hexc(bottom)), (0, 0, 520, 180))
    cv.fill(rbox(260, 48, 200, 14, 14), (1, 1, 1, 0.35), (0, 0, 520, 180))
    return cv


def ui_panel(w, h, rad, alpha=0.94):
    cv = Canvas(w, h)
    cv.fill(lowered(rbox(w / 2, h / 2, w / 2 - 10, h / 2 - 12, rad), 5), (0.2, 0.05, 0.3, 0.28),
            (0, 0, w, h), soft=6.0)
    cv.fill(rbox(w / 2, h / 2 - 2, w / 2 - 10, h / 2 - 12, rad), (1, 1, 1, alpha), (0, 0, w, h))
    cv.fill(ring(rbox(w / 2, h / 2 - 2, w / 2 - 18, h / 2 - 20, rad - 8), 2.5), hexc("#ffc2dc", 0.9), (0, 0, w, h))
    return cv


def ui_star():
    cv = Canvas(200, 200)
    pts = star_pts(100, 106, 88, 40)
    cv.fill(grow(lowered(polygon(pts), 6), 8), (0.3, 0.15, 0, 0.3), bbox_of(pts, 14), soft=5.0)
    cv.fill(grow(polygon(pts), 8), WHITE, bbox_of(pts, 10))
    cv.fill(polygon(pts), vgrad(20, 190, hexc("#ffe45c"), hexc("#ffae00")), bbox_of(pts, 2))
    inner = star_pts(100, 106, 50, 22)
    cv.fill(polygon(inner), (1, 1, 1, 0.25), bbox_of(inner, 2))
    return cv


def ui_hand():
    cv = Canvas(200, 240)
    finger = segment(92, 40, 92, 130, 22)
    palm = rbox(112, 168, 54, 50, 30)
    thumb = segment(62, 170, 40, 132, 17)
    knuckles = union(segment(124, 118, 124, 136, 19), segment(160, 126, 160, 144, 17))
    shape = union(finger, palm, thumb, knuckles)
    cv.fill(grow(lowered(shape, 6), 8), (0.2, 0.05, 0.3, 0.3), (0, 0, 200, 240), soft=6.0)
    cv.fill(grow(shape, 8), OUTLINE, (0, 0, 200, 240))
    cv.fill(shape, vgrad(20, 230, hexc("#ffffff"), hexc("#ffe0ec")), (0, 0, 200, 240))
    cv.fill(ring(circle(92, 40, 34), 5), (1, 1, 1, 0.9), bb(92, 40, 42))
    return cv


def ui_sound(on):
    """The HUD's sound button: a speaker, with waves when the sound is on and
    a cross when it is off."""
    cv = Canvas(160, 160)
    cv.fill(circle(80, 86, 70), (0.2, 0.05, 0.3, 0.3), bb(80, 86, 72), soft=5.0)
    cv.fill(circle(80, 80, 70), WHITE, bb(80, 80, 70))
    top, bottom = ("#b98cff", "#7a4fe0") if on else ("#b9b0c8", "#857b96")
    cv.fill(circle(80, 80, 60), vgrad(20, 140, hexc(top), hexc(bottom)), bb(80, 80, 60))
    speaker = union(rbox(50, 80, 12, 16, 3), polygon([(54, 68), (82, 46), (82, 114), (54, 92)]))
    cv.fill(speaker, WHITE, (30, 40, 90, 120))
    if on:
        for r in (18, 32):
            arc = inter(ring(circle(84, 80, r), 4.5), lambda x, y: 88 - x)
            cv.fill(arc, WHITE, bb(84, 80, r + 6))
    else:
        cross = union(segment(96, 66, 122, 94, 6), segment(96, 94, 122, 66, 6))
        cv.fill(cross, WHITE, (86, 56, 132, 104))
    cv.fill(ellipse(58, 42, 16, 8), (1, 1, 1, 0.3), bb(58, 42, 18))
    return cv


def ui_blood():
    """Red splatter around the edges of the screen, clear in the middle."""
    w, h = 540, 960
    cv = Canvas(w, h)
    rnd = random.Random(77)
    dark, red = hexc("#6e000c"), hexc("#b8001b")
    spots = []
    for i in range(16):
        side = i % 4
        t = rnd.uniform(0.05, 0.95)
        if side == 0:
            x, y = t * w, rnd.uniform(-20, 70)
        elif side == 1:
            x, y = t * w, h - rnd.uniform(-20, 70)
        elif side == 2:
            x, y = rnd.uniform(-20, 60), t * h
        else:
            x, y = w - rnd.uniform(-20, 60), t * h
        spots.append((x, y))
    spots += [(0, 0), (w, 0), (0, h), (w, h)]
    cv.fill(lambda x, y: 0.0, lambda x, y: (0.6, 0, 0.05, 0.55 * clamp01(
        (max(abs(x - w / 2) / (w / 2), abs(y - h / 2) / (h / 2)) - 0.55) / 0.45) ** 1.5), None)
    for (x, y) in spots:
        r = rnd.uniform(40, 90)
        blobs = [circle(x, y, r)]
        for k in range(9):
            a = rnd.uniform(0, 2 * math.pi)
            d = r * rnd.uniform(0.7, 1.4)
            blobs.append(circle(x + d * math.cos(a), y + d * math.sin(a), r * rnd.uniform(0.25, 0.5)))
        shape = union(*blobs)
        cv.fill(shape, red, bb(x, y, r * 2.0))
        cv.fill(grow(shape, -r * 0.35), dark, bb(x, y, r * 2.0))
        for k in range(7):
            a = rnd.uniform(0, 2 * math.pi)
            d = r * rnd.uniform(1.6, 2.8)
            sx, sy = x + d * math.cos(a), y + d * math.sin(a)
            sr = rnd.uniform(4, 11)
            cv.fill(circle(sx, sy, sr), red, bb(sx, sy, sr))
    for k in range(4):
        x = rnd.uniform(30, w - 30)
        length = rnd.uniform(70, 160)
        rr = rnd.uniform(5, 9)
        cv.fill(union(segment(x, 0, x, length, rr), circle(x, length, rr * 1.35)), red, (x - 30, 0, x + 30, length + 30))
    return cv


# ---------------------------------------------------------------------------
# World textures

def tex_backdrop():
    w, h = 16, 512
    cv = Canvas(w, h)
    stops = [(0.0, hexc("#7fd1ff")), (0.45, hexc("#c7e9ff")), (0.75, hexc("#ffd6ea")), (1.0, hexc("#ffe9d2"))]

    def col(x, y):
        t = y / h
        for i in range(len(stops) - 1):
            if stops[i][0] <= t <= stops[i + 1][0]:
                u = (t - stops[i][0]) / (stops[i + 1][0] - stops[i][0])
                u = u * u * (3 - 2 * u)
                return mix(stops[i][1], stops[i + 1][1], u)
        return stops[-1][1]
    cv.fill(lambda x, y: -1.0, col, None)
    return cv


def tex_floor():
    cv = Canvas(128, 128)
    a, b, grout = hexc("#cdf3e1"), hexc("#b4ead2"), hexc("#e9fbf2")
    cv.fill(lambda x, y: -1.0, lambda x, y: a if ((int(x) // 64) + (int(y) // 64)) % 2 == 0 else b, None)
    cv.fill(lambda x, y: min(abs((x % 64) - 0.5), abs((y % 64) - 0.5)) - 1.5, grout, None)
    return cv


def tex_belt():
    cv = Canvas(128, 128)
    cv.fill(lambda x, y: -1.0, hexc("#4b4f63"), None)

    def chevron(x, y):
        yy = (y + abs(x - 64) * 0.6) % 32
        return abs(yy - 16) - 3.5
    cv.fill(inter(chevron, lambda x, y: abs(x - 64) - 40), hexc("#5f647c"), None)
    cv.fill(lambda x, y: min(abs(x - 6), abs(x - 122)) - 3, hexc("#3a3d4e"), None)
    return cv


def tex_rind():
    cv = Canvas(256, 64)
    cv.fill(lambda x, y: -1.0, hexc("#49b548"), None)
    for k in range(10):
        cx = k * 25.6 + 12.8
        cv.fill(lambda x, y, cx=cx: abs(x - (cx + 5 * math.sin(y / 6.0 + cx))) - 5.5, hexc("#1e6e2a"), (cx - 14, 0, cx + 14, 64))
    return cv


def tex_soda():
    cv = Canvas(256, 128)
    cv.fill(lambda x, y: -1.0, hexc("#2f7bff"), None)
    cv.fill(lambda x, y: abs(y - (64 + 14 * math.sin(x / 40.7))) - 12, hexc("#ffffff"), None)
    for k in range(2):
        sp = star_pts(64 + 128 * k, 32, 18, 8)
        cv.fill(polygon(sp), hexc("#ffd23f"), bbox_of(sp))
    cv.fill(lambda x, y: min(abs(y - 6), abs(y - 122)) - 5, hexc("#c9d0dc"), None)
    return cv


def tex_gift():
    cv = Canvas(128, 128)
    cv.fill(lambda x, y: -1.0, hexc("#ff4d6d"), None)
    for (x, y) in [(32, 32), (96, 96), (96, 32), (32, 96), (64, 64), (0, 64), (64, 0), (128, 64), (64, 128)]:
        r = 9 if (x + y) % 64 == 0 else 6
        cv.fill(circle(x, y, r), hexc("#ffe3ea"), bb(x, y, r))
    return cv


# ---------------------------------------------------------------------------
# The character's body textures. One layout shared by the clean body and the
# stained copies (a crushed object swaps the whole texture):
#   u 0..0.5, v 0.5..1  skin          u 0.5..1, v 0.5..1  swimsuit (skin neckline at the top)
#   u 0..0.5, v 0..0.5  knee socks    u 0.5..1, v 0..0.5  unused
BODY_TEX = 256
REGIONS = {"skin": (0.0, 0.5, 0.5, 1.0), "suit": (0.5, 1.0, 0.5, 1.0), "sock": (0.0, 0.5, 0.0, 0.5)}
SKIN = hexc("#ffd9c4")


def body_canvas():
    n = BODY_TEX
    cv = Canvas(n, n)
    half = n // 2
    cv.fill(lambda x, y: -1.0, vgrad(0, half, hexc("#ffe3d2"), hexc("#ffd2bb")), (0, 0, half, half))
    cv.fill(lambda x, y: -1.0, hexc("#ff3d6e"), (half, 0, n, half))
    for j in range(7):
        for i in range(8):
            x = half + 5 + i * 16 + (8 if j % 2 else 0)
            y = 30 + j * 15
            cv.fill(circle(x, y, 3.2), hexc("#ffffff"), bb(x, y, 4))
    cv.fill(lambda x, y: y - 20, SKIN, (half, 0, n, 22))
    cv.fill(lambda x, y: abs(y - 20) - 2.5, hexc("#d61e52"), (half, 14, n, 26))
    cv.fill(lambda x, y: -1.0, hexc("#ffffff"), (0, half, half, n))
    for k in range(3):
        y = half + 16 + k * 14
        cv.fill(lambda x, yy, y=y: abs(yy - y) - 3.5, hexc("#ff6f9a"), (0, y - 5, half, y + 5))
    cv.fill(lambda x, y: -1.0, hexc("#ff3d6e"), (half, half, n, n))
    return cv


def stained(colour, seed):
    cv = body_canvas()
    rnd = random.Random(seed)
    n = BODY_TEX
    dark = tuple(c * 0.78 for c in colour[:3]) + (colour[3],)
    for i in range(15):
        x, y = rnd.uniform(0, n), rnd.uniform(0, n)
        r = rnd.uniform(7, 16)
        blobs = [circle(x, y, r)]
        for k in range(6):
            a = rnd.uniform(0, 2 * math.pi)
            d = r * rnd.uniform(0.6, 1.2)
            blobs.append(circle(x + d * math.cos(a), y + d * math.sin(a), r * rnd.uniform(0.3, 0.55)))
        shape = union(*blobs)
        cv.fill(shape, colour, bb(x, y, r * 2))
        cv.fill(grow(shape, -r * 0.45), dark, bb(x, y, r * 2))
        cv.fill(circle(x - r * 0.3, y - r * 0.3, r * 0.22), (1, 1, 1, 0.45), bb(x, y, r))
        for k in range(5):
            a = rnd.uniform(0, 2 * math.pi)
            d = r * rnd.uniform(1.4, 2.4)
            cv.fill(circle(x + d * math.cos(a), y + d * math.sin(a), rnd.uniform(1.5, 4)), colour,
                    bb(x + d * math.cos(a), y + d * math.sin(a), 5))
    return cv


STAINS = [("stain_red", hexc("#ff4a2a", 0.9), 21), ("stain_yellow", hexc("#ffc21a", 0.95), 22),
          ("stain_pink", hexc("#ff9ad5", 0.95), 23)]


# ---------------------------------------------------------------------------
# Rotations as quaternions (x, y, z, w), the engine's conventions: Hamilton
# product, v' = q v q*, Euler degrees applied Z, then X, then Y.

def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def qaxis(deg, axis):
    h = math.radians(deg) * 0.5
    n = math.sqrt(sum(c * c for c in axis))
    s = math.sin(h) / n
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def qeuler(x, y, z):
    return qmul(qaxis(y, (0, 1, 0)), qmul(qaxis(x, (1, 0, 0)), qaxis(z, (0, 0, 1))))


def qinv(q):
    return (-q[0], -q[1], -q[2], q[3])


def qnorm(q):
    n = math.sqrt(sum(c * c for c in q))
    return tuple(c / n for c in q)


def vrot(q, v):
    u = q[:3]
    w = q[3]
    t = [2 * c for c in vcross(u, v)]
    c2 = vcross(u, t)
    return (v[0] + t[0] * w + c2[0], v[1] + t[1] * w + c2[1], v[2] + t[2] * w + c2[2])


def vcross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def vdot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def vadd(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def vsub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def vscale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def vnorm(a):
    n = math.sqrt(vdot(a, a))
    return vscale(a, 1.0 / n)


def qfromto(a, b):
    a, b = vnorm(a), vnorm(b)
    d = vdot(a, b)
    if d > 0.999999:
        return (0.0, 0.0, 0.0, 1.0)
    if d < -0.999999:
        axis = vcross((1, 0, 0), a)
        if vdot(axis, axis) < 1e-6:
            axis = vcross((0, 1, 0), a)
        return qaxis(180, axis)
    c = vcross(a, b)
    return qnorm((c[0], c[1], c[2], 1 + d))


def qsame_side(q, ref):
    return q if sum(q[i] * ref[i] for i in range(4)) >= 0 else tuple(-c for c in q)


# ---------------------------------------------------------------------------
# The character "RedGirl": a cute stylised girl in a polka-dot swimsuit,
# about 1.4 m to the top of her hair buns, facing her local +z. Lengths in
# metres; the bottom bones sit under a parent scaled 0.04, so their local
# positions read in those units.

DOWN = (0.0, -1.0, 0.0)
STAND_HIPS_Y = 0.70
SIT_HIPS_Y = 0.25
THIGH, SHIN = 0.30, 0.29
HIP_JOINT = 0.085        # sideways from the hips bone, each side
HIP_DROP = 0.04          # below the hips bone
ANKLE = (0.34, 0.13, 0.0)  # girl space, right side; feet planted wide over the belt rails
PELVIS_SCALE = 0.04
BUTT_LOCAL = (2.2, 5.0, 2.3)
PELVIS_POS = (0.0, -0.22, -0.20)
# The seat in the hips bone's frame: both halves of the bottom (pelvis offset
# plus the scaled bottom bones, radii 0.108 x 0.1 x 0.1) and the hips part of
# the suit, from her back (-z) to just in front of the hips bone.
SEAT_CENTER = [0, -0.06, -0.05]
SEAT_SIZE = [0.40, 0.2, 0.32]

# name: (parent, local position, local Euler rotation)
BONES = [
    ("Girl_Root", None, (0, 0, 0), (0, 0, 0)),
    ("Girl_Hips", "Girl_Root", (0, STAND_HIPS_Y, 0), (0, 0, 0)),
    ("Girl_Pelvis", "Girl_Hips", PELVIS_POS, (0, 0, 0)),
    ("Girl_L_but_1", "Girl_Pelvis", (-BUTT_LOCAL[0], BUTT_LOCAL[1], BUTT_LOCAL[2]), (0, 0, 0)),
    ("Girl_R_but_1", "Girl_Pelvis", BUTT_LOCAL, (0, 0, 0)),
    ("Girl_Spine", "Girl_Hips", (0, 0.07, 0), (0, 0, 0)),
    ("Girl_Chest", "Girl_Spine", (0, 0.13, 0), (0, 0, 0)),
    ("Girl_Neck", "Girl_Chest", (0, 0.11, 0), (0, 0, 0)),
    ("Girl_Head", "Girl_Neck", (0, 0.05, 0), (0, 0, 0)),
    ("Girl_L_Arm", "Girl_Chest", (-0.14, 0.055, 0), (0, 0, -24)),
    ("Girl_L_ForeArm", "Girl_L_Arm", (0, -0.16, 0), (-12, 0, 6)),
    ("Girl_L_Hand", "Girl_L_ForeArm", (0, -0.14, 0), (0, 0, 0)),
    ("Girl_R_Arm", "Girl_Chest", (0.14, 0.055, 0), (0, 0, 24)),
    ("Girl_R_ForeArm", "Girl_R_Arm", (0, -0.16, 0), (-12, 0, -6)),
    ("Girl_R_Hand", "Girl_R_ForeArm", (0, -0.14, 0), (0, 0, 0)),
    ("Girl_L_UpLeg", "Girl_Hips", (-HIP_JOINT, -HIP_DROP, 0), (0, 0, 0)),
    ("Girl_L_Leg", "Girl_L_UpLeg", (0, -THIGH, 0), (0, 0, 0)),
    ("Girl_L_Foot", "Girl_L_Leg", (0, -SHIN, 0), (0, 0, 0)),
    ("Girl_R_UpLeg", "Girl_Hips", (HIP_JOINT, -HIP_DROP, 0), (0, 0, 0)),
    ("Girl_R_Leg", "Girl_R_UpLeg", (0, -THIGH, 0), (0, 0, 0)),
    ("Girl_R_Foot", "Girl_R_Leg", (0, -SHIN, 0), (0, 0, 0)),
]
PARENT = {b[0]: b[1] for b in BONES}
SCALE = {"Girl_Pelvis": PELVIS_SCALE}


def bone_path(name):
    parts = []
    while name is not None:
        parts.append(name)
        name = PARENT[name]
    return "/".join(reversed(parts))


def base_pose():
    """Local (position, rotation) of every bone in the standing pose."""
    pose = {n: (p, qeuler(*e)) for n, _, p, e in BONES}
    pose.update(legs_ik(pose))
    return pose


def world_pose(pose):
    """Girl-space (position, rotation, uniform scale) of every bone."""
    out = {}
    for n, parent, _, _ in BONES:
        p, q = pose[n]
        s = SCALE.get(n, 1.0)
        if parent is None:
            out[n] = (p, q, s)
        else:
            pp, pq, ps = out[parent]
            out[n] = (vadd(pp, vscale(vrot(pq, p), ps)), qmul(pq, q), ps * s)
    return out


def legs_ik(pose):
    """Thigh, shin and foot rotations that keep the feet planted at ANKLE
    (flat, pointing forward) for the hips where `pose` puts them."""
    hips_p, hips_q = pose["Girl_Hips"]
    root_p, root_q = pose["Girl_Root"]
    out = {}
    for side, sx in (("L", -1), ("R", 1)):
        hip = vadd(hips_p, vrot(hips_q, (sx * HIP_JOINT, -HIP_DROP, 0)))
        ankle = (sx * ANKLE[0], ANKLE[1], ANKLE[2])
        d = vsub(ankle, hip)
        dist = math.sqrt(vdot(d, d))
        u = vnorm(d)
        dist = min(dist, THIGH + SHIN - 1e-4)
        cos_a = (THIGH * THIGH + dist * dist - SHIN * SHIN) / (2 * THIGH * dist)
        alpha = math.acos(max(-1.0, min(1.0, cos_a)))
        # Knees bend forward and out, like a squat with the feet wide.
        pole = vnorm((sx * 0.55, 0.15, 0.82))
        perp = vsub(pole, vscale(u, vdot(pole, u)))
        perp = vnorm(perp)
        knee = vadd(hip, vscale(vadd(vscale(u, math.cos(alpha)), vscale(perp, math.sin(alpha))), THIGH))
        thigh_w = qfromto(DOWN, vsub(knee, hip))
        shin_w = qmul(qfromto(vrot(thigh_w, DOWN), vsub(ankle, knee)), thigh_w)
        foot_w = (0.0, 0.0, 0.0, 1.0)
        out["Girl_%s_UpLeg" % side] = ((sx * HIP_JOINT, -HIP_DROP, 0), qmul(qinv(hips_q), thigh_w))
        out["Girl_%s_Leg" % side] = ((0, -THIGH, 0), qmul(qinv(thigh_w), shin_w))
        out["Girl_%s_Foot" % side] = ((0, -SHIN, 0), qmul(qinv(shin_w), foot_w))
    return out


# Body parts of the skinned mesh: bone, centre and radii in the bone's frame
# (metres, scale ignored), texture region.
BODY_PARTS = [
    ("Girl_Hips", (0, -0.035, -0.01), (0.14, 0.105, 0.12), "suit"),
    ("Girl_Spine", (0, 0.085, 0.0), (0.125, 0.165, 0.105), "suit"),
    ("Girl_Chest", (0, 0.045, 0.0), (0.145, 0.07, 0.1), "suit"),
    ("Girl_Neck", (0, 0.03, 0), (0.042, 0.055, 0.042), "skin"),
    ("Girl_L_but_1", (0, 0, 0), (0.108, 0.1, 0.1), "suit"),
    ("Girl_R_but_1", (0, 0, 0), (0.108, 0.1, 0.1), "suit"),
    ("Girl_L_UpLeg", (0, -0.15, 0), (0.07, 0.175, 0.07), "skin"),
    ("Girl_R_UpLeg", (0, -0.15, 0), (0.07, 0.175, 0.07), "skin"),
    ("Girl_L_Leg", (0, -0.14, 0), (0.053, 0.162, 0.053), "sock"),
    ("Girl_R_Leg", (0, -0.14, 0), (0.053, 0.162, 0.053), "sock"),
    ("Girl_L_Arm", (0, -0.075, 0), (0.04, 0.095, 0.04), "skin"),
    ("Girl_R_Arm", (0, -0.075, 0), (0.04, 0.095, 0.04), "skin"),
    ("Girl_L_ForeArm", (0, -0.065, 0), (0.035, 0.085, 0.035), "skin"),
    ("Girl_R_ForeArm", (0, -0.065, 0), (0.035, 0.085, 0.035), "skin"),
    ("Girl_L_Hand", (0, -0.03, 0), (0.045, 0.048, 0.04), "skin"),
    ("Girl_R_Hand", (0, -0.03, 0), (0.045, 0.048, 0.04), "skin"),
]
BODY_BONES = []
for _part in BODY_PARTS:
    if _part[0] not in BODY_BONES:
        BODY_BONES.append(_part[0])


def add_ellipsoid(mesh, centre, radii, q, bone, region, segs=20, rings=12):
    """An ellipsoid into mesh (dict of lists), oriented by q, UVs in region."""
    u0, u1, v0, v1 = REGIONS[region]
    inset = 2.0 / BODY_TEX
    base = len(mesh["positions"])
    for i in range(rings + 1):
        lat = -math.pi / 2 + math.pi * i / rings
        for j in range(segs + 1):
            lon = 2 * math.pi * j / segs
            local = (math.cos(lat) * math.sin(lon), math.sin(lat), math.cos(lat) * math.cos(lon))
            p = (local[0] * radii[0], local[1] * radii[1], local[2] * radii[2])
            nrm = vnorm((local[0] / radii[0], local[1] / radii[1], local[2] / radii[2]))
            mesh["positions"].append(r4(list(vadd(centre, vrot(q, p)))))
            mesh["normals"].append(r4(list(vrot(q, nrm))))
            uu = u0 + inset + (u1 - u0 - 2 * inset) * (j / segs)
            vv = v0 + inset + (v1 - v0 - 2 * inset) * (i / rings)
            mesh["uvs"].append(r4([uu, vv]))
            mesh["boneIndices"].append(bone)
    pos = mesh["positions"]
    for i in range(rings):
        for j in range(segs):
            a = base + i * (segs + 1) + j
            b = a + 1
            c = a + segs + 1
            d = c + 1
            for tri in ((a, c, d), (a, d, b)):
                if tri[0] == tri[1] or tri[1] == tri[2]:
                    continue
                pa, pb, pc = pos[tri[0]], pos[tri[1]], pos[tri[2]]
                n = vcross(vsub(pb, pa), vsub(pc, pa))
                if vdot(n, n) < 1e-16:
                    continue
                out = vsub(vscale(vadd(vadd(pa, pb), pc), 1 / 3.0), centre)
                if vdot(n, out) < 0:
                    tri = (tri[0], tri[2], tri[1])
                mesh["indices"].extend(tri)


def body_mesh():
    world = world_pose(base_pose())
    mesh = {"positions": [], "normals": [], "uvs": [], "indices": [], "boneIndices": []}
    for bone, c, radii, region in BODY_PARTS:
        bp, bq, _ = world[bone]
        add_ellipsoid(mesh, vadd(bp, vrot(bq, c)), radii, bq, BODY_BONES.index(bone), region)
    out = {"class": "Mesh", "name": "Ravioli_girl_body"}
    out.update(mesh)
    return out


def wedge_mesh(radius=0.19, height=0.13, inner=0.0, steps=6):
    """One eighth of a cylinder around +z, its axis at the origin: a segment of
    the cylinder stack (its outer face carries the stripe colour)."""
    half = math.pi / 8
    pos, nrm, uvs, idx = [], [], [], []

    def quad(a, b, c, d, n):
        k = len(pos)
        for p, uv in zip((a, b, c, d), ((0, 0), (1, 0), (1, 1), (0, 1))):
            pos.append(r4(list(p)))
            nrm.append(r4(list(n)))
            uvs.append(list(uv))
        for tri in ((k, k + 1, k + 2), (k, k + 2, k + 3)):
            pa, pb, pc = (pos[t] for t in tri)
            cr = vcross(vsub(pb, pa), vsub(pc, pa))
            if vdot(cr, n) < 0:
                tri = (tri[0], tri[2], tri[1])
            idx.extend(tri)

    def at(angle, r, y):
        return (r * math.sin(angle), y, r * math.cos(angle))
    h = height / 2
    for s in range(steps):
        a0 = -half + 2 * half * s / steps
        a1 = -half + 2 * half * (s + 1) / steps
        am = (a0 + a1) / 2
        out_n = (math.sin(am), 0, math.cos(am))
        quad(at(a0, radius, -h), at(a1, radius, -h), at(a1, radius, h), at(a0, radius, h), out_n)
        quad(at(a0, inner, h), at(a1, inner, h), at(a1, radius, h), at(a0, radius, h), (0, 1, 0))
        quad(at(a0, inner, -h), at(a1, inner, -h), at(a1, radius, -h), at(a0, radius, -h), (0, -1, 0))
    for a, sgn in ((-half, -1), (half, 1)):
        n = (sgn * math.cos(a), 0, -sgn * math.sin(a))
        quad(at(a, inner, -h), at(a, radius, -h), at(a, radius, h), at(a, inner, h), n)
    return {"class": "Mesh", "name": "cylinder_segment", "positions": pos, "normals": nrm, "uvs": uvs,
            "indices": idx}


# ---------------------------------------------------------------------------
# Clips

def smooth(t):
    t = clamp01(t)
    return t * t * (3 - 2 * t)


def lerp(a, b, t):
    return a + (b - a) * t


ANIMATED = ["Girl_Hips", "Girl_Spine", "Girl_Head", "Girl_L_Arm", "Girl_R_Arm", "Girl_L_ForeArm",
            "Girl_R_ForeArm", "Girl_L_UpLeg", "Girl_R_UpLeg", "Girl_L_Leg", "Girl_R_Leg", "Girl_L_Foot",
            "Girl_R_Foot"]


def sit_pose(s):
    """The sit-down at s from 0 (standing) to 1 (seated on the plate)."""
    pose = base_pose()
    pose["Girl_Hips"] = ((0, lerp(STAND_HIPS_Y, SIT_HIPS_Y, s), lerp(0, -0.02, s)), qeuler(-8 * s, 0, 0))
    pose["Girl_Spine"] = ((0, 0.07, 0), qeuler(22 * s, 0, 0))
    pose["Girl_Head"] = ((0, 0.05, 0), qeuler(-14 * s, 0, 0))
    for side, sx in (("L", -1), ("R", 1)):
        pose["Girl_%s_Arm" % side] = ((sx * 0.14, 0.055, 0), qeuler(-62 * s, 0, sx * lerp(24, 34, s)))
        pose["Girl_%s_ForeArm" % side] = ((0, -0.16, 0), qeuler(lerp(-12, -38, s), 0, sx * -6))
    pose.update(legs_ik(pose))
    return pose


def twerk_pose(t, length):
    w = smooth(t / 0.3) * smooth((length - t) / 0.35)
    beat = math.sin(2 * math.pi * t / 0.6)
    fast = math.sin(2 * math.pi * t / 0.3)
    pose = base_pose()
    pose["Girl_Hips"] = ((0, STAND_HIPS_Y - w * (0.07 + 0.03 * fast), 0), qeuler(-10 * w * fast, 8 * w * beat, 13 * w * beat))
    pose["Girl_Spine"] = ((0, 0.07, 0), qeuler(12 * w, -6 * w * beat, -11 * w * beat))
    pose["Girl_Head"] = ((0, 0.05, 0), qeuler(-6 * w, 0, -10 * w * beat))
    for side, sx in (("L", -1), ("R", 1)):
        up = sx * lerp(24, 150 + 14 * sx * beat, w)
        pose["Girl_%s_Arm" % side] = ((sx * 0.14, 0.055, 0), qeuler(-10 * w, 0, up))
        pose["Girl_%s_ForeArm" % side] = ((0, -0.16, 0), qeuler(-12, 0, sx * lerp(-6, 25 + 15 * fast, w)))
    pose.update(legs_ik(pose))
    return pose


def clip(name, length, times, pose_at):
    poses = [pose_at(t) for t in times]
    curves = [{"path": bone_path("Girl_Hips"), "property": "localPosition",
               "keys": [r4([t] + list(p["Girl_Hips"][0])) for t, p in zip(times, poses)]}]
    for bone in ANIMATED:
        keys = []
        prev = None
        for t, p in zip(times, poses):
            q = p[bone][1]
            if prev is not None:
                q = qsame_side(q, prev)
            prev = q
            keys.append(r4([t] + list(q)))
        curves.append({"path": bone_path(bone), "property": "localRotation", "keys": keys})
    return {"class": "AnimationClip", "name": name, "length": length, "curves": curves}


def burst_clip(bits, length=0.7):
    """Every bit flies out along its direction, falls a little and shrinks away."""
    curves = []
    for name, direction, speed, size in bits:
        pos, scl = [], []
        for k in range(8):
            t = length * k / 7
            s = t / length
            p = vadd(vscale(direction, speed * (1 - (1 - s) ** 2) * 0.45), (0, -0.9 * t * t, 0))
            pos.append(r4([t] + list(p)))
            z = size * (1 - smooth((s - 0.45) / 0.55))
            scl.append(r4([t, z, z, z]))
        curves.append({"path": name, "property": "localPosition", "keys": pos})
        curves.append({"path": name, "property": "localScale", "keys": scl})
    return {"class": "AnimationClip", "name": "Burst", "length": length, "curves": curves}


def make_effect(path, clip_path, colours, seed, count=16, speed=1.5, size=0.075, shape="sphere", timer=1.0):
    rnd = random.Random(seed)
    bits, children = [], []
    for i in range(count):
        a = 2 * math.pi * (i + rnd.uniform(-0.3, 0.3)) / count
        up = rnd.uniform(0.6, 1.6)
        d = vnorm((math.cos(a), up, math.sin(a)))
        name = "Bit%02d" % i
        sz = size * rnd.uniform(0.7, 1.3)
        bits.append((name, d, speed * rnd.uniform(0.7, 1.2), sz))
        children.append({"name": name, "scale": r4([sz, sz, sz]),
                         "rotation": r4([rnd.uniform(0, 90), rnd.uniform(0, 90), 0]),
                         "components": [{"class": "MeshFilter", "mesh": shape},
                                        {"class": "MeshRenderer", "sharedMaterial": colours[i % len(colours)],
                                         "castShadows": False}]})
    write_json(clip_path, burst_clip(bits))
    write_json(path, {"object": {"name": os.path.splitext(os.path.basename(path))[0], "components": [
        {"class": "Animation", "clips": [clip_path], "playAutomatically": True},
        {"class": "AutoDestroy", "Timer": timer}], "children": children}})


# ---------------------------------------------------------------------------
# The character template

GIRL_MATERIALS = {
    "girl_body": {"mainTexture": "textures/girl/body.png", "rim": 0.25},
    "girl_skin": {"color": list(SKIN), "rim": 0.25},
    "girl_hair": {"color": [0.93, 0.22, 0.2, 1], "rim": 0.3},
    "girl_eye": {"color": [0.17, 0.1, 0.22, 1], "shading": "Unlit"},
    "girl_eye_shine": {"color": [1, 1, 1, 1], "shading": "Unlit"},
    "girl_blush": {"color": [1, 0.55, 0.66, 1], "shading": "Unlit"},
    "girl_mouth": {"color": [0.75, 0.16, 0.3, 1], "shading": "Unlit"},
    "girl_shoe": {"color": [1, 0.27, 0.45, 1], "rim": 0.3},
    "girl_bow": {"color": [1, 0.85, 0.25, 1], "rim": 0.3},
    "pin_metal": {"color": [0.82, 0.85, 0.9, 1], "rim": 0.4},
    "pin_red": {"color": [1, 0.2, 0.25, 1]},
    "pin_blue": {"color": [0.25, 0.55, 1, 1]},
    "pin_yellow": {"color": [1, 0.85, 0.2, 1]},
}


def mat(name):
    return "materials/%s.json" % name


def prim(name, shape, material, pos, scale, rot=(0, 0, 0), shadows=True):
    o = {"name": name, "position": r4(list(pos)), "scale": r4(list(scale)),
         "components": [{"class": "MeshFilter", "mesh": shape},
                        {"class": "MeshRenderer", "sharedMaterial": mat(material)}]}
    if any(rot):
        o["rotation"] = r4(list(rot))
    if not shadows:
        o["components"][1]["castShadows"] = False
    return o


def head_parts():
    parts = [
        prim("Face", "sphere", "girl_skin", (0, 0.15, 0.0), (0.40, 0.37, 0.38)),
        prim("Hair", "sphere", "girl_hair", (0, 0.175, -0.04), (0.43, 0.41, 0.40)),
        prim("Bangs", "sphere", "girl_hair", (0, 0.265, 0.085), (0.37, 0.15, 0.22), (-12, 0, 0)),
        prim("Bun_L", "sphere", "girl_hair", (-0.17, 0.3, -0.04), (0.17, 0.17, 0.17)),
        prim("Bun_R", "sphere", "girl_hair", (0.17, 0.3, -0.04), (0.17, 0.17, 0.17)),
        prim("Bow_L", "sphere", "girl_bow", (-0.14, 0.36, 0.02), (0.09, 0.05, 0.04), (0, 0, 30)),
        prim("Bow_R", "sphere", "girl_bow", (0.14, 0.36, 0.02), (0.09, 0.05, 0.04), (0, 0, -30)),
        prim("Mouth", "sphere", "girl_mouth", (0, 0.066, 0.176), (0.06, 0.016, 0.02), shadows=False),
    ]
    for side, sx in (("L", -1), ("R", 1)):
        parts += [
            prim("Eye_" + side, "sphere", "girl_eye", (sx * 0.075, 0.14, 0.172), (0.062, 0.085, 0.03), shadows=False),
            prim("EyeShine_" + side, "sphere", "girl_eye_shine", (sx * 0.075 + 0.014, 0.158, 0.186), (0.022, 0.022, 0.012),
                 shadows=False),
            prim("Blush_" + side, "sphere", "girl_blush", (sx * 0.125, 0.085, 0.15), (0.07, 0.034, 0.02), (0, sx * 30, 0),
                 shadows=False),
        ]
    return parts


def needles(name, pos, directions):
    """A bunch of sewing pins sticking out of her, hidden (scale 0) until shown."""
    pins = []
    heads = ["pin_red", "pin_yellow", "pin_blue"]
    for i, d in enumerate(directions):
        q = qfromto((0, 1, 0), d)
        pins.append({"name": "Pin%d" % i, "rotation": r4(list(q)), "children": [
            prim("Shaft", "cylinder", "pin_metal", (0, 0.08, 0), (0.014, 0.08, 0.014)),
            prim("Head", "sphere", heads[i % 3], (0, 0.165, 0), (0.055, 0.055, 0.055))]})
    return {"name": name, "position": r4(list(pos)), "scale": [0, 0, 0], "children": pins}


def girl_template():
    pose = base_pose()
    visuals = {
        "Girl_Head": head_parts(),
        "Girl_L_Foot": [prim("Shoe", "sphere", "girl_shoe", (0, -0.035, 0.03), (0.1, 0.075, 0.16))],
        "Girl_R_Foot": [prim("Shoe", "sphere", "girl_shoe", (0, -0.035, 0.03), (0.1, 0.075, 0.16))],
    }
    extra = {
        "Girl_Hips": [
            needles("Igolki_L_1", (-0.15, -0.05, -0.12), [(-1, 0.4, -0.6), (-1, 0.9, -0.3), (-1, 0.1, 0.1)]),
            needles("Igolki_R_1", (0.15, -0.05, -0.12), [(1, 0.4, -0.6), (1, 0.9, -0.3), (1, 0.1, 0.1)]),
            needles("Igolki_L_2", (-0.12, 0.06, 0.06), [(-0.8, 0.6, 0.5), (-1, 0.2, 0.3), (-0.6, 1, 0.1)]),
            needles("Igolki_R_2", (0.12, 0.06, 0.06), [(0.8, 0.6, 0.5), (1, 0.2, 0.3), (0.6, 1, 0.1)]),
        ],
    }
    comps = {
        # The hips trigger is her seat: the bottom and the suit over the hips
        # bone, no further. Anything wider reaches onto the next plate.
        "Girl_Hips": [{"class": "BoxCollider", "isTrigger": True, "center": SEAT_CENTER, "size": SEAT_SIZE},
                      {"class": "TriggerListenerComponent"}],
    }

    def node(name):
        p, q = pose[name]
        o = {"name": name, "id": name, "position": r4(list(p))}
        if abs(q[3]) < 0.999999:
            o["rotation"] = r4(list(q))
        if name in SCALE:
            o["scale"] = [SCALE[name]] * 3
        if name in comps:
            o["components"] = comps[name]
        kids = list(visuals.get(name, []))
        kids += [node(b[0]) for b in BONES if b[1] == name]
        kids += extra.get(name, [])
        if kids:
            o["children"] = kids
        return o
    root = node("Girl_Root")
    body = {"name": "Ravioli_girl_body", "components": [
        {"class": "SkinnedMeshRenderer", "mesh": "meshes/girl_body.json", "sharedMaterial": mat("girl_body"),
         "bones": [{"object": b} for b in BODY_BONES]}]}
    root["children"].insert(0, body)
    return {"object": {"name": "RedGirl", "components": [
        {"class": "Animation", "clips": ["clips/girl_scene.json", "clips/girl_twerk.json"], "playAutomatically": False},
        {"class": "ButPosFixer"}], "children": [root]}}


# ---------------------------------------------------------------------------

def pictures():
    for i, (name, fn) in enumerate(ICONS):
        fn().save("textures/icons/%d_%s.png" % (i, name))
    app_icon(APP_ICON_SIZE).save("textures/app_icon.png")
    ui_checkmark().save("textures/ui/checkmark.png")
    ui_hearts(True).save("textures/ui/hearts_full.png")
    ui_hearts(False).save("textures/ui/hearts_empty.png")
    ui_progress_frame().save("textures/ui/progress_frame.png")
    ui_progress_fill().save("textures/ui/progress_fill.png")
    ui_button("#7cf06a", "#25b84a", "#17803a").save("textures/ui/button_green.png")
    ui_button("#ffb347", "#ff7a1a", "#c2520a").save("textures/ui/button_orange.png")
    ui_panel(190, 520, 40).save("textures/ui/panel_list.png")
    ui_star().save("textures/ui/star.png")
    ui_hand().save("textures/ui/hand.png")
    ui_sound(True).save("textures/ui/sound_on.png")
    ui_sound(False).save("textures/ui/sound_off.png")
    ui_blood().save("textures/ui/blood.png")
    tex_backdrop().save("textures/world/backdrop.png")
    tex_floor().save("textures/world/floor.png")
    tex_belt().save("textures/world/belt.png")
    tex_rind().save("textures/world/watermelon_rind.png")
    tex_soda().save("textures/world/soda_label.png")
    tex_gift().save("textures/world/gift_wrap.png")
    body_canvas().save("textures/girl/body.png")
    for name, colour, seed in STAINS:
        stained(colour, seed).save("textures/girl/%s.png" % name)


def models():
    write_json("meshes/girl_body.json", r4(body_mesh()))
    write_json("meshes/cylinder_segment.json", wedge_mesh())
    for name, fields in GIRL_MATERIALS.items():
        m = {"class": "Material", "name": name}
        m.update(fields)
        # The colour and rim ride with each instance: like materials share draw calls.
        m["shareBatch"] = True
        write_json(mat(name), m)
    sit_times = [round(0.1 * k, 4) for k in range(7)]
    write_json("clips/girl_scene.json", clip("Scene", 0.6, sit_times, lambda t: sit_pose(smooth(t / 0.6))))
    twerk_len = 4.8
    twerk_times = [round(0.075 * k, 4) for k in range(65)]
    write_json("clips/girl_twerk.json", clip("Twerk", twerk_len, twerk_times, lambda t: twerk_pose(t, twerk_len)))
    write_json("templates/red_girl.json", girl_template())

    fx = "materials/fx_%s.json"
    make_effect("templates/effects/crush_burst.json", "clips/fx_crush_burst.json",
                [fx % c for c in ("pink", "yellow", "cyan", "white", "green")], seed=3)
    make_effect("templates/effects/juice_burst.json", "clips/fx_juice_burst.json",
                [fx % c for c in ("red", "pink", "green", "white")], seed=4, count=18)
    make_effect("templates/effects/bomb_burst.json", "clips/fx_bomb_burst.json",
                [fx % c for c in ("black", "red", "orange", "yellow")], seed=5, count=20, speed=1.7, size=0.09,
                shape="box")
    make_effect("templates/effects/fail_poof.json", "clips/fx_fail_poof.json",
                [fx % c for c in ("white", "red", "black")], seed=6, count=18, speed=1.4, size=0.12)


def main(argv):
    global ROOT
    parser = argparse.ArgumentParser(description="Writes the generated pictures and models.")
    parser.add_argument("--out", metavar="DIR", help="write under DIR instead of assets/")
    parser.add_argument("parts", nargs="*", choices=["pictures", "models"],
                        help="only these parts (default: both)")
    args = parser.parse_args(argv)
    if args.out:
        ROOT = args.out
    if not args.parts or "pictures" in args.parts:
        pictures()
    if not args.parts or "models" in args.parts:
        models()


if __name__ == "__main__":
    main(sys.argv[1:])

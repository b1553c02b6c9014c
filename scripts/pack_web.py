#!/usr/bin/python3
"""Makes the files the web page packs into crush.data, as small as they can be
while the game reads and shows the same thing:

    /usr/bin/python3 scripts/pack_web.py ASSETS_DIR OUT_DIR FONT...

- OUT_DIR/assets/: ASSETS_DIR with every JSON file rewritten without
  whitespace, every PNG larger than a phone ever draws it cut down to that
  size (DRAWN_AT, averaging premultiplied pixels), and every PNG quantised to a palette by pngquant where the
  result differs from the original by no more than a few levels in any
  premultiplied channel (otherwise recompressed losslessly by optipng), then
  deflated again by zopflipng where that is smaller and decodes to the same
  pixels;
- OUT_DIR/fonts/NAME: each FONT cut by fontTools' subsetter to the glyphs the
  game can show: every printable ASCII character plus any other character in
  the "text" fields of the asset files, with the outlines, metrics and kerning
  kept as they are and the hinting (which the rasteriser ignores) left out.

Debian's python3 (python3-fonttools, python3-numpy; pngquant, optipng and
zopflipng from their packages, pngquant, optipng and zopfli). Only files
whose source changed are made again, so a second
run takes a moment. Exits with 1 and a line naming the file on bad input.
"""

import concurrent.futures
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np

# The widest difference, in 8-bit levels of a premultiplied channel, that a
# quantised picture may show anywhere; and the mean over all its channels.
MAX_LEVELS = 24
MEAN_LEVELS = 1.5


# Pictures drawn smaller than they are made, by folder: the longest side in
# pixels they ever need at a phone's size. The checklist icons are drawn at
# 124 units of the HUD's 1920-unit height, so 192 pixels serve a screen up to
# 2970 pixels tall at its full pixel ratio, taller than phones come; they are
# made at 256 for the desktop's window and the other variant's art.
DRAWN_AT = {"textures/icons": 192}

# Part of each picture's record: a change in how pictures are packed makes
# them all again.
PNG_METHOD = "quantised or optipng, then zopflipng"


class PackError(Exception):
    pass


# ---------------------------------------------------------------------------
# PNG decoding, enough for the comparison: 8-bit greyscale, RGB and RGBA,
# palette images of 1 to 8 bits, not interlaced.

def _unfilter(raw, stride, height, bpp):
    out = np.zeros((height, stride), dtype=np.uint8)
    prev = np.zeros(stride, dtype=np.int32)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = np.frombuffer(raw, dtype=np.uint8, count=stride, offset=pos + 1).astype(np.int32)
        pos += stride + 1
        if kind == 0:
            cur = line
        elif kind == 2:
            cur = (line + prev) & 0xFF
        else:
            cur = np.zeros(stride, dtype=np.int32)
            for x in range(stride):
                a = cur[x - bpp] if x >= bpp else 0
                b = prev[x]
                if kind == 1:
                    p = a
                elif kind == 3:
                    p = (a + b) >> 1
                elif kind == 4:
                    c = prev[x - bpp] if x >= bpp else 0
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                else:
                    raise PackError("unknown PNG filter %d" % kind)
                cur[x] = (line[x] + p) & 0xFF
        out[y] = cur
        prev = cur
    return out


def decode_png(path):
    """RGBA as a (height, width, 4) uint8 array."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PackError("%s: not a PNG file" % path)
    pos, idat, palette, trns = 8, b"", None, None
    while pos + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if tag == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif tag == b"PLTE":
            palette = np.frombuffer(body, dtype=np.uint8).reshape(-1, 3)
        elif tag == b"tRNS":
            trns = np.frombuffer(body, dtype=np.uint8)
        elif tag == b"IDAT":
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(ctype)
    if not (depth == 8 or (ctype == 3 and depth in (1, 2, 4))) or interlace or channels is None:
        raise PackError("%s: PNG layout (depth %d, colour type %d) not compared" % (path, depth, ctype))
    if depth == 8:
        px = _unfilter(zlib.decompress(idat), width * channels, height, channels).reshape(height, width, channels)
    else:
        rows = _unfilter(zlib.decompress(idat), (width * depth + 7) // 8, height, 1)
        per = 8 // depth
        shifts = np.array([8 - depth * (i + 1) for i in range(per)], dtype=np.uint8)
        unpacked = (rows[:, :, None] >> shifts) & ((1 << depth) - 1)
        px = unpacked.reshape(height, -1)[:, :width, None]
    if ctype == 3:
        alpha = np.full(len(palette), 255, dtype=np.uint8)
        if trns is not None:
            alpha[:len(trns)] = trns
        index = px[:, :, 0]
        return np.dstack([palette[index], alpha[index]])
    if ctype == 0:
        return np.dstack([px, px, px, np.full_like(px, 255)])
    if ctype == 4:
        g = px[:, :, :1]
        return np.dstack([g, g, g, px[:, :, 1:]])
    if ctype == 2:
        return np.dstack([px, np.full(px.shape[:2] + (1,), 255, dtype=np.uint8)])
    return px


def premultiplied(rgba):
    f = rgba.astype(np.float64)
    f[:, :, :3] *= f[:, :, 3:] / 255.0
    return f


def looks_the_same(a, b):
    if a.shape != b.shape:
        return False
    d = np.abs(premultiplied(a) - premultiplied(b))
    return d.max() <= MAX_LEVELS and d.mean() <= MEAN_LEVELS


def encode_png(rgba, path):
    """Writes a (height, width, 4) uint8 array as an RGBA PNG."""
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[y].tobytes() for y in range(h))

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def shrink(rgba, width, height):
    """Area-averaged resize to width x height (each no larger than the
    source's), on premultiplied colour so transparent edges keep no fringe."""
    sh, sw, _ = rgba.shape
    f = premultiplied(rgba)

    def weights(n_out, n_in):
        # Share of source pixel j in destination pixel i.
        m = np.zeros((n_out, n_in))
        scale = n_in / n_out
        for i in range(n_out):
            lo, hi = i * scale, (i + 1) * scale
            for j in range(int(lo), min(n_in, int(np.ceil(hi)))):
                m[i, j] = min(hi, j + 1) - max(lo, j)
        return m / scale

    rows, cols = weights(height, sh), weights(width, sw)
    # Rows first, then columns: summed in one pass over all three, the
    # products took two minutes for the checklist icons.
    out = np.einsum("ij,jkc,lk->ilc", rows, f, cols, optimize=True)
    alpha = out[:, :, 3:]
    colour = np.where(alpha > 0, out[:, :, :3] * 255.0 / np.maximum(alpha, 1e-9), 0)
    return np.clip(np.rint(np.dstack([colour, alpha])), 0, 255).astype(np.uint8)


def drawn_at(rel):
    folder = os.path.dirname(rel).replace(os.sep, "/")
    return DRAWN_AT.get(folder)


def pack_png(src, dst, longest=None):
    with tempfile.TemporaryDirectory() as tmp:
        if longest:
            px = decode_png(src)
            h, w = px.shape[:2]
            if max(w, h) > longest:
                k = longest / max(w, h)
                small = os.path.join(tmp, "small.png")
                encode_png(shrink(px, max(1, round(w * k)), max(1, round(h * k))), small)
                src = small
        quant = os.path.join(tmp, "q.png")
        r = subprocess.run(["pngquant", "--quality=80-100", "--speed", "1", "--strip", "--output", quant, "--", src],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if r.returncode == 0 and looks_the_same(decode_png(src), decode_png(quant)) and \
                os.path.getsize(quant) < os.path.getsize(src):
            shutil.copyfile(quant, dst)
            return "palette"
        shutil.copyfile(src, dst)
    subprocess.run(["optipng", "-quiet", "-o2", "-strip", "all", dst], check=True)
    return "lossless"


def pack_picture(src, dst, longest=None):
    pack_png(src, dst, longest)
    deflate_harder(dst)


def jobs():
    try:
        return max(1, int(os.environ.get("CRUSH_JOBS", "")))
    except ValueError:
        return os.cpu_count() or 1


def deflate_harder(path):
    """Recompresses a packed PNG with zopflipng, kept only when smaller and
    decoding to the very same pixels: about 6 % off the pictures, which do
    not compress further on the wire."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "z.png")
        r = subprocess.run(["zopflipng", "-y", "--iterations=1", path, out],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if r.returncode != 0 or not os.path.exists(out) or os.path.getsize(out) >= os.path.getsize(path):
            return
        try:
            same = np.array_equal(decode_png(path), decode_png(out))
        except PackError:  # a layout the comparison does not read: keep what was checked
            same = False
        if same:
            shutil.copyfile(out, path)


# ---------------------------------------------------------------------------
# JSON and the glyph set

def pack_json(src, dst, texts):
    try:
        with open(src, encoding="utf-8") as f:
            doc = json.load(f)
    except (ValueError, UnicodeDecodeError) as e:
        raise PackError("%s: not JSON: %s" % (src, e))
    collect_texts(doc, texts)
    with open(dst, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, separators=(",", ":"))


def collect_texts(node, texts):
    if isinstance(node, dict):
        for k, v in node.items():
            if k == "text" and isinstance(v, str):
                texts.update(v)
            else:
                collect_texts(v, texts)
    elif isinstance(node, list):
        for v in node:
            collect_texts(v, texts)


def glyph_set(texts):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    chars.update(c for c in texts if c.isprintable())
    return sorted(ord(c) for c in chars)


def subset_font(src, dst, codepoints):
    import logging
    from fontTools import subset
    from fontTools.ttLib import TTFont

    logging.getLogger("fontTools").setLevel(logging.ERROR)

    options = subset.Options()
    # The rasteriser kerns from GPOS, or from the old kern table when there is no GPOS.
    options.layout_features = ["kern"]
    options.legacy_kern = True
    options.drop_tables += ["MATH", "FFTM", "GSUB"]
    options.hinting = False
    options.notdef_outline = True
    options.glyph_names = False
    options.name_IDs = [1, 2]
    options.name_languages = [0x409]
    try:
        font = TTFont(src)
    except Exception as e:  # fontTools raises several kinds for a bad file
        raise PackError("%s: not a TrueType font: %s" % (src, e))
    original = TTFont(src)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=codepoints)
    sub.subset(font)
    # The font's own timestamp stays, so the same sources pack to the same bytes.
    font.recalcTimestamp = False
    font.save(dst)
    check_outlines(original, TTFont(dst), codepoints, dst)


def check_outlines(original, cut, codepoints, name):
    """The cut font must draw and advance every kept character as the original does."""
    ocmap, ccmap = original.getBestCmap(), cut.getBestCmap()
    for cp in codepoints:
        if cp not in ocmap:
            continue
        if cp not in ccmap:
            raise PackError("%s: lost U+%04X" % (name, cp))
        og, cg = original["glyf"][ocmap[cp]], cut["glyf"][ccmap[cp]]
        same = og.getCoordinates(original["glyf"])[0] == cg.getCoordinates(cut["glyf"])[0]
        if not same or original["hmtx"][ocmap[cp]] != cut["hmtx"][ccmap[cp]]:
            raise PackError("%s: U+%04X is drawn differently from the original" % (name, cp))


# ---------------------------------------------------------------------------

def digest(path, extra=b""):
    h = hashlib.sha256(extra)
    with open(path, "rb") as f:
        h.update(f.read())
    return h.hexdigest()


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    assets, out, fonts = argv[0], argv[1], argv[2:]
    out_assets = os.path.join(out, "assets")
    # What each output was made from, so an unchanged source is not made again.
    record_path = os.path.join(out, "sources.json")
    try:
        with open(record_path) as f:
            record = json.load(f)
    except (OSError, ValueError):
        record = {}
    made = {}
    texts = set()
    wanted = set()
    # The pictures are made by other programs, several at a time.
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs())
    pictures = []
    for folder, _, files in os.walk(assets):
        for name in sorted(files):
            src = os.path.join(folder, name)
            rel = os.path.relpath(src, assets)
            dst = os.path.join(out_assets, rel)
            wanted.add(os.path.normpath(dst))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            longest = drawn_at(rel) if name.endswith(".png") else None
            key = digest(src, (str(longest or "") + PNG_METHOD).encode() if name.endswith(".png") else b"")
            if name.endswith(".json"):
                pack_json(src, dst, texts)  # always read: the glyph set needs the texts
            elif record.get(dst) == key and os.path.exists(dst):
                pass
            elif name.endswith(".png"):
                pictures.append(pool.submit(pack_picture, src, dst, longest))
            else:
                shutil.copyfile(src, dst)
            made[dst] = key
    for picture in pictures:
        picture.result()  # raises what the picture's making raised
    pool.shutdown()
    # Files whose source went away.
    for folder, _, files in os.walk(out_assets):
        for name in files:
            path = os.path.normpath(os.path.join(folder, name))
            if path not in wanted:
                os.remove(path)

    codepoints = glyph_set(texts)
    os.makedirs(os.path.join(out, "fonts"), exist_ok=True)
    for font in fonts:
        dst = os.path.join(out, "fonts", os.path.basename(font))
        key = digest(font, json.dumps(codepoints).encode())
        if record.get(dst) != key or not os.path.exists(dst):
            subset_font(font, dst, codepoints)
        made[dst] = key
    with open(record_path, "w") as f:
        json.dump(made, f, indent=0, sort_keys=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except PackError as e:
        print("pack_web.py: %s" % e, file=sys.stderr)
        sys.exit(1)

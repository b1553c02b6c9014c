#!/usr/bin/python3
"""Puts the web page together from the program the web build linked:

    /usr/bin/python3 web/assemble.py BUILD_APP_DIR OUT_DIR [--single-file FILE]
        [--store-url URL] [--end-card-seconds N]

OUT_DIR gets the site: index.html, page.js (told the size of every file it
downloads, for its loading bar), crush.js, crush.wasm (shrunk further by
binaryen's wasm-opt), crush.data, the app manifest with its icons
(web/make_icons.py) and the service worker sw.js (which names this build, so a
new build replaces the cache of the old one). Beside every file that
compresses, NAME.gz and NAME.br, for a server to send as they are
(scripts/serve_web.py). Fails when the files together come to more than
GZIP_GOAL bytes with gzip or BROTLI_GOAL with brotli.

--single-file FILE also writes one HTML file with page, program and data
inside (base64 of their gzip, which the page unpacks with the browser's
DecompressionStream), that plays opened from disk: the playable ad, with
web/ad.js, whose end card's install button opens --store-url (the address's
?store= overrides it) after the first level or --end-card-seconds of play
(default 60). It fails above SINGLE_GOAL.

Debian's python3 (python3-brotli); wasm-opt from binaryen, zopfli and zopflipng from zopfli.
"""

import base64
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# A little above what the page comes to, so that growth is a decision.
GZIP_GOAL = 850_000
BROTLI_GOAL = 700_000
# Well under the cap ad networks put on a playable page (5 MB), and small
# enough for the ones that ask for less.
SINGLE_GOAL = 1_500_000

# What page.js downloads itself, with progress.
DOWNLOADS = ("crush.js", "crush.wasm", "crush.data")
# Served compressed; the PNG icons are compressed already.
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest")


class AssembleError(Exception):
    pass


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def without_comment_lines(script):
    """A script as the page ships it: without the lines that hold only a //
    comment (its documentation stays in web/), outside template strings."""
    kept = []
    in_template = False
    for line in script.split("\n"):
        if not in_template and line.lstrip().startswith("//"):
            continue
        kept.append(line)
        in_template ^= line.count("`") % 2 == 1
    return "\n".join(kept)


def replace_once(text, marker, value, name):
    if text.count(marker) != 1:
        raise AssembleError("%s: expected the marker %s once" % (name, marker))
    return text.replace(marker, value)


def shrink_wasm(src, dst):
    try:
        # The program catches exceptions with WebAssembly's own instructions (cmake/WebDeps.cmake).
        subprocess.run(["wasm-opt", "-Oz", "--enable-exception-handling", "--strip-debug",
                        "--strip-producers", src, "-o", dst], check=True)
    except FileNotFoundError:
        raise AssembleError("wasm-opt is missing; install binaryen (scripts/deps.sh --web)")
    except subprocess.CalledProcessError as e:
        raise AssembleError("wasm-opt failed on %s (exit %d)" % (src, e.returncode))


def zopfli_gzip(path, data):
    """The gzip form of the file at `path` (holding `data`) as zopfli makes
    it: the same format every browser unpacks, about 4 % smaller than gzip -9
    (22 KB off crush.wasm), at a couple of seconds for the largest file."""
    try:
        r = subprocess.run(["zopfli", "--i5", "-c", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except FileNotFoundError:
        raise AssembleError("zopfli is missing; install zopfli (scripts/deps.sh --web)")
    if r.returncode != 0:
        raise AssembleError("zopfli failed on %s (exit %d): %s" % (path, r.returncode, r.stderr.decode().strip()))
    if gzip.decompress(r.stdout) != data:
        raise AssembleError("zopfli's gzip of %s does not unpack to the file" % path)
    return r.stdout


def compress(out):
    try:
        import brotli
    except ImportError:
        raise AssembleError("the brotli module is missing; install python3-brotli (scripts/deps.sh --web)")
    sizes = {}
    for name in sorted(os.listdir(out)):
        path = os.path.join(out, name)
        if not os.path.isfile(path) or name.endswith((".gz", ".br")):
            continue
        data = read(path)
        if name.endswith(COMPRESSED):
            gz = zopfli_gzip(path, data)
            br = brotli.compress(data, quality=11)
            write(path + ".gz", gz)
            write(path + ".br", br)
            sizes[name] = (len(data), len(gz), len(br))
        else:
            sizes[name] = (len(data), len(data), len(data))
    return sizes


def single_file(out, dest, store_url, end_seconds):
    """One HTML file: the page's script finds the program and its data in it."""
    html = read(os.path.join(out, "index.html")).decode()
    page = read(os.path.join(out, "page.js")).decode()
    ad = read(os.path.join(HERE, "ad.js")).decode()
    ad = replace_once(ad, '/*@STORE_URL@*/""', json.dumps(store_url), "ad.js")
    ad = replace_once(ad, "/*@END_CARD_SECONDS@*/60", json.dumps(end_seconds), "ad.js")
    # Compressed as the .gz beside each file already is.
    inline = {name: base64.b64encode(read(os.path.join(out, name + ".gz"))).decode() for name in DOWNLOADS}

    def script(body, attrs=""):
        # Nothing in the text may end the element early.
        body = body.replace("</script", "<\\/script")
        return "<script%s>%s</script>" % (attrs, body)

    blobs = "window.crush = {inline: %s};" % json.dumps(inline)
    parts = "\n".join((script(blobs), script(page), script(ad)))
    html = replace_once(html, '<script src="page.js"></script>', parts, "index.html")
    # No manifest or icons: there is no server to install from.
    html = "\n".join(l for l in html.split("\n") if 'rel="manifest"' not in l and "icon-192.png" not in l)
    write(dest, html.encode())
    size = os.path.getsize(dest)
    if size > SINGLE_GOAL:
        raise AssembleError("%s is %d bytes, above the goal of %d for a playable ad" % (dest, size, SINGLE_GOAL))
    return size


def main(argv):
    args = list(argv)

    def option(name, what):
        if name not in args:
            return None
        i = args.index(name)
        if i + 1 >= len(args):
            raise AssembleError("%s needs %s" % (name, what))
        value = args[i + 1]
        del args[i:i + 2]
        return value

    single = option("--single-file", "a file name")
    store_url = option("--store-url", "the store's address") or ""
    end_seconds = option("--end-card-seconds", "a number of seconds") or "60"
    try:
        end_seconds = float(end_seconds)
    except ValueError:
        end_seconds = -1
    if not end_seconds > 0:
        raise AssembleError("--end-card-seconds takes a number of seconds above 0")
    if len(args) != 2:
        raise AssembleError("usage: web/assemble.py BUILD_APP_DIR OUT_DIR [--single-file FILE] [--store-url URL] "
                            "[--end-card-seconds N]")
    app, out = args
    for name in DOWNLOADS:
        if not os.path.isfile(os.path.join(app, name)):
            raise AssembleError("%s is missing; the web build did not link" % os.path.join(app, name))
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)

    shutil.copyfile(os.path.join(app, "crush.js"), os.path.join(out, "crush.js"))
    shutil.copyfile(os.path.join(app, "crush.data"), os.path.join(out, "crush.data"))
    shrink_wasm(os.path.join(app, "crush.wasm"), os.path.join(out, "crush.wasm"))
    shutil.copyfile(os.path.join(HERE, "index.html"), os.path.join(out, "index.html"))
    shutil.copyfile(os.path.join(HERE, "manifest.webmanifest"), os.path.join(out, "manifest.webmanifest"))
    # The icons go through the same picture packing as the game's textures.
    sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
    import pack_web
    with tempfile.TemporaryDirectory() as icons:
        subprocess.run([sys.executable, os.path.join(HERE, "make_icons.py"), icons], check=True)
        for name in sorted(os.listdir(icons)):
            pack_web.pack_picture(os.path.join(icons, name), os.path.join(out, name))

    sizes = {name: os.path.getsize(os.path.join(out, name)) for name in DOWNLOADS}
    page = without_comment_lines(read(os.path.join(HERE, "page.js")).decode())
    page = replace_once(page, "/*@DOWNLOAD_SIZES@*/null", json.dumps(sizes, sort_keys=True), "page.js")
    write(os.path.join(out, "page.js"), page.encode())

    # The service worker names the build by its files, so any change makes a new worker and cache.
    files = sorted(n for n in os.listdir(out) if os.path.isfile(os.path.join(out, n)))
    h = hashlib.sha256()
    for name in files:
        h.update(name.encode() + b"\0" + read(os.path.join(out, name)))
    worker = read(os.path.join(HERE, "sw.js")).decode()
    worker = replace_once(worker, '"@BUILD@"', json.dumps(h.hexdigest()[:16]), "sw.js")
    worker = replace_once(worker, "/*@FILES@*/[]", json.dumps(["./"] + files), "sw.js")
    write(os.path.join(out, "sw.js"), worker.encode())

    sizes = compress(out)
    raw = sum(s[0] for s in sizes.values())
    gz = sum(s[1] for s in sizes.values())
    br = sum(s[2] for s in sizes.values())
    print("%s: %d bytes; %d with gzip, %d with brotli" % (out, raw, gz, br))
    for name, (r, g, b) in sorted(sizes.items()):
        print("  %-22s %9d %9d %9d" % (name, r, g, b))
    if single:
        print("%s: %d bytes" % (single, single_file(out, single, store_url, end_seconds)))
    if gz > GZIP_GOAL or br > BROTLI_GOAL:
        raise AssembleError("the page is %d bytes with gzip (goal %d) and %d with brotli (goal %d)"
                            % (gz, GZIP_GOAL, br, BROTLI_GOAL))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except AssembleError as e:
        print("assemble.py: %s" % e, file=sys.stderr)
        sys.exit(1)

#!/usr/bin/env python3
"""Serves the built web page (dist/web/) on 127.0.0.1, compressed.

    python3 scripts/serve_web.py [--port N] [DIR]

DIR defaults to dist/web. Port 0 (the default is 8000) takes a free one. The
first line printed is "Serving DIR on http://127.0.0.1:PORT/", so a script
that starts the server can read the address.

Every file the build compressed has its compressed forms beside it
(NAME.br, NAME.gz); the server sends the one the browser asks for in
Accept-Encoding (brotli before gzip) with Content-Encoding and
"Vary: Accept-Encoding", and the plain file otherwise. Only regular files
inside DIR are sent, links followed, the compressed forms too (403 for one
outside); a path that can't name a file (a NUL, a bad escape) gets 400. Nothing is compressed
while serving. Responses carry an ETag made of the file's size and time and
"Cache-Control: no-cache": the browser keeps its copy and asks again, and an
unchanged file costs a 304 without a body. Standard library only.
"""

import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".txt": "text/plain; charset=utf-8",
}

# Compressed forms in the order they are preferred.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """Content codings the Accept-Encoding header allows (q=0 rules one out)."""
    out = set()
    for part in (header or "").split(","):
        fields = [f.strip() for f in part.split(";")]
        name = fields[0].lower()
        q = 1.0
        for f in fields[1:]:
            if f.lower().startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            out.add(name)
    return out


def request_path(target):
    """The decoded path of a request target, or None when it can't name a
    file: not a path from the root, escapes that aren't UTF-8, a NUL or
    another control character."""
    path = urllib.parse.urlsplit(target).path
    if not path.startswith("/"):
        return None
    try:
        path = urllib.parse.unquote(path, errors="strict")
    except UnicodeDecodeError:
        return None
    if any(ord(c) < 0x20 or ord(c) == 0x7F for c in path):
        return None
    return path


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."
    server_version = "crush-serve"
    # Keep-alive: one connection carries the page and its downloads.
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        self.respond(body=False)

    def do_GET(self):
        self.respond(body=True)

    def inside(self, path):
        """The file `path` leads to (links followed), or None when it is no
        regular file inside the served folder."""
        full = os.path.realpath(path)
        if not full.startswith(self.root + os.sep) or not os.path.isfile(full):
            return None
        return full

    def respond(self, body):
        path = request_path(self.path)
        if path is None:
            self.send_error(400, "Bad path")
            return
        if path.endswith("/"):
            path += "index.html"
        asked = os.path.join(self.root, path.lstrip("/"))
        full = self.inside(asked)
        if full is None:
            self.send_error(404 if os.path.realpath(asked).startswith(self.root + os.sep) else 403)
            return
        # A compressed form is checked like the file itself: a link beside it
        # must not send what lies outside the folder.
        siblings = [(name, self.inside(full + suffix)) for name, suffix in ENCODINGS]
        siblings = [(name, f) for name, f in siblings if f]
        send, encoding = full, None
        wanted = accepted(self.headers.get("Accept-Encoding"))
        for name, f in siblings:
            if name in wanted:
                send, encoding = f, name
                break
        st = os.stat(send)
        etag = '"%x-%x%s"' % (st.st_size, int(st.st_mtime * 1000), "-" + encoding if encoding else "")
        compressible = bool(siblings)
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.common_headers(etag, compressible)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(st.st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        self.common_headers(etag, compressible)
        self.end_headers()
        if body:
            with open(send, "rb") as f:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)

    def common_headers(self, etag, compressible):
        self.send_header("ETag", etag)
        self.send_header("Cache-Control", "no-cache")
        if compressible:
            self.send_header("Vary", "Accept-Encoding")

    def log_message(self, format, *args):
        if os.environ.get("CRUSH_SERVE_LOG"):
            super().log_message(format, *args)


def main(argv):
    parser = argparse.ArgumentParser(description="Serves the built web page on 127.0.0.1, compressed.")
    parser.add_argument("--port", type=int, default=8000, help="port (0: a free one; default 8000)")
    parser.add_argument("dir", nargs="?", default="dist/web", help="the folder to serve (default dist/web)")
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error("--port needs a port number (0-65535)")
    root = os.path.realpath(args.dir)
    if not os.path.isfile(os.path.join(root, "index.html")):
        print("serve_web.py: %s has no index.html; build it with scripts/build_web.sh" % args.dir, file=sys.stderr)
        return 2
    Handler.root = root
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    except OSError as e:
        print("serve_web.py: cannot listen on 127.0.0.1:%d: %s" % (args.port, e.strerror), file=sys.stderr)
        return 1
    server.daemon_threads = True
    print("Serving %s on http://127.0.0.1:%d/" % (args.dir, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Checks that the committed generated files still come out of their script.

    python3 tests/check_generated.py pictures|models

Runs scripts/make_art.py for that part into a temporary folder and compares
every file it writes, byte for byte, with the one under assets/. A file that
differs or is missing means the script and the committed files went apart:
change the script, rerun it, and commit what it writes.
"""

import os
import subprocess
import sys
import tempfile

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def main(argv):
    if len(argv) != 1 or argv[0] not in ("pictures", "models"):
        print("usage: check_generated.py pictures|models", file=sys.stderr)
        return 2
    part = argv[0]
    assets = os.path.join(SOURCE, "assets")
    with tempfile.TemporaryDirectory(prefix="crush-generated-") as out:
        subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "make_art.py"), "--out", out, part],
                       check=True)
        written = sorted(os.path.relpath(os.path.join(d, f), out).replace(os.sep, "/")
                         for d, _, files in os.walk(out) for f in files)
        problems = []
        for rel in written:
            committed = os.path.join(assets, rel)
            if not os.path.exists(committed):
                problems.append("assets/%s: written by the script but not committed" % rel)
                continue
            with open(os.path.join(out, rel), "rb") as a, open(committed, "rb") as b:
                if a.read() != b.read():
                    problems.append("assets/%s: differs from what the script writes" % rel)
    if not written:
        print("make_art.py %s wrote nothing" % part, file=sys.stderr)
        return 1
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print("Run `python3 scripts/make_art.py %s` and commit its output (edit the script, not the files)." % part,
              file=sys.stderr)
        return 1
    print("%d generated files (%s) match the script" % (len(written), part))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

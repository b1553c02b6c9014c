#!/usr/bin/env python3
"""Checks that names with the contract's misspellings appear only as NAMES.md lists them.

    python3 tests/check_names.py [ROOT]

ROOT is the source tree (default: the folder above this script). A word of
a tracked kind of file (source, data, scripts, documents) that holds one of
the misspellings below and is not written, with the same case, in NAMES.md
is printed as file:line: word, and the check fails. Words are what the
regular expression WORD takes, so `game/cilinders.h` in NAMES.md allows the
word `cilinders` wherever it appears.
"""

import os
import re
import sys

MISSPELT = re.compile(r"cilinder|prefans|additionaly|dictinary|trigget|framerok", re.I)
WORD = re.compile(r"[A-Za-z0-9_]+")
KINDS = {".cpp", ".h", ".c", ".json", ".py", ".sh", ".js", ".mjs", ".html", ".md", ".txt", ".cmake", ".replay",
         ".in", ".css", ".webmanifest"}
# Build output (build*/ too), the web build's and the dependencies' sources are not ours.
SKIP_DIRS = {".git", ".cache", "dist", "node_modules", "__pycache__"}


def misspelt_words(text):
    for m in WORD.finditer(text):
        if MISSPELT.search(m.group(0)):
            yield m.group(0), text.count("\n", 0, m.start()) + 1


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    names_file = os.path.join(root, "NAMES.md")
    try:
        with open(names_file, encoding="utf-8") as f:
            allowed = {w for w, _ in misspelt_words(f.read())}
    except OSError as e:
        print(f"{names_file}: {e.strerror}")
        return 2
    this = os.path.abspath(__file__)
    failures = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(files):
            path = os.path.join(folder, name)
            if os.path.splitext(name)[1] not in KINDS or path in (names_file, this):
                continue
            try:
                with open(path, encoding="utf-8") as f:
                    text = f.read()
            except UnicodeDecodeError:
                continue
            for word, line in misspelt_words(text):
                if word not in allowed:
                    failures.append(f"{os.path.relpath(path, root)}:{line}: {word}: not in NAMES.md; "
                                    "spell a name of ours right, or list one the contract fixes")
            if MISSPELT.search(name) and os.path.splitext(name)[0] not in allowed:
                failures.append(f"{os.path.relpath(path, root)}: the file's name is not in NAMES.md")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

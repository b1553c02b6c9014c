#!/usr/bin/env python3
"""Checks that the README's code blocks that name a file are that file.

    python3 tests/check_readme_code.py

A fenced block whose first line is a comment naming a path of the tree
(`// examples/spinner/spinner.h`) must equal the file, line for line, once
the list's indentation is taken off: the README shows code that compiles.
"""

import os
import re
import sys

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def blocks(text):
    """(line number, lines) of each fenced block, without its indentation."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^( *)```", lines[i])
        if not m:
            i += 1
            continue
        indent, start, body = len(m.group(1)), i + 1, []
        i += 1
        while i < len(lines) and not re.match(r"^ *```", lines[i]):
            body.append(lines[i][indent:] if lines[i][:indent].strip() == "" else lines[i])
            i += 1
        i += 1
        yield start + 1, body


def main():
    readme = os.path.join(SOURCE, "README.md")
    problems, checked = [], 0
    for line, body in blocks(open(readme).read()):
        m = re.match(r"^// ([\w./-]+\.(?:h|cpp))$", body[0]) if body else None
        if not m:
            continue
        path = os.path.join(SOURCE, m.group(1))
        if not os.path.isfile(path):
            problems.append("README.md:%d: names %s, which is not a file of the tree" % (line, m.group(1)))
            continue
        checked += 1
        if open(path).read().rstrip("\n").split("\n") != body:
            problems.append("README.md:%d: the block differs from %s" % (line, m.group(1)))
    for p in problems:
        print(p, file=sys.stderr)
    if not checked and not problems:
        print("README.md: no code block names a file", file=sys.stderr)
        return 1
    print("%d README code blocks match their files" % checked)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

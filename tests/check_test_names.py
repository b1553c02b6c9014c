#!/usr/bin/env python3
"""Checks that every CTest name says what its case is.

    python3 tests/check_test_names.py CTEST BUILD_DIR

A test history (CI's, a developer's) follows a test by its name, so a name
must be the same in every build of a commit and must tell the case apart: a
parameterised case known by its index (".../3") or by the bytes of its value
("40-byte object <00-00 ...>", which change from build to build) needs a name
generator (tests/support/case_names.h). Prints each such name.
"""

import json
import re
import subprocess
import sys

BYTES = re.compile(r"\d+-byte object <")
INDEX = re.compile(r"/\d+$")


def problem(name):
    if BYTES.search(name):
        return "holds the bytes of its value"
    if "GetParam()" in name:
        return "holds its value as the test framework prints it"
    if INDEX.search(name.split("  #")[0]):
        return "is known by its index"
    return None


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    ctest, build = argv
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True)
    if listing.returncode != 0:
        print(listing.stderr, file=sys.stderr)
        return 2
    names = [t["name"] for t in json.loads(listing.stdout)["tests"]]
    bad = [(n, problem(n)) for n in names if problem(n)]
    for name, why in bad:
        print("%s: %s" % (name, why))
    print("%d of %d test names name their case" % (len(names) - len(bad), len(names)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

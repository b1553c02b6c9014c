#!/usr/bin/env python3
"""Checks that the editors' compilation database lists every source file.

    python3 tests/check_compile_db.py DATABASE LIST

DATABASE is all-files/compile_commands.json of a unity build (CMakeLists.txt
writes it for editors); LIST is the build's unity_sources.txt, every source of
its targets. Prints each source the database does not list.
"""

import json
import os
import sys


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    database, listing = argv
    try:
        with open(database, encoding="utf-8") as f:
            listed = {os.path.normpath(e["file"]) for e in json.load(f)}
    except (OSError, ValueError) as e:
        print("%s: %s" % (database, e), file=sys.stderr)
        return 1
    # Sources the build writes into its own folder (the revision file) have
    # their own copy under all-files/; what an editor opens is the tree's.
    build = os.path.dirname(os.path.abspath(listing)) + os.sep
    sources = set()
    for row in open(listing, encoding="utf-8"):
        path = row.rstrip("\n").split("\t")[1]
        if path.endswith((".cpp", ".c")) and not os.path.abspath(path).startswith(build):
            sources.add(os.path.normpath(path))
    missing = sorted(sources - listed)
    for path in missing:
        print("%s: not in %s" % (path, database))
    print("%d of %d source files in %s" % (len(sources) - len(missing), len(sources), database))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Compiles each source of some unity-built targets by itself.

    python3 tests/check_alone.py BUILD_DIR LIST TARGET...

In a unity file a source also sees what the files before it included, so a
missing include goes unnoticed there. This parses every source of the given
targets that comes after another in its unit (LIST is the one
tests/check_unity.py reads) alone, with its target's flags and precompiled
header (-fsyntax-only), and prints the compiler's errors of each file that
does not compile.
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys


def unity_command(db, target):
    """Compiler arguments and folder of one of the target's unity files."""
    marker = f"/{target}.dir/Unity/"
    for entry in db:
        if marker in entry["file"]:
            args = shlex.split(entry["command"])
            i = args.index("-o")
            del args[i:i + 2]
            i = args.index("-c")
            del args[i:i + 2]
            return args, entry["directory"]
    return None, None


def first_of_units(db, targets):
    """The sources that open a unity file: nothing comes before them there, so
    the build itself compiled each as it compiles alone."""
    first = set()
    include = re.compile(r'^#include "([^"]+)"', re.M)
    for entry in db:
        if not any(f"/{t}.dir/Unity/" in entry["file"] for t in targets):
            continue
        with open(entry["file"], encoding="utf-8") as f:
            m = include.search(f.read())
        if m:
            first.add(os.path.normpath(m.group(1)))
    return first


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, listing, targets = argv[0], argv[1], set(argv[2:])
    db = json.load(open(os.path.join(build, "compile_commands.json"), encoding="utf-8"))
    first = first_of_units(db, targets)
    jobs = []
    for row in open(listing, encoding="utf-8"):
        target, path, alone = row.rstrip("\n").split("\t")
        if target in targets and alone != "1" and path.endswith(".cpp") and os.path.normpath(path) not in first:
            jobs.append((target, path))
    commands = {}
    for target in targets:
        args, folder = unity_command(db, target)
        if args is None:
            print(f"check_alone.py: no unity file of {target} in {build}/compile_commands.json", file=sys.stderr)
            return 2
        commands[target] = (args, folder)

    def compile_alone(job):
        target, path = job
        args, folder = commands[target]
        r = subprocess.run(args + ["-fsyntax-only", path], cwd=folder, capture_output=True, text=True)
        return path, r.returncode, r.stderr

    failed = 0
    workers = min(4, len(os.sched_getaffinity(0)))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for path, rc, err in pool.map(compile_alone, jobs):
            if rc != 0:
                failed += 1
                print(f"{path}: does not compile by itself:\n{err}")
    print(f"{len(jobs) - failed} of {len(jobs)} files compile by themselves "
          f"({len(first)} more open their unity files)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

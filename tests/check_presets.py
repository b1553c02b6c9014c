#!/usr/bin/env python3
"""Configures CMake presets into a scratch folder.

    python3 tests/check_presets.py CMAKE SOURCE_DIR PRESET...

./test.sh builds with the presets "test", "fuzz" and "web"; the others
(./play.sh's "release", "sanitizer") are configured here, each into a
folder of its own under a temporary one, so a preset that no longer
configures fails the suite rather than the next person who uses it. Prints
CMake's errors of each preset that fails.
"""

import os
import subprocess
import sys
import tempfile


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, source, presets = argv[0], argv[1], argv[2:]
    failed = 0
    with tempfile.TemporaryDirectory(prefix="crush-presets-") as scratch:
        for preset in presets:
            r = subprocess.run([cmake, "--preset", preset, "-B", os.path.join(scratch, preset)], cwd=source,
                               capture_output=True, text=True)
            if r.returncode != 0:
                failed += 1
                print("preset %s does not configure:\n%s%s" % (preset, r.stdout[-2000:], r.stderr[-4000:]))
    print("%d of %d presets configure" % (len(presets) - failed, len(presets)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

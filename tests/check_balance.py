#!/usr/bin/env python3
"""The balance report on a small range: one CSV row per variant and level
asked for, each over the seeds asked for, and a PNG picture that is not empty.

    python3 tests/check_balance.py CRUSH_EXECUTABLE

Exits 77 (a skip) when this interpreter has no matplotlib.
"""

import csv
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS, SEEDS = (0, 1), 2


def main(argv):
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        print(f"skipped: no matplotlib for {sys.executable} (Debian's python3-matplotlib)")
        return 77
    with tempfile.TemporaryDirectory(prefix="crush-balance-check-") as out:
        csv_path, png_path = os.path.join(out, "b.csv"), os.path.join(out, "b.png")
        subprocess.run([sys.executable, os.path.join(HERE, "..", "scripts", "balance.py"), "--crush", argv[1],
                        "--levels", f"{LEVELS[0]}-{LEVELS[-1]}", "--seeds", str(SEEDS), "--jobs", "2",
                        "--frames", "12000", "--csv", csv_path, "--png", png_path], check=True)
        with open(csv_path, newline="") as f:
            rows = list(csv.DictReader(f))
        asked = [(v, level) for v in ("conveyor", "cylinders") for level in LEVELS]
        got = [(r["variant"], int(r["level"])) for r in rows]
        failures = []
        if got != asked:
            failures.append(f"rows {got}, asked for {asked}")
        for r in rows:
            if int(r["runs"]) != SEEDS:
                failures.append(f"{r['variant']} level {r['level']}: {r['runs']} runs, asked for {SEEDS}")
            if not 0 <= float(r["win_rate"]) <= 1 or float(r["median_seconds"]) <= 0:
                failures.append(f"{r['variant']} level {r['level']}: no result in {r}")
        with open(png_path, "rb") as f:
            png = f.read()
        if len(png) < 1000 or not png.startswith(b"\x89PNG\r\n\x1a\n"):
            failures.append(f"the plot is {len(png)} bytes, not a picture")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

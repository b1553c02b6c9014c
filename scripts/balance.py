#!/usr/bin/env python3
"""Balance report: how the built-in player fares level by level.

    python3 scripts/balance.py [--levels 0-40] [--seeds 10] [--variants conveyor,cylinders]
                               [--jobs N] [--crush PATH] [--csv FILE] [--png FILE]

For every variant, stored level and seed (1 to --seeds) it plays one level
headless with `crush --autoplay --levels 1` from a preference store of its
own holding that level and variant, on --jobs cores at once (default: every
core this process may use). It writes one CSV row per variant and level:

    variant,level,runs,wins,unfinished,win_rate,median_seconds

(`median_seconds`: game seconds to the level's end, won or lost; a run that
ran out of --frames counts as unfinished, not won, at the cap's time) and a
PNG plot of the win rate and the median seconds against the level. The game
is `build-release/app/crush` (what ./play.sh builds) when there is one, else
`build/app/crush`. The plot needs matplotlib (Debian's python3-matplotlib).
"""

import argparse
import concurrent.futures
import csv
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
VARIANTS = {
    # name: (the stored variant flag, the scene list to play; None: the built-in one)
    "conveyor": (True, None),
    "cylinders": (False, os.path.join(ROOT, "assets", "scenes", "cylinders_list.json")),
}
DT = "0.0166667"


def fail(message):
    sys.exit("balance.py: " + message)


def level_range(text):
    try:
        first, _, last = text.partition("-")
        first, last = int(first), int(last or first)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a level or a range FIRST-LAST")
    if first < 0 or last < first:
        raise argparse.ArgumentTypeError(f"'{text}': levels run from 0 upwards, FIRST no more than LAST")
    return list(range(first, last + 1))


def positive(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a whole number")
    if value < 1:
        raise argparse.ArgumentTypeError(f"'{text}' must be 1 or more")
    return value


def variant_list(text):
    names = [n for n in text.split(",") if n]
    for n in names:
        if n not in VARIANTS:
            raise argparse.ArgumentTypeError(f"unknown variant '{n}' (known: {', '.join(VARIANTS)})")
    if not names:
        raise argparse.ArgumentTypeError("no variant named")
    return names


def default_crush():
    for build in ("build-release", "build"):
        path = os.path.join(ROOT, build, "app", "crush")
        if os.access(path, os.X_OK):
            return path
    return os.path.join(ROOT, "build", "app", "crush")


def play(crush, variant, level, seed, frames):
    """One level; returns (won, seconds, finished)."""
    conveyor, scene = VARIANTS[variant]
    with tempfile.TemporaryDirectory(prefix="crush-balance-") as tmp:
        with open(os.path.join(tmp, "prefs.json"), "w") as f:
            json.dump({"saveKey": json.dumps({"ConveyorGame": conveyor, "Level": level}, separators=(",", ":"))}, f)
        dump = os.path.join(tmp, "dump.json")
        cmd = [crush, "--headless", "--autoplay", "--levels", "1", "--frames", str(frames), "--dt", DT,
               "--seed", str(seed), "--prefs", tmp, "--dump", dump]
        if scene:
            cmd += ["--scene", scene]
        run = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                             env=dict(os.environ, CRUSH_NO_AUDIO="1"))
        if run.returncode not in (0, 3):
            fail(f"{variant} level {level} seed {seed}: crush exited with {run.returncode}: {run.stderr.strip()}")
        with open(dump) as f:
            levels = json.load(f).get("levels", [])
    if not levels:
        return False, frames * float(DT), False
    return bool(levels[0]["won"]), levels[0]["frames"] * float(DT), True


def summarise(variants, levels, seeds, results):
    rows = []
    for variant in variants:
        for level in levels:
            runs = [results[(variant, level, s)] for s in seeds]
            wins = sum(1 for won, _, _ in runs if won)
            rows.append({
                "variant": variant,
                "level": level,
                "runs": len(runs),
                "wins": wins,
                "unfinished": sum(1 for _, _, finished in runs if not finished),
                "win_rate": round(wins / len(runs), 4),
                "median_seconds": round(statistics.median(t for _, t, _ in runs), 2),
            })
    return rows


def plot(rows, variants, seeds, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import matplotlib.ticker

    fig, (rate, seconds) = plt.subplots(2, 1, sharex=True, figsize=(8, 5.5), dpi=72)
    for variant in variants:
        mine = [r for r in rows if r["variant"] == variant]
        levels = [r["level"] for r in mine]
        rate.plot(levels, [100 * r["win_rate"] for r in mine], marker="o", markersize=3, label=variant)
        seconds.plot(levels, [r["median_seconds"] for r in mine], marker="o", markersize=3, label=variant)
    rate.set_ylabel("levels won (%)")
    rate.set_ylim(-5, 105)
    rate.legend(loc="lower left")
    rate.grid(alpha=0.3)
    rate.set_title(f"The built-in player, {seeds} seed{'s' if seeds != 1 else ''} per level")
    seconds.set_ylabel("median seconds\nto a win or loss")
    seconds.set_xlabel("stored level (the HUD shows one more)")
    seconds.set_ylim(bottom=0)
    seconds.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
    seconds.grid(alpha=0.3)
    fig.tight_layout()
    # No software or date in the file: the same results make the same picture.
    fig.savefig(path, metadata={"Software": None})
    plt.close(fig)


def main(argv):
    parser = argparse.ArgumentParser(prog="balance.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("--levels", type=level_range, default=level_range("0-40"), help="FIRST-LAST (default 0-40)")
    parser.add_argument("--seeds", type=positive, default=10, help="seeds 1..N per level (default 10)")
    parser.add_argument("--variants", type=variant_list, default=list(VARIANTS), help="conveyor,cylinders")
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 1
    parser.add_argument("--jobs", type=positive, default=cores, help=f"runs at once (default {cores})")
    parser.add_argument("--frames", type=positive, default=36000, help="frames a run may take (default 36000)")
    parser.add_argument("--crush", default=default_crush(), help="the game's executable")
    parser.add_argument("--csv", default="balance.csv")
    parser.add_argument("--png", default="balance.png")
    args = parser.parse_args(argv[1:])

    if not os.access(args.crush, os.X_OK):
        fail(f"{args.crush}: no game to run there (build it, or name it with --crush)")
    try:
        import matplotlib  # noqa: F401  (checked before the long part)
    except ImportError:
        fail(f"matplotlib is missing for {sys.executable} (Debian's python3-matplotlib; scripts/deps.sh --web)")
    for out in (args.csv, args.png):
        folder = os.path.dirname(os.path.abspath(out))
        if not os.path.isdir(folder):
            fail(f"{out}: the folder {folder} does not exist")

    seeds = list(range(1, args.seeds + 1))
    jobs = [(v, level, s) for v in args.variants for level in args.levels for s in seeds]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(play, args.crush, v, level, s, args.frames): (v, level, s) for v, level, s in jobs}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            results[futures[future]] = future.result()
            if sys.stderr.isatty():
                print(f"\r{done}/{len(jobs)} runs", end="", file=sys.stderr, flush=True)
    if sys.stderr.isatty():
        print(file=sys.stderr)

    rows = summarise(args.variants, args.levels, seeds, results)
    with open(args.csv, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)
    plot(rows, args.variants, args.seeds, args.png)
    for variant in args.variants:
        mine = [r for r in rows if r["variant"] == variant]
        print(f"{variant}: {sum(r['wins'] for r in mine)} of {sum(r['runs'] for r in mine)} runs won")
    print(f"wrote {args.csv} and {args.png}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

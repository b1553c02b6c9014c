#!/usr/bin/env python3
"""Checks which of our folders include which.

    python3 tests/check_includes.py MODULE=LINKED,... ...

Each argument names an engine module (core, render, ...) and the engine
modules its library links, directly or not (CMake passes them). A file fails
the check when it
  - includes upwards: engine <- framework <- (utils, extras, game) <- app;
  - includes engine/X/internal/ from outside engine/X (the tests and
    benchmarks of a module may reach its internals);
  - is in engine/X and includes engine/Y while X's library does not link Y;
  - includes a module that the web page's build leaves out (engine/physics2d)
    from outside it, the tests and benchmarks, without being named for it
    (NAME2d.h, NAME2d.cpp): the other layers leave out of the web build just
    the files so named.
Inside the engine the links make the layers: core at the bottom, the
modules (physics, render, ui, anim, audio) on it, the 2D physics on the
physics, the platform backends on those, and the host (the runner, replays)
above the backends. Every failing include is printed as file:line: problem.

The includes in REFUSED must fail with the links given, so a link added
upwards (the backends on the host, the core on a module) fails the check too.
"""

import os
import re
import sys

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
FOLDERS = ("engine", "framework", "utils", "extras", "game", "app", "tests", "bench")
# What each top folder may include; tests and benchmarks may include anything.
MAY_INCLUDE = {
    "engine": {"engine"},
    "framework": {"engine", "framework"},
    "utils": {"engine", "framework", "utils"},
    "extras": {"engine", "framework", "extras"},
    "game": {"engine", "framework", "utils", "extras", "game"},
    "app": {"engine", "framework", "utils", "extras", "game", "app"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Engine modules only the desktop builds have.
DESKTOP_ONLY = {"physics2d"}
DESKTOP_ONLY_FILE = re.compile(r"2d\.(h|cpp)$")
# Includes upwards that the layers must refuse: (file, include).
REFUSED = (
    ("engine/platform/headless_platform.cpp", "engine/host/runner.h"),
    ("engine/platform/web_platform.cpp", "engine/host/replay.h"),
    ("engine/render/render_scale.cpp", "engine/platform/platform.h"),
    ("engine/core/state_snapshot.cpp", "engine/physics/rigidbody.h"),
    ("engine/core/prefs.cpp", "engine/platform/desktop_prefs.h"),
    ("engine/host/runner.cpp", "framework/bootstrap.h"),
    ("engine/host/runner.cpp", "engine/platform/internal/egl_context.h"),
    ("engine/physics/physics_module.cpp", "engine/physics2d/physics2d.h"),
    ("game/debug_tools.cpp", "engine/physics2d/physics2d.h"),
)


def problems(rel, line, target, links):
    top = rel.split("/")[0]
    parts = target.split("/")
    if parts[0] not in FOLDERS:
        return
    if top in MAY_INCLUDE and parts[0] not in MAY_INCLUDE[top]:
        yield f"{top}/ includes {parts[0]}/, a layer above it"
    if parts[0] != "engine" or len(parts) < 3:
        return
    module = parts[1]
    inside = rel.startswith(f"engine/{module}/")
    if parts[2] == "internal" and not inside and top not in ("tests", "bench"):
        yield f"includes a private header of engine/{module}"
    if module in DESKTOP_ONLY and not inside and top not in ("tests", "bench") \
            and not DESKTOP_ONLY_FILE.search(rel):
        yield f"includes engine/{module}, which the web build leaves out, from a file not named NAME2d"
    if top == "engine" and not inside:
        own = rel.split("/")[1]
        if own in links and module not in links[own]:
            yield f"engine/{own} includes engine/{module} without linking engine_{module}"


def main(argv):
    links = {}
    for arg in argv:
        name, _, linked = arg.partition("=")
        if not name:
            print(f"check_includes.py: bad argument {arg!r}: expected MODULE=LINKED,...", file=sys.stderr)
            return 2
        links[name] = set(filter(None, linked.split(",")))
    failures = []
    for rel, target in REFUSED:
        if not list(problems(rel, 0, target, links)):
            failures.append(f"check_includes.py: {rel} may include {target}, which is a layer above it")
    for top in FOLDERS:
        for folder, _, files in os.walk(os.path.join(SOURCE, top)):
            for f in sorted(files):
                if not f.endswith((".h", ".hpp", ".cpp", ".c")):
                    continue
                path = os.path.join(folder, f)
                rel = os.path.relpath(path, SOURCE).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as src:
                    for n, text in enumerate(src, 1):
                        m = INCLUDE.match(text)
                        if m:
                            failures += [f"{rel}:{n}: {p}" for p in problems(rel, n, m.group(1), links)]
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

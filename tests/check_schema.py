#!/usr/bin/env python3
"""Validates every shipped scene and template against `crush --schema`.

    python3 tests/check_schema.py CRUSH_EXE

The schema comes from the program's reflection tables, so a field added,
renamed or retyped in the code shows here against the files at once. It must
be a valid JSON Schema (draft 2020-12), accept every scene (assets/scenes,
scene lists aside) and template (assets/templates) the game ships, and refuse
the broken copies below, each wrong in one place that the loader refuses
too; `crush --check` must load the shipped files.
Uses python3-jsonschema (scripts/deps.sh).
"""

import copy
import glob
import json
import os
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    print("check_schema.py needs python3-jsonschema: run scripts/deps.sh", file=sys.stderr)
    sys.exit(1)

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def shipped():
    files = sorted(glob.glob(os.path.join(SOURCE, "assets", "scenes", "*.json")) +
                   glob.glob(os.path.join(SOURCE, "assets", "templates", "**", "*.json"), recursive=True))
    out = []
    for f in files:
        with open(f) as fh:
            doc = json.load(fh)
        if "scenes" not in doc:  # a scene list names scenes: no scene itself
            out.append((os.path.relpath(f, SOURCE), doc))
    return out


def broken_copies(scene):
    """(what is wrong, document) pairs made from a shipped scene."""
    first = scene["objects"][0]
    def with_component(component):
        d = copy.deepcopy(scene)
        d["objects"][0].setdefault("components", []).append(component)
        return d
    cases = [("a class that doesn't exist", with_component({"class": "NoSuchClass"})),
             ("a field the class lacks", with_component({"class": "Camera", "fieldOfVieww": 60})),
             ("a field of the wrong type", with_component({"class": "Camera", "fieldOfView": "wide"})),
             ("a component without a class", with_component({"fieldOfView": 60})),
             ("a value below its field's range", with_component({"class": "Rigidbody", "mass": -1})),
             ("an enum number without a name",
              with_component({"class": "GameStateSetuper", "type": 9, "allowedTransitions": []}))]
    d = copy.deepcopy(scene)
    d["objects"][0] = dict(first, colour="red")
    cases.append(("an unknown object key", d))
    d = copy.deepcopy(scene)
    d["objects"][0] = dict(first, layer=32)
    cases.append(("a layer out of range", d))
    return cases


def main(argv):
    if len(argv) != 1:
        print("usage: check_schema.py CRUSH_EXE", file=sys.stderr)
        return 2
    exe = argv[0]
    r = subprocess.run([exe, "--schema"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode:
        print("crush --schema exited %d: %s" % (r.returncode, r.stderr), file=sys.stderr)
        return 1
    schema = json.loads(r.stdout)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    problems = []
    files = shipped()
    for name, doc in files:
        error = jsonschema.exceptions.best_match(validator.iter_errors(doc))
        if error is not None:
            problems.append("%s: %s: %s" % (name, error.json_path, error.message))
    scene = next(doc for name, doc in files if name.endswith("scenes/game.json"))
    for what, doc in broken_copies(scene):
        if validator.is_valid(doc):
            problems.append("the schema accepts a scene with %s" % what)

    r = subprocess.run([exe, "--check"] + [os.path.join(SOURCE, n) for n, _ in files],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, cwd=SOURCE)
    if r.returncode:
        problems.append("crush --check of the shipped files exited %d:\n%s" % (r.returncode, r.stdout))

    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    print("%d shipped scenes and templates match the schema of %d component classes"
          % (len(files), sum(k.startswith("component.") for k in schema["$defs"])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

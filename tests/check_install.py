#!/usr/bin/env python3
"""Checks the installed game and its Debian package, outside the trees.

    python3 tests/check_install.py game BUILD_DIR
    python3 tests/check_install.py deb BUILD_DIR
    python3 tests/check_install.py consumer BUILD_DIR
    python3 tests/check_install.py example SPINNER_EXE

game: installs the build into a temporary prefix, runs the installed program
headless from another folder (no CRUSH_ASSETS, so only the installed assets
can serve), checks that the program does not link the window, EGL and sound
libraries (it opens them at the first window, drawing or sound device, so a
headless start never loads them), checks the desktop entry with desktop-file-validate and its icon,
then takes the assets away and expects the error that names CRUSH_ASSETS.
deb: makes the .deb with cpack into a temporary folder, checks its files and
that it depends on the packages of the libraries the program links, and
runs lintian on it (no errors).
consumer: installs everything into a temporary prefix, copies the example
game (examples/spinner) out of the tree, builds it there with
find_package(Crush) from that prefix alone, and plays it as `example` does.
example: plays the example game headless: it must load its scene (which
needs classes of every engine module registered) and count the fan's turn.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def fail(msg, output=""):
    print(msg, file=sys.stderr)
    if output:
        print(output, file=sys.stderr)
    return 1


def clean_env(home):
    env = {k: v for k, v in os.environ.items() if k != "CRUSH_ASSETS"}
    env["HOME"] = home
    env["XDG_DATA_HOME"] = os.path.join(home, "data")
    return env


def check_game(build):
    with tempfile.TemporaryDirectory(prefix="crush-install-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        r = run(["cmake", "--install", build, "--prefix", prefix, "--component", "game"])
        if r.returncode:
            return fail("cmake --install failed", r.stdout)
        exe = os.path.join(prefix, "bin", "crush")
        for rel in ("bin/crush", "share/crush/assets/scenes/list.json", "share/applications/crush.desktop",
                    "share/icons/hicolor/48x48/apps/crush.png", "share/icons/hicolor/256x256/apps/crush.png"):
            if not os.path.exists(os.path.join(prefix, rel)):
                return fail("not installed: %s" % rel)
        elsewhere = os.path.join(tmp, "elsewhere")
        os.makedirs(elsewhere)
        env = clean_env(os.path.join(tmp, "home"))
        play = [exe, "--headless", "--autoplay", "--levels", "1", "--prefs", os.path.join(tmp, "prefs")]
        r = run(play, cwd=elsewhere, env=env)
        if r.returncode:
            return fail("the installed game exited %d" % r.returncode, r.stdout)
        r = run(["readelf", "-d", exe])
        if r.returncode:
            return fail("readelf -d %s failed" % exe, r.stdout)
        for soname in ("libglfw.so.3", "libEGL.so.1", "libopenal.so.1"):
            if "[%s]" % soname in r.stdout:
                return fail("the program links %s, which it should open only when first used" % soname, r.stdout)

        desktop = os.path.join(prefix, "share", "applications", "crush.desktop")
        r = run(["desktop-file-validate", desktop])
        if r.returncode or r.stdout.strip():
            return fail("desktop-file-validate %s" % desktop, r.stdout)
        entry = dict(line.split("=", 1) for line in open(desktop) if "=" in line)
        if entry.get("Exec", "").split()[0] != "crush" or entry.get("Icon", "").strip() != "crush":
            return fail("the desktop entry must start crush with the icon crush", open(desktop).read())

        # Without its assets the program must not fall back on the trees it was built from.
        shutil.rmtree(os.path.join(prefix, "share", "crush"))
        r = run(play, cwd=elsewhere, env=env)
        if r.returncode != 2 or "CRUSH_ASSETS" not in r.stdout or "share/crush/assets" not in r.stdout:
            return fail("without assets: expected exit 2 naming share/crush/assets and CRUSH_ASSETS, got %d"
                        % r.returncode, r.stdout)
    print("installed game plays from %s" % "<prefix>/bin")
    return 0


def check_deb(build):
    with tempfile.TemporaryDirectory(prefix="crush-deb-") as tmp:
        r = run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", tmp])
        if r.returncode:
            return fail("cpack failed", r.stdout)
        debs = [f for f in os.listdir(tmp) if f.endswith(".deb")]
        if len(debs) != 1:
            return fail("expected one .deb, got %s" % debs, r.stdout)
        deb = os.path.join(tmp, debs[0])
        files = run(["dpkg-deb", "-c", deb]).stdout
        for rel in ("./usr/games/crush", "./usr/share/crush/assets/scenes/list.json",
                    "./usr/share/applications/crush.desktop", "./usr/share/doc/crush/copyright"):
            if rel not in files:
                return fail("%s is not in the package" % rel, files)
        depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
        for lib in ("libglfw3", "libegl1", "libopenal1", "libbox2d", "libc6"):
            if lib not in depends:
                return fail("Depends lacks %s: %s" % (lib, depends))
        # lintian leaves a file of its own in the temporary folder: it goes
        # with ours.
        scratch = os.path.join(tmp, "lintian")
        os.mkdir(scratch)
        r = run(["lintian", "--fail-on", "error", deb], env=dict(os.environ, TMPDIR=scratch))
        errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
        if r.returncode or errors:
            return fail("lintian reports errors on %s" % debs[0], r.stdout)
    print("package depends on: %s" % depends.strip())
    return 0


def check_example(exe):
    with tempfile.TemporaryDirectory(prefix="crush-example-") as tmp:
        r = run([exe, "--headless"], cwd=tmp)
    if r.returncode or "Fan has turned 1 time" not in r.stdout or "error" in r.stdout:
        return fail("%s --headless exited %d; expected the fan's first turn and no error" % (exe, r.returncode),
                    r.stdout)
    print("the example game plays: %s" % r.stdout.strip().splitlines()[-1])
    return 0


def check_consumer(build):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "spinner")
    with tempfile.TemporaryDirectory(prefix="crush-consumer-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        r = run(["cmake", "--install", build, "--prefix", prefix])
        if r.returncode:
            return fail("cmake --install failed", r.stdout)
        project = os.path.join(tmp, "spinner")
        shutil.copytree(source, project)
        cache = {}
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if ":" in line and "=" in line and not line.startswith(("//", "#")):
                    key, value = line.rstrip("\n").split("=", 1)
                    cache[key.split(":")[0]] = value
        configure = ["cmake", "-S", project, "-B", os.path.join(tmp, "build"), "-DCMAKE_PREFIX_PATH=" + prefix,
                     "-DCMAKE_BUILD_TYPE=None", "-DCMAKE_CXX_COMPILER=" + cache.get("CMAKE_CXX_COMPILER", "c++")]
        # The same flags as the engine's build (a sanitizer build needs them at the link too).
        flags = cache.get("CMAKE_CXX_FLAGS", "")
        if "CRUSH_SANITIZE" in cache and cache["CRUSH_SANITIZE"] in ("ON", "TRUE", "1"):
            flags += " -fsanitize=address,undefined"
        configure.append("-DCMAKE_CXX_FLAGS=" + flags)
        r = run(configure)
        if r.returncode:
            return fail("configuring the example against %s failed: %s" % (prefix, shlex.join(configure)), r.stdout)
        r = run(["cmake", "--build", os.path.join(tmp, "build"), "-j2"])
        if r.returncode:
            return fail("building the example against the installed engine failed", r.stdout)
        return check_example(os.path.join(tmp, "build", "spinner"))


def main(argv):
    checks = {"game": check_game, "deb": check_deb, "consumer": check_consumer, "example": check_example}
    if len(argv) != 2 or argv[0] not in checks:
        print("usage: check_install.py game|deb|consumer BUILD_DIR | example SPINNER_EXE", file=sys.stderr)
        return 2
    return checks[argv[0]](os.path.abspath(argv[1]))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

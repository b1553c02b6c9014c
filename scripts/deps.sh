#!/usr/bin/env bash
# Installs the Debian packages a job needs, when any is missing.
# As root it runs apt-get; otherwise it prints the exact command and fails.
#   scripts/deps.sh            build the game and play it (./play.sh)
#   scripts/deps.sh --test     also the tests, benchmarks and fuzz targets (./test.sh)
#   scripts/deps.sh --web      also the web toolchain and the browser for its test,
#                              and the plotting of the balance report (scripts/balance.py)
# Where Debian's package tools are missing it checks nothing: the build then
# runs, and CMake names a library it cannot find.
set -euo pipefail

# Building and playing.
packages=(
  g++ cmake make pkg-config
  libbullet-dev libbox2d-dev
  libglfw3-dev libgl-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  nlohmann-json3-dev libstb-dev fonts-dejavu-core
  libopenal-dev
)
for arg in "$@"; do
  case "$arg" in
    # The test runner, the benchmarks, the checks and generators the tests
    # rerun (python3, sox and oggenc for the sounds), the fuzz build; the
    # tests of the installed game, its package, the scene schema and the
    # desktop window (on an X server of its own).
    --test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev python3 sox vorbis-tools
                       clang-14 libfuzzer-14-dev
                       lintian desktop-file-utils python3-jsonschema xvfb xauth xdotool x11-utils) ;;
    --web) packages+=(python3 emscripten node-acorn chromium nodejs npm dpkg-dev
                      binaryen python3-fonttools python3-brotli python3-numpy pngquant optipng zopfli
                      python3-matplotlib) ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "deps.sh: unknown option '$arg' (--test, --web)" >&2; exit 2 ;;
  esac
done

if ! command -v dpkg-query >/dev/null; then
  echo "deps.sh: no dpkg-query here, so the packages are not checked; the build names a missing library" >&2
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# A node or npm that isn't Debian's (a version manager, another vendor's
# nodejs package that brings its own npm) serves as well.
if command -v node >/dev/null; then
  for i in "${!missing[@]}"; do [ "${missing[$i]}" = nodejs ] && unset 'missing[i]'; done
fi
if command -v npm >/dev/null; then
  for i in "${!missing[@]}"; do [ "${missing[$i]}" = npm ] && unset 'missing[i]'; done
fi
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sed '/^$/d')
[ ${#missing[@]} -eq 0 ] && exit 0

cmd="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && $cmd" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$cmd

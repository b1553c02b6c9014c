#!/usr/bin/env bash
# Builds the game and plays it. Options go to the game (see --help).
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: ./play.sh [game options]
       ./play.sh --web [--port N] [--no-serve] [--single-file]

Builds the game (build-release/, CMake preset "release") and runs it in the
folder you call this from, with the options given; the game's own options
follow. Installs what building and playing need with scripts/deps.sh (as
root; otherwise it prints the apt-get line).

The web version:
  --web               build it into dist/web/ (scripts/build_web.sh) and serve
                      it on http://127.0.0.1:8000/ for a browser
  --port N            serve on port N (1-65535) instead of 8000
  --no-serve          only build
  --single-file       also build dist/crush.html, the whole game in one file
                      to open from disk

EOF
}
# The game runs in the caller's folder, so the paths given to it
# (--screenshot shot.png, --scene my/list.json) mean what they say there;
# only the build works in the repository.
repo="$(cd "$(dirname "$0")" && pwd)"

# ./play.sh --web [--port N] [--no-serve] [--single-file]: builds the web version
# into dist/web/ and serves it compressed on 127.0.0.1:N (default 8000) for a
# browser (scripts/serve_web.py); --no-serve only builds; --single-file also
# builds dist/crush.html, the whole game in one file to open from disk.
if printf '%s\n' "$@" | grep -qx -- --web; then
  port=8000
  serve=1
  build_args=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --web) ;;
      --port)
        if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]] || [ "$2" -lt 1 ] || [ "$2" -gt 65535 ]; then
          echo "play.sh: --port needs a port number (1-65535)" >&2
          exit 2
        fi
        port=$2
        shift ;;
      --no-serve) serve=0 ;;
      --single-file) build_args+=(--single-file) ;;
      -h | --help) usage; exit 0 ;;
      *) echo "play.sh: '$1' is not an option of the web version (--web [--port N] [--no-serve] [--single-file])" >&2; exit 2 ;;
    esac
    shift
  done
  cd "$repo"
  scripts/build_web.sh "${build_args[@]}"
  if [ ${#build_args[@]} -gt 0 ]; then
    echo "One-file build: open file://$PWD/dist/crush.html in a browser (no server needed)"
  fi
  [ "$serve" -eq 1 ] || exit 0
  echo "Open http://127.0.0.1:$port/ in a browser (Ctrl-C stops)"
  exec python3 scripts/serve_web.py --port "$port" dist/web
fi

build_game() {
  (
    cd "$repo"
    scripts/deps.sh
    cmake --preset release > /dev/null
    cmake --build --preset release -j"$(nproc)"
  )
}
# The game's own options come after the script's: built first, it lists them.
if printf '%s\n' "$@" | grep -qxE -- '-h|--help'; then
  usage
  [ -x "$repo/build-release/app/crush" ] || echo "(building the game to list its options)" >&2
  build_game > /dev/null
  exec "$repo/build-release/app/crush" --help
fi
build_game
exec "$repo/build-release/app/crush" "$@"

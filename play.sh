#!/usr/bin/env bash
# Builds the game and plays it. Options go to the game (see --help).
set -euo pipefail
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

(
  cd "$repo"
  scripts/deps.sh
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCRUSH_TESTS=OFF -DCRUSH_BENCH=OFF > /dev/null
  cmake --build build-release -j"$(nproc)" --target crush
)
exec "$repo/build-release/app/crush" "$@"

#!/usr/bin/env bash
# Builds the web version into dist/web/: our page (web/index.html, web/page.js),
# the program (crush.js, crush.wasm), the packed assets (crush.data), the app
# manifest, icons and service worker, each with its .gz and .br beside it
# (web/assemble.py). The folder can go to any static host as it is. Fails when
# the page comes to more than its size goal.
#   scripts/build_web.sh [--single-file] [--store-url=URL] [--end-card-seconds=N]
#   scripts/build_web.sh --fetch-only
# --fetch-only fetches the physics library's source package (below) and stops:
# ./test.sh does so before it builds the desktop and web versions side by side.
# --single-file also writes dist/crush.html: the whole game in one HTML file
# that plays opened from disk, the playable ad, whose end card's install
# button opens the store at URL (after the first level, or N seconds of play).
# Needs the web toolchain (scripts/deps.sh --web, which this runs). Bullet is
# compiled for the browser from Debian's source package, fetched
# once into .cache/web-deps/ with apt-get source from the mirrors the machine's
# apt configuration names (as deb-src of the same URIs and suites), through a
# source list of its own; the machine's apt configuration is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

single=""
fetch_only=0
ad_options=()
for arg in "$@"; do
  case "$arg" in
    --fetch-only) fetch_only=1 ;;
    --single-file) single=dist/crush.html ;;
    --store-url=*) ad_options+=(--store-url "${arg#*=}") ;;
    --end-card-seconds=*) ad_options+=(--end-card-seconds "${arg#*=}") ;;
    *) echo "build_web.sh: unknown option '$arg' (--fetch-only, --single-file, --store-url=URL, --end-card-seconds=N)" >&2; exit 2 ;;
  esac
done

scripts/deps.sh --web

deps_dir=.cache/web-deps
build=build-web
out=dist/web

# The source package and version behind an installed binary package, so the
# browser gets the same library as the desktop ("bullet=3.24+dfsg-2").
source_of() {
  dpkg-query -W -f='${source:Package}=${source:Version}' "$1" 2>/dev/null || echo "$2"
}

# apt_source_lines: the machine's Debian sources as deb-src lines.
. scripts/apt_sources.sh

fetch_sources() {
  local wanted=() pkg name version
  for pkg in "$(source_of libbullet-dev bullet)"; do
    name=${pkg%%=*}
    version=${pkg#*=}; version=${version#*:}
    [ "$name" = "$version" ] && version=""
    # dpkg-source unpacks into NAME-UPSTREAMVERSION next to NAME_VERSION.dsc.
    if [ -n "$version" ] && [ -f "$deps_dir/${name}_${version}.dsc" ] && [ -d "$deps_dir/$name-${version%-*}" ]; then
      continue
    fi
    wanted+=("$pkg")
  done
  [ ${#wanted[@]} -eq 0 ] && return 0

  local tmp codename
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"; trap - RETURN' RETURN
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mkdir -p "$tmp/lists/partial" "$tmp/parts" "$tmp/cache/archives/partial"
  apt_source_lines "$codename" > "$tmp/sources.list"
  if [ ! -s "$tmp/sources.list" ]; then
    echo "build_web.sh: no Debian package source for '${codename:-this release}' in /etc/apt/sources.list" \
         "or /etc/apt/sources.list.d/ (*.list, *.sources); configure one to fetch the Bullet sources" >&2
    exit 1
  fi
  local apt_opts=(-o "Dir::Etc::SourceList=$tmp/sources.list" -o "Dir::Etc::SourceParts=$tmp/parts"
                  -o "Dir::State::Lists=$tmp/lists" -o "Dir::Cache=$tmp/cache" -o "APT::Sandbox::User=$(id -un)")
  echo "Fetching the sources of ${wanted[*]} into $deps_dir/"
  apt-get "${apt_opts[@]}" -qq update
  mkdir -p "$deps_dir"
  (cd "$deps_dir" && apt-get "${apt_opts[@]}" -qq source "${wanted[@]}" > /dev/null)
}

fetch_sources
[ "$fetch_only" -eq 1 ] && exit 0

# Debian's emscripten: its JavaScript optimiser finds acorn among Debian's Node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Size over speed (CMake preset "web": MinSizeRel under the web toolchain):
# the download is what a phone waits for; the game logic is light.
cmake --preset web > /dev/null
cmake --build --preset web -j"${CRUSH_JOBS:-$(nproc)}"

/usr/bin/python3 web/assemble.py "$build"/app "$out" ${single:+--single-file "$single"} "${ad_options[@]}"

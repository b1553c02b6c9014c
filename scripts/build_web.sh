#!/usr/bin/env bash
# Builds the web version into dist/web/: our page (web/index.html, web/page.js),
# the program (crush.js, crush.wasm) and the packed assets (crush.data). The
# folder can go to any static host as it is.
#   scripts/build_web.sh
# Needs the web toolchain (scripts/deps.sh --web, which this runs). Bullet and
# Box2D are compiled for the browser from Debian's source packages, fetched
# once into .cache/web-deps/ with apt-get source through a source list of its
# own; the machine's apt configuration is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --web

deps_dir=.cache/web-deps
build=build-web
out=dist/web

# The source package and version behind an installed binary package, so the
# browser gets the same library as the desktop ("bullet=3.24+dfsg-2").
source_of() {
  dpkg-query -W -f='${source:Package}=${source:Version}' "$1" 2>/dev/null || echo "$2"
}

fetch_sources() {
  local wanted=() pkg name version
  for pkg in "$(source_of libbullet-dev bullet)" "$(source_of libbox2d-dev box2d)"; do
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

  local tmp codename mirror
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mirror=${CRUSH_DEBIAN_MIRROR:-http://deb.debian.org}
  mkdir -p "$tmp/lists/partial" "$tmp/parts" "$tmp/cache/archives/partial"
  {
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror/debian $codename main"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror/debian $codename-updates main"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror/debian-security $codename-security main"
  } > "$tmp/sources.list"
  local apt_opts=(-o "Dir::Etc::SourceList=$tmp/sources.list" -o "Dir::Etc::SourceParts=$tmp/parts"
                  -o "Dir::State::Lists=$tmp/lists" -o "Dir::Cache=$tmp/cache" -o "APT::Sandbox::User=$(id -un)")
  echo "Fetching the sources of ${wanted[*]} into $deps_dir/"
  apt-get "${apt_opts[@]}" -qq update
  mkdir -p "$deps_dir"
  (cd "$deps_dir" && apt-get "${apt_opts[@]}" -qq source "${wanted[@]}" > /dev/null)
}

fetch_sources

# Debian's emscripten: its JavaScript optimiser finds acorn among Debian's Node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Size over speed: the download is what a phone waits for; the game logic is light.
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel > /dev/null
cmake --build "$build" -j"$(nproc)" --target crush_web

rm -rf "$out"
mkdir -p "$out"
cp web/index.html web/page.js "$out"/
cp "$build"/app/crush.js "$build"/app/crush.wasm "$build"/app/crush.data "$out"/

total=0
for f in "$out"/*; do total=$((total + $(gzip -9 -c "$f" | wc -c))); done
echo "Built $out/ ($(du -sk "$out" | cut -f1) KB; $((total / 1024)) KB with gzip -9)"

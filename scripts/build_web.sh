#!/usr/bin/env bash
# Builds the web version into dist/web/: our page (web/index.html, web/page.js),
# the program (crush.js, crush.wasm), the packed assets (crush.data), the app
# manifest, icons and service worker, each with its .gz and .br beside it
# (web/assemble.py). The folder can go to any static host as it is. Fails when
# the page comes to more than its size goal.
#   scripts/build_web.sh [--single-file]
# --single-file also writes dist/crush.html: the whole game in one HTML file
# that plays opened from disk.
# Needs the web toolchain (scripts/deps.sh --web, which this runs). Bullet and
# Box2D are compiled for the browser from Debian's source packages, fetched
# once into .cache/web-deps/ with apt-get source from the mirrors the machine's
# apt configuration names (as deb-src of the same URIs and suites), through a
# source list of its own; the machine's apt configuration is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

single=""
for arg in "$@"; do
  case "$arg" in
    --single-file) single=dist/crush.html ;;
    *) echo "build_web.sh: unknown option '$arg' (--single-file)" >&2; exit 2 ;;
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

# The machine's own Debian package sources (one-line *.list entries and deb822
# *.sources stanzas) as deb-src lines of the same URIs, suites and components.
# Only the suites of this release (CODENAME, CODENAME-updates, ...) count, so
# another vendor's repository that has no source packages is left out.
#   apt_source_lines CODENAME [APT_ETC_DIR, default /etc/apt]
apt_source_lines() {
  local codename=$1 etc=${2:-/etc/apt} files=()
  [ -f "$etc/sources.list" ] && files+=("$etc/sources.list")
  local f
  for f in "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -eq 0 ] && return 0
  awk -v codename="$codename" '
    function wanted(suite) { return codename != "" && (suite == codename || index(suite, codename "-") == 1) }
    function emit(opts, uri, suite, comps) {
      if (!wanted(suite)) return
      line = "deb-src " (opts != "" ? "[" opts "] " : "") uri " " suite " " comps
      if (!(line in seen)) { seen[line] = 1; print line }
    }
    # deb822: a stanza ends at a blank line or at the end of its file.
    function flush(   n, u, s, i, j, uris, suites, opts) {
      if (types ~ /(^|[ \t])deb($|[ \t])/ && enabled != "no" && uris_f != "" && suites_f != "") {
        opts = signed != "" ? "signed-by=" signed : ""
        n = split(uris_f, uris, /[ \t]+/); u = split(suites_f, suites, /[ \t]+/)
        for (i = 1; i <= n; i++) for (j = 1; j <= u; j++)
          if (uris[i] != "" && suites[j] != "") emit(opts, uris[i], suites[j], comps_f)
      }
      types = uris_f = suites_f = comps_f = signed = enabled = ""
    }
    function value(line) { sub(/^[^:]*:[ \t]*/, "", line); sub(/[ \t]+$/, "", line); return line }
    FNR == 1 { if (deb822) flush(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 {
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if ($0 ~ /^#/) next
      key = tolower($0); sub(/:.*/, "", key)
      if (key == "types") types = value($0)
      else if (key == "uris") uris_f = value($0)
      else if (key == "suites") suites_f = value($0)
      else if (key == "components") comps_f = value($0)
      else if (key == "signed-by") signed = value($0)
      else if (key == "enabled") enabled = tolower(value($0))
      next
    }
    {
      sub(/#.*/, ""); sub(/[ \t]+$/, "")
      if ($1 != "deb") next
      opts = ""
      rest = $0; sub(/^[ \t]*deb[ \t]+/, "", rest)
      if (rest ~ /^\[/) { opts = rest; sub(/\].*/, "", opts); sub(/^\[[ \t]*/, "", opts); sub(/^[^]]*\][ \t]*/, "", rest) }
      n = split(rest, w, /[ \t]+/)
      comps = ""
      for (i = 3; i <= n; i++) comps = comps (comps == "" ? "" : " ") w[i]
      emit(opts, w[1], w[2], comps)
    }
    END { if (deb822) flush() }
  ' "${files[@]}"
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

  local tmp codename
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mkdir -p "$tmp/lists/partial" "$tmp/parts" "$tmp/cache/archives/partial"
  apt_source_lines "$codename" > "$tmp/sources.list"
  if [ ! -s "$tmp/sources.list" ]; then
    echo "build_web.sh: no Debian package source for '${codename:-this release}' in /etc/apt/sources.list" \
         "or /etc/apt/sources.list.d/ (*.list, *.sources); configure one to fetch the Bullet and Box2D sources" >&2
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

# Debian's emscripten: its JavaScript optimiser finds acorn among Debian's Node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Size over speed: the download is what a phone waits for; the game logic is light.
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel > /dev/null
cmake --build "$build" -j"${CRUSH_JOBS:-$(nproc)}" --target crush_web

/usr/bin/python3 web/assemble.py "$build"/app "$out" ${single:+--single-file "$single"}

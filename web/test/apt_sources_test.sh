#!/usr/bin/env bash
# The Debian sources that scripts/build_web.sh fetches the physics libraries'
# source packages from: read from fixture apt configurations of both formats.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/apt_sources.sh

etc=$(mktemp -d)
trap 'rm -rf "$etc"' EXIT
failures=0

# check NAME EXPECTED: apt_source_lines bookworm "$etc" must print EXPECTED.
check() {
  local got
  got=$(apt_source_lines bookworm "$etc")
  if [ "$got" != "$2" ]; then
    echo "FAIL $1"; echo "  expected:"; printf '    %s\n' "$2"; echo "  got:"; printf '    %s\n' "$got"
    failures=$((failures + 1))
  fi
}

check "nothing configured" ""

mkdir -p "$etc/sources.list.d"
cat > "$etc/sources.list" <<'LIST'
# a comment line
deb [arch=amd64 signed-by=/k.gpg] file:/srv/mirror/debian bookworm main contrib # a note
  deb file:/srv/mirror/debian-security bookworm-security main
deb-src file:/srv/mirror/debian bookworm main
deb file:/srv/vendor/repo stable main
deb file:/srv/vendor/apt vendor-bookworm main
LIST
check "one-line entries: options and components kept, other vendors' suites left out" \
"deb-src [arch=amd64 signed-by=/k.gpg] file:/srv/mirror/debian bookworm main contrib
deb-src file:/srv/mirror/debian-security bookworm-security main"

rm "$etc/sources.list"
cat > "$etc/sources.list.d/debian.sources" <<'LIST'
Types: deb
# a comment inside the stanza
URIs: file:/srv/a/debian file:/srv/b/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: file:/srv/off/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: file:/srv/src-only/debian
Suites: bookworm
Components: main
LIST
# The last stanza of a file without a blank line after it.
printf 'Types: deb deb-src\nURIs: file:/srv/last/debian\nSuites: bookworm-backports\nComponents: main' \
  > "$etc/sources.list.d/last.sources"
cat > "$etc/sources.list.d/same.list" <<'LIST'
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] file:/srv/a/debian bookworm main
LIST
check "deb822 stanzas: every URI with every suite, disabled ones left out, no line twice" \
"deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] file:/srv/a/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] file:/srv/a/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] file:/srv/b/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] file:/srv/b/debian bookworm-updates main
deb-src file:/srv/last/debian bookworm-backports main"

[ "$failures" -eq 0 ] && echo "apt sources: all cases pass"
exit "$failures"

# Sourced by scripts/build_web.sh (and its test, web/test/apt_sources_test.sh).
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

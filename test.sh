#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'EOF'
Usage: ./test.sh [options]
Builds and runs every test: the web page (build-web/, dist/web), the tests
and benchmarks (build/, CMake preset "test"), the test suite (CTest), the fuzz
targets (build-fuzz/, preset "fuzz") for a short run each, and the browser
test of the web page; then fails if any build printed a warning. The web
build runs beside the native build, and the browser test beside the fuzz
build, which runs at the lowest priority meanwhile (each one's output in
build-logs/, shown when it ends): both wait more than they compute, and
the suite and the fuzzers keep the cores to themselves. At the end it prints how long each phase took, in wall and CPU
seconds.

  --sanitize          only the tests, built with the address and
                      undefined-behaviour sanitizers (build-sanitize/,
                      preset "sanitizer")
  -R PATTERN          only the tests whose names match (passed to ctest);
                      no web page, fuzzing or browser test
  --fuzz              run each fuzz target for 60 s instead of the short run
                      (tests/fuzz/run.sh smoke: 20 s for the readers fuzzed
                      longest, 8 s for the others)
  --fuzz-seconds N    run each fuzz target for N seconds
  -h, --help          this help

Installs what it needs with scripts/deps.sh --test (as root; otherwise it
prints the apt-get line); the web page and its browser test run when
scripts/deps.sh --web finds their tools. Jobs: one per core (nproc), or
CRUSH_JOBS.
EOF
}

preset=test
ctest_args=()
fuzz_seconds=smoke
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) preset=sanitizer; export CRUSH_NO_GL=1 ;;
    -R)
      if [ $# -lt 2 ]; then echo "test.sh: -R needs a pattern" >&2; exit 2; fi
      ctest_args+=(-R "$2"); shift ;;
    --fuzz) fuzz_seconds=60 ;;
    --fuzz-seconds)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then echo "test.sh: --fuzz-seconds needs a whole number" >&2; exit 2; fi
      fuzz_seconds="$2"; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "test.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
build=build
[ "$preset" = sanitizer ] && build=build-sanitize
# The whole round: web page, fuzzing and browser test beside the suite.
whole=0
[ "$preset" = test ] && [ ${#ctest_args[@]} -eq 0 ] && whole=1

# The browser test of the web build runs with the whole suite when its tools
# are there: scripts/deps.sh --web installs them as root (CI); elsewhere the
# test is skipped while they are missing.
web_test=0
if [ "$whole" -eq 1 ] && scripts/deps.sh --test --web 2>/dev/null; then
  web_test=1
else
  scripts/deps.sh --test
fi
jobs=${CRUSH_JOBS:-$(nproc)}
export CRUSH_JOBS=$jobs

# How long each phase took, in wall seconds and in CPU seconds (user and
# system, of every process it ran), printed at the end (and when one fails),
# so a slow CI run shows where its time went; the span says when each ran,
# as some run beside another.
phase_dir=$(mktemp -d)
phase_count=0
phase() {
  local name=$1 start=$SECONDS rc=0 TIMEFORMAT='%U %S' file
  shift
  phase_count=$((phase_count + 1))
  file=$(printf '%s/%02d' "$phase_dir" "$phase_count")
  # `time` reports into the file; the command's own error output goes on to
  # the terminal through descriptor 3.
  { time "$@" 2>&3 3>&-; } 3>&2 2> "$file.cpu" || rc=$?
  printf '%s\t%d\t%d\n' "$name" "$start" "$SECONDS" > "$file"
  return $rc
}
print_phases() {
  local f name start end cpu
  [ -n "$(ls "$phase_dir")" ] || return 0
  echo "test.sh: phases ($jobs jobs; wall s, CPU s, from-to s):"
  for f in "$phase_dir"/[0-9][0-9]; do
    [ -f "$f" ] || continue
    IFS=$'\t' read -r name start end < "$f"
    cpu=$(awk 'NR == 1 { printf "%d", $1 + $2 }' "$f.cpu" 2>/dev/null || echo "?")
    printf '  %-14s %4d s %5s s   %d-%d\n' "$name" $((end - start)) "$cpu" "$start" "$end"
  done
  # Every process this script waited for, the phases and what ran between
  # (`times` into a file: in a pipe it would count the pipe's own shell).
  times > "$phase_dir/times"
  cpu=$(awk 'NR == 2 { split($0, t, /[ms ]+/); print t[1] * 60 + t[2] + t[3] * 60 + t[4] }' "$phase_dir/times")
  printf '  %-14s %4d s %5d s\n' "total" "$SECONDS" "${cpu%.*}"
}

# A phase beside the others: its own process group (ended with the script
# if that stops first), its output only into build-logs/NAME.log, shown when
# `finish` waits for it.
beside=()
beside_phase() {
  local log=$1
  shift
  set -m
  phase "$@" > "$log" 2>&1 &
  set +m
  beside+=($!)
  # The phase counted itself in its own copy of the shell.
  phase_count=$((phase_count + 1))
}
finish() {
  local pid=$1 log=$2 what=$3 rc=0 i
  wait "$pid" || rc=$?
  for i in "${!beside[@]}"; do
    [ "${beside[$i]}" = "$pid" ] && unset 'beside[i]'
  done
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "test.sh: $what failed (its whole output: $log)" >&2
    exit "$rc"
  fi
  cat "$log"
}
on_exit() {
  local pid
  for pid in "${beside[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
  print_phases
  rm -rf "$phase_dir"
}
trap on_exit EXIT

# Every build's output is shown and kept in build-logs/NAME.log, which the
# last step reads for warnings.
logs=build-logs
mkdir -p "$logs"
written=()
logged() {
  local name=$1
  shift
  written+=("$logs/$name.log")
  "$@" 2>&1 | tee "$logs/$name.log"
}

# The web build beside the native build: its link and packing run on one
# core, which the native build's compiles fill. The physics library's source
# package is fetched first, since the desktop build compiles it the same way,
# so the browser test's replay plays natively step for step.
if [ "$web_test" -eq 1 ]; then
  scripts/build_web.sh --fetch-only
  written+=("$logs/web.log")
  beside_phase "$logs/web.log" "web build" scripts/build_web.sh --single-file
  web_pid=${beside[-1]}
  echo "test.sh: the web build runs beside the native build (output: $logs/web.log)"
fi
native_build() {
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j"$jobs"
}
phase "native build" logged "$preset" native_build
[ "$web_test" -eq 1 ] && finish "$web_pid" "$logs/web.log" "the web build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
phase "tests" ctest --test-dir "$build" --output-on-failure -j"$jobs" "${ctest_args[@]}"

# The browser test beside the fuzz build: the test mostly waits on the game's
# time, and the build, at the lowest priority, takes what the browser leaves
# (the page's own tasks are timed: the build must not lengthen them). The
# fuzzers run after both, on cores of their own.
fuzz_build=(tests/fuzz/run.sh --build-only)
if [ "$web_test" -eq 1 ]; then
  beside_phase "$logs/browser-test.log" "browser test" web/test/run.sh
  browser_pid=${beside[-1]}
  fuzz_build=(nice -n 19 "${fuzz_build[@]}")
  echo "test.sh: the browser test runs beside the fuzz build (output: $logs/browser-test.log)"
elif [ "$whole" -eq 1 ]; then
  echo "test.sh: skipped the browser test (no web toolchain or Chromium; scripts/deps.sh --web lists them)"
fi
# The readers of outside data under libFuzzer (a build of their own, build-fuzz/).
if [ "$whole" -eq 1 ]; then
  phase "fuzz build" logged fuzz "${fuzz_build[@]}"
  [ "$web_test" -eq 1 ] && finish "$browser_pid" "$logs/browser-test.log" "the browser test"
  phase "fuzz runs" tests/fuzz/run.sh "$fuzz_seconds"
fi

# A warning of any build of this round fails it: each build is clean, so a
# new warning is seen the day it comes in (compilers, linkers, CMake, emcc).
if grep -HnE '(^|[^[:alnum:]_-])warning:|CMake Warning' "${written[@]}" >&2; then
  echo "test.sh: the builds printed the warnings above (logs in $logs/)" >&2
  exit 1
fi
echo "test.sh: no warning in ${written[*]}"

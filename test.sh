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
test of the web page; then fails if any build printed a warning. At the end
it prints how long each phase took.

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
scripts/deps.sh --web finds their tools. Jobs: one per core (nproc).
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
jobs=$(nproc)

# How long each phase took, printed at the end (and when one fails), so a slow
# CI run shows where its time went.
phases=()
phase() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  phases+=("$(printf '%-14s %4d s' "$name" $((SECONDS - start)))")
}
print_phases() {
  [ ${#phases[@]} -gt 0 ] || return 0
  echo "test.sh: phases (seconds, $jobs jobs):"
  printf '  %s\n' "${phases[@]}"
  echo "  total          $(printf '%4d' "$SECONDS") s"
}
trap print_phases EXIT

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

# The web build first: it fetches the physics library's source package, which
# the desktop build then compiles the same way, so the browser test's replay
# plays natively step for step.
if [ "$web_test" -eq 1 ]; then
  phase "web build" logged web scripts/build_web.sh --single-file
fi
native_build() {
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j"$jobs"
}
phase "native build" logged "$preset" native_build
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
phase "tests" ctest --test-dir "$build" --output-on-failure -j"$jobs" "${ctest_args[@]}"

# The readers of outside data under libFuzzer (a build of their own, build-fuzz/).
if [ "$whole" -eq 1 ]; then
  phase "fuzz build" logged fuzz tests/fuzz/run.sh --build-only
  phase "fuzz runs" tests/fuzz/run.sh "$fuzz_seconds"
fi

if [ "$web_test" -eq 1 ]; then
  phase "browser test" web/test/run.sh
elif [ "$whole" -eq 1 ]; then
  echo "test.sh: skipped the browser test (no web toolchain or Chromium; scripts/deps.sh --web lists them)"
fi

# A warning of any build of this round fails it: each build is clean, so a
# new warning is seen the day it comes in (compilers, linkers, CMake, emcc).
if grep -HnE '(^|[^[:alnum:]_-])warning:|CMake Warning' "${written[@]}" >&2; then
  echo "test.sh: the builds printed the warnings above (logs in $logs/)" >&2
  exit 1
fi
echo "test.sh: no warning in ${written[*]}"

#!/usr/bin/env bash
# Builds everything and runs every test.
#   ./test.sh              the normal build (build/), then the browser test of the web build
#   ./test.sh --sanitize   with address and undefined-behaviour sanitizers (build-sanitize/)
#   ./test.sh -R PATTERN   only the tests whose names match (passed to ctest)
#   ./test.sh --fuzz       the fuzz targets for 60 s each instead of their smoke run (run.sh smoke)
#                          (--fuzz-seconds N sets the time; tests/fuzz/run.sh runs them alone)
set -euo pipefail
cd "$(dirname "$0")"

build=build
# -O1 without debug info: the quickest build whose tests still run fast.
cmake_args=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1")
ctest_args=()
fuzz_seconds=smoke
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build=build-sanitize; cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DCRUSH_SANITIZE=ON); export CRUSH_NO_GL=1 ;;
    -R) ctest_args+=(-R "$2"); shift ;;
    --fuzz) fuzz_seconds=60 ;;
    --fuzz-seconds) fuzz_seconds="$2"; shift ;;
    *) echo "test.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done

# The browser test of the web build runs with the whole suite when its tools
# are there: scripts/deps.sh --web installs them as root (CI); elsewhere the
# test is skipped while they are missing.
web_test=0
if [ "$build" = build ] && [ ${#ctest_args[@]} -eq 0 ] && scripts/deps.sh --web 2>/dev/null; then
  web_test=1
else
  scripts/deps.sh
fi
jobs=$(nproc)
# The web build first: it fetches the physics library's source package, which
# the desktop build then compiles the same way, so the browser test's replay
# plays natively step for step.
if [ "$web_test" -eq 1 ]; then
  scripts/build_web.sh --single-file
fi
cmake -S . -B "$build" "${cmake_args[@]}" -DCRUSH_BENCH=ON > /dev/null
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$jobs" "${ctest_args[@]}"

# The readers of outside data under libFuzzer (a build of their own, build-fuzz/).
if [ "$build" = build ] && [ ${#ctest_args[@]} -eq 0 ]; then
  tests/fuzz/run.sh "$fuzz_seconds"
fi

if [ "$web_test" -eq 1 ]; then
  web/test/run.sh
elif [ "$build" = build ] && [ ${#ctest_args[@]} -eq 0 ]; then
  echo "test.sh: skipped the browser test (no web toolchain or Chromium; scripts/deps.sh --web lists them)"
fi

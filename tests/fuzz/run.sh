#!/usr/bin/env bash
# Builds the fuzz targets (build-fuzz/: clang with libFuzzer, address and
# undefined-behaviour sanitizers) and runs each one for SECONDS from its seed
# corpus, as many at once as there are cores (or CRUSH_JOBS).
#   tests/fuzz/run.sh [SECONDS [TARGET...]]     default: 60 seconds, every target
#   tests/fuzz/run.sh --build-only              only the build
#   tests/fuzz/run.sh smoke [TARGET...]         the short run of ./test.sh: 20 s for the
#                                               readers fuzzed longest, 8 s for the others
# New inputs go to build-fuzz/corpus/TARGET (kept between runs), crashes to
# build-fuzz/artifacts/; rerun one with build-fuzz/tests/fuzz/TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_only=0
if [ "${1:-}" = --build-only ]; then build_only=1; shift; fi
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
case "$seconds" in smoke) ;; '' | *[!0-9]*) echo "run.sh: SECONDS must be a whole number or smoke, got '$seconds'" >&2; exit 2 ;; esac

# Seconds of one target's run.
seconds_of() {
  if [ "$seconds" != smoke ]; then echo "$seconds"; return; fi
  case "$1" in
    scene_fuzz | prefs_fuzz | save_record_fuzz | input_script_fuzz | options_fuzz) echo 20 ;;
    *) echo 8 ;;
  esac
}

build=build-fuzz
jobs=${CRUSH_JOBS:-$(nproc)}
# CMake preset "fuzz" (CMakePresets.json): clang-14, every layer instrumented.
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j"$jobs"
[ "$build_only" -eq 1 ] && exit 0
# Every target tests/fuzz/CMakeLists.txt defines, unless some are named.
[ ${#targets[@]} -eq 0 ] && mapfile -t targets < "$build/tests/fuzz/targets.txt"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts" "$build/logs"

dict_of() {
  case "$1" in
    input_script_fuzz) echo input ;;
    options_fuzz) echo options ;;
    image_fuzz | ogg_fuzz) ;;  # binary formats: the seeds carry their structure
    *) echo json ;;
  esac
}

run_one() {
  local t=$1 max_len=4096 dict
  case "$t" in
    scene_fuzz | ogg_fuzz) max_len=16384 ;;
    replay_fuzz) max_len=32768 ;;  # a recorded run's first checkpoint holds every object
  esac
  dict=$(dict_of "$t")
  mkdir -p "$build/corpus/$t"
  # -timeout: seconds for one input; -rss_limit_mb: the whole process.
  "$build/tests/fuzz/$t" -max_total_time="$(seconds_of "$t")" -timeout=10 -rss_limit_mb=2048 -max_len=$max_len \
    ${dict:+-dict="tests/fuzz/dicts/$dict.dict"} -artifact_prefix="$build/artifacts/$t-" -print_final_stats=1 \
    "$build/corpus/$t" "tests/fuzz/corpus/$t" > "$build/logs/$t.log" 2>&1
}

failed=()
running=0
declare -A pids
for t in "${targets[@]}"; do
  if [ ! -x "$build/tests/fuzz/$t" ]; then echo "run.sh: no fuzz target '$t'" >&2; exit 2; fi
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  pids[$t]=$!
  running=$((running + 1))
done
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    echo "fuzz: $t: $(grep -E '^stat::number_of_executed_units' "$build/logs/$t.log" | awk '{print $2}') inputs in $(seconds_of "$t") s, no fault"
  else
    failed+=("$t")
    echo "fuzz: $t FAILED (log: $build/logs/$t.log)" >&2
    grep -E 'contract broken|ERROR: |SUMMARY: |Test unit written|message:' "$build/logs/$t.log" | head -20 >&2 || true
  fi
done
[ ${#failed[@]} -eq 0 ]

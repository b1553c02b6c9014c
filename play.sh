#!/usr/bin/env bash
# Builds the game and plays it. Options go to the game (see --help).
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCRUSH_TESTS=OFF -DCRUSH_BENCH=OFF > /dev/null
cmake --build build-release -j"$(nproc)" --target crush
exec build-release/app/crush "$@"

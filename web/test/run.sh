#!/usr/bin/env bash
# Runs the browser test on the built page (dist/web; scripts/build_web.sh).
# playwright-core comes from the npm registry through the lockfile, installed
# into build-webtest/ so the source tree stays clean; it drives the Chromium
# on PATH, not a browser of its own.
#   web/test/run.sh [node --test options]
set -euo pipefail
cd "$(dirname "$0")/../.."

modules_dir=build-webtest
mkdir -p "$modules_dir"
if ! cmp -s web/test/package-lock.json "$modules_dir/package-lock.json" || [ ! -d "$modules_dir/node_modules/playwright-core" ]; then
  cp web/test/package.json web/test/package-lock.json "$modules_dir"/
  (cd "$modules_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
export CRUSH_WEBTEST_MODULES="$PWD/$modules_dir/node_modules"
# The level played to a win (level.test.mjs) runs beside the other cases.
exec node --test --test-concurrency=2 "$@" web/test/crush.test.mjs web/test/level.test.mjs

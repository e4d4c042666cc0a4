#!/usr/bin/env bash
# `make check`: every stage of the build and test run, each with its output in a log file
# under check-logs/, and one line per stage on the terminal. A failing stage prints what
# failed (the failing tests, or the end of its log) and stops the run with status 1.
set -uo pipefail
cd "$(dirname "$0")/.."
logs=check-logs
mkdir -p "$logs"
make=${MAKE:-make}

# stage NAME TARGET: runs `make TARGET` into check-logs/NAME.log.
stage() {
  local name=$1 target=$2 log=$logs/$1.log start=$SECONDS
  if "$make" --no-print-directory "$target" >"$log" 2>&1; then
    printf 'check: %-16s ok  (%ds)\n' "$name" $((SECONDS - start))
    # The test runner's own closing line, and the fuzz targets' rates, as they printed them.
    grep -E '^[0-9]+% tests passed|inputs a second' "$log"
    return 0
  fi
  printf 'check: %-16s FAILED (%ds), full output in %s\n' "$name" $((SECONDS - start)) "$log"
  if grep -qE 'tests failed out of' "$log"; then
    grep -E 'tests passed|tests failed out of' "$log" | tail -1
    sed -n '/The following tests FAILED/,$p' "$log"
    # The output of each failing test, as ctest printed it.
    grep -E '\[  FAILED  \]|Failure$|error: |Expected|Which is|actual' "$log" | head -60
  else
    grep -E 'error|Error|FAILED|failed' "$log" | head -40
    echo "--- last lines of $log:"
    tail -30 "$log"
  fi
  exit 1
}

stage deps deps
stage build build
stage tests test
stage man-pages man-check
stage sanitizer-build build-asan
stage sanitizer-tests test-asan
stage fuzz-smoke fuzz-smoke
echo "check: every stage passed"

#!/usr/bin/env bash
# Runs every fuzz target briefly over its seed corpus (fuzz/corpus/<target>/) and prints how
# many inputs a second it ran on one core. Used by `make check`; a long run is:
#   build-fuzz/<target> fuzz/corpus/<target> -max_total_time=3600
# and a campaign on several cores adds -fork=N.
set -euo pipefail
build=$1
seconds=${2:-20}
shopt -s nullglob
for src in fuzz/*.cc; do
  name=$(basename "$src" .cc)
  seeds=fuzz/corpus/$name
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  start=$(date +%s.%N)
  (cd "$work" && "$OLDPWD/$build/$name" -max_total_time="$seconds" -max_len=65536 corpus >fuzz.log 2>&1) || {
    tail -50 "$work/fuzz.log"; echo "fuzz: $name FAILED"; exit 1; }
  end=$(date +%s.%N)
  tail -1 "$work/fuzz.log"
  # "Done N runs in S second(s)": the rate over the whole run, the seed corpus included.
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/fuzz.log")
  awk -v name="$name" -v runs="${runs:-0}" -v s="$start" -v e="$end" \
    'BEGIN { printf "fuzz: %s ran %d inputs in %.1f s: %.0f inputs a second\n", name, runs, e - s, runs / (e - s) }'
  rm -rf "$work"
done

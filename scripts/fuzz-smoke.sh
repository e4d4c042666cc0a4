#!/usr/bin/env bash
# Runs every fuzz target briefly over its seed corpus (fuzz/corpus/<target>/) and prints how
# many inputs a second it ran on one core, beside the rate it is to reach where one is set.
# Used by `make check`; a long run is:
#   build-fuzz/<target> fuzz/corpus/<target> -max_total_time=3600 $FUZZ_OPTIONS
# (FUZZ_OPTIONS as below) and a campaign on several cores adds -fork=N. The fuzz build
# traces comparisons only where the library compares input bytes as numbers (see
# CMakeLists.txt); a campaign with -use_value_profile=1 builds with
# -DKOBS_FUZZ_VALUE_PROFILE=ON, which traces every comparison and indirect call.
#
# The options: inputs grow up to libFuzzer's own limit, the larger of 4096 bytes and the
# largest seed (the import's seeds, the logs of an hour-long run, are all shorter than
# that). A feature counts as rare while fewer than 32 inputs have shown it: with
# libFuzzer's 255, the thousands of features an import corpus holds below that stay on the
# list of rare features that every feature of every run is looked up in, a sixth of the
# import target's time. The corpus directory is not read again every second for inputs
# that other processes found (-reload=0): a run on one core has no such partners, and the
# listing and the stat of every file cost the import target about 1 % of its time (a
# campaign with -jobs=N, whose processes share the directory, leaves the option out).
# Two options that raise the import target's count of inputs and are left out: with
# -entropic_scale_per_exec_time=1 it runs half as many again in 20 s, but mostly the cheap
# inputs, and reaches fewer features in a minute than without; -reduce_inputs=0 gains a
# twentieth in 20 s and loses as much over a minute, as the inputs it keeps grow.
set -euo pipefail
build=$1
seconds=${2:-20}
shopt -s nullglob
# Inputs a second on one core that a target is to reach over its seed corpus.
declare -A goal=([import_fuzz]=10000)
# libFuzzer options of every run (see above); FUZZ_OPTIONS in the environment replaces them.
FUZZ_OPTIONS=${FUZZ_OPTIONS--entropic_feature_frequency_threshold=32 -reload=0}
for src in fuzz/*.cc; do
  name=$(basename "$src" .cc)
  seeds=fuzz/corpus/$name
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  start=$(date +%s.%N)
  (cd "$work" && "$OLDPWD/$build/$name" -max_total_time="$seconds" $FUZZ_OPTIONS corpus >fuzz.log 2>&1) || {
    tail -50 "$work/fuzz.log"; echo "fuzz: $name FAILED"; exit 1; }
  end=$(date +%s.%N)
  tail -1 "$work/fuzz.log"
  # "Done N runs in S second(s)": the rate over the whole run, the seed corpus included.
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/fuzz.log")
  awk -v name="$name" -v runs="${runs:-0}" -v s="$start" -v e="$end" -v goal="${goal[$name]:-}" \
    'BEGIN { printf "fuzz: %s ran %d inputs in %.1f s: %.0f inputs a second%s\n", name, runs, e - s, runs / (e - s),
             goal == "" ? "" : " (goal: " goal ")" }'
  rm -rf "$work"
done

#!/usr/bin/env bash
# Runs every fuzz target briefly over its seed corpus (fuzz/corpus/<target>/).
# Used by `make check`; a long run is: build-fuzz/<target> fuzz/corpus/<target> -max_total_time=3600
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
  (cd "$work" && "$OLDPWD/$build/$name" -max_total_time="$seconds" -max_len=65536 corpus >fuzz.log 2>&1) || {
    tail -50 "$work/fuzz.log"; echo "fuzz: $name FAILED"; exit 1; }
  tail -1 "$work/fuzz.log"
  rm -rf "$work"
done

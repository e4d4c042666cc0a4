#!/usr/bin/env bash
# `make bench`: runs every benchmark program built from bench/*.cc and prints its figures.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
shopt -s nullglob
ran=0
for src in bench/*.cc; do
  name=$(basename "$src" .cc)
  if [ ! -x "$build/$name" ]; then echo "bench: $name was not built"; exit 1; fi
  echo "== $name"
  "$build/$name"
  ran=$((ran + 1))
done
echo "bench: $ran program(s) run"

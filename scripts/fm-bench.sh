#!/usr/bin/env bash
# Benchmarks the FM model at the native rate on the reference streams
# song_excerpt and algorithm4 (machine/ym2203/testing/reference) and a chord sequence:
# ns per native sample from the bench itself, instructions per native
# sample counted by callgrind. Usage: scripts/fm-bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
bench="$build/machine/tavri-fm-bench"
cmake --build "$build" --target tavri-fm-bench >/dev/null
"$bench" 60
seconds=10
samples=$(( seconds / 2 * 110933 ))
for name in song_excerpt algorithm4 chords; do
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='pc98::renderCase*' \
    "$bench" "$seconds" "$name" >/dev/null 2>&1
  ir=$(awk '/^summary:/ {print $2}' "$out")
  rm -f "$out"
  [ "${ir:-0}" -gt 0 ] || { echo "$name: not measured (stream missing?)"; continue; }
  echo "callgrind $name: $ir instructions for $samples native samples: $(( ir / samples )) per sample"
done

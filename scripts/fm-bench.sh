#!/usr/bin/env bash
# Benchmarks the FM model at the native rate on the reference streams
# song_excerpt and algorithm4 (machine/ym2203/testing/reference), a chord sequence, and
# the SSG-EG streams ssgeg_a and ssgeg_b beside themselves with SSG-EG off:
# ns per native sample from the bench itself, instructions per native
# sample counted by callgrind, and what SSG-EG costs as the ratio of the
# two. Usage: scripts/fm-bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
bench="$build/machine/tavri-fm-bench"
cmake --build "$build" --target tavri-fm-bench >/dev/null
"$bench" 60
seconds=10
samples=$(( seconds / 2 * 110933 ))
declare -A perSample
for name in song_excerpt algorithm4 chords ssgeg_a ssgeg_a_off ssgeg_b ssgeg_b_off; do
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='pc98::renderCase*' \
    "$bench" "$seconds" "$name" >/dev/null 2>&1
  ir=$(awk '/^summary:/ {print $2}' "$out")
  rm -f "$out"
  [ "${ir:-0}" -gt 0 ] || { echo "$name: not measured (stream missing?)"; continue; }
  perSample[$name]=$((ir / samples))
  echo "callgrind $name: $ir instructions for $samples native samples: $(( ir / samples )) per sample"
done
for name in ssgeg_a ssgeg_b; do
  on=${perSample[$name]:-} off=${perSample[${name}_off]:-}
  [ -n "$on" ] && [ -n "$off" ] || continue
  awk -v on="$on" -v off="$off" -v n="$name" 'BEGIN { printf "SSG-EG costs: %s %.2f times %s_off\n", n, on / off, n }'
done

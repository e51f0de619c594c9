#!/usr/bin/env bash
# Benchmarks the FM sound at 48 kHz: ns per frame of the whole path (chip
# and resampler, tavri-sound-bench) and of the resampler alone, and their
# instructions per 48 kHz frame as callgrind counts them (no hardware
# counters needed). Usage: scripts/sound-bench.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
bench="$build/machine/tavri-sound-bench"
cmake --build "$build" --target tavri-sound-bench >/dev/null
"$bench" 60
frames=$((seconds * 48000))
native=$((seconds * 3993600 / 72))
count() {  # FUNCTION: instructions inside it
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$1" "$bench" "$seconds" >/dev/null 2>&1
  awk '/^summary:/ {print $2}' "$out"
  rm -f "$out"
}
whole=$(count 'pc98::pullChords*')
chip=$(count 'pc98::Ym2203Fm::render*')
alone=$(count 'pc98::resampleOnly*')
echo "callgrind, instructions per 48 kHz frame:"
echo "  whole path:        $((whole / frames))"
echo "  chip:              $((chip / frames)) ($((chip / native)) per native sample)"
echo "  all but the chip:  $(((whole - chip) / frames))"
echo "  resampler alone:   $((alone / frames))"

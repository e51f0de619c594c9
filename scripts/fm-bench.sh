#!/usr/bin/env bash
# Benchmarks the FM model: the real-time factor of one minute of a
# three-channel chord sequence, and its instructions per native sample
# counted by callgrind. Usage: scripts/fm-bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
bench="$build/machine/tavri-fm-bench"
cmake --build "$build" --target tavri-fm-bench >/dev/null
"$bench" 60
out=$(mktemp)
valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='pc98::renderChords*' "$bench" 60 >/dev/null 2>&1
ir=$(awk '/^summary:/ {print $2}' "$out")
rm -f "$out"
samples=$(( 60 * 3993600 / 72 ))
echo "callgrind: $ir instructions for $samples native samples: $(( ir / samples )) per sample"

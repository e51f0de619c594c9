#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer and the fuzzer's coverage) and runs each for a fixed number of
# executions, starting from its committed corpus fuzz/corpus/NAME.
#
# What a run adds to the corpus stays in BUILD/corpus/NAME. An input that
# breaks a target's rule (or crashes, or hangs) is written to
# BUILD/found/NAME/ and that target's run stops; copy the input into
# fuzz/found/NAME/, where the test of the fuzz inputs runs it from then on.
#
# Usage: scripts/fuzz.sh [BUILD [RUNS [TARGET...]]]
#   BUILD   build folder (default build-fuzz)
#   RUNS    executions per target (default 1000000)
#   TARGET  song voice glyph script options dosname container d88 fat diskimage
#           smf musicxml midikeys (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
runs=${2:-1000000}
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(song voice glyph script options dosname container d88 fat
                                      diskimage smf musicxml midikeys)

# The longest input each target is given: a song of some hundred steps, a
# voice file of some records, a sheet a little longer than 32,000 bytes, a
# script, a command line, a pattern and a name; small disk images and
# volumes; a MIDI file of some hundred notes, a score of some measures,
# and as many keys played as a MIDI file has notes.
declare -A maxLength=([song]=16384 [voice]=4096 [glyph]=33000 [script]=4096 [options]=1024
                      [dosname]=64 [container]=8192 [d88]=8192 [fat]=65536 [diskimage]=131072
                      [smf]=8192 [musicxml]=24576 [midikeys]=4096)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRI_FUZZ=ON -DTAVRI_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "$(nproc)" --target tavri_fuzzers

status=0
summary=""
for t in "${targets[@]}"; do
  [ -n "${maxLength[$t]:-}" ] || { echo "unknown target $t" >&2; exit 2; }
  mkdir -p "$build/corpus/$t" "$build/found/$t"
  log="$build/fuzz_$t.log"
  echo "== $t: $runs executions"
  set +e
  "$build/fuzz/fuzz_$t" -runs="$runs" -seed=1 -max_len="${maxLength[$t]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/found/$t/" \
    "$build/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1
  result=$?
  set -e
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$build/found/$t" -type f | wc -l)
  if [ $result -ne 0 ]; then
    status=1
    tail -n 40 "$log"
  fi
  line=$(printf '%-8s %10s executions %8s per second  exit %d  found %d' \
    "$t" "${executed:-?}" "${rate:-?}" "$result" "$found")
  echo "$line"
  summary+="$line"$'\n'
done
echo
echo "$summary"
exit $status

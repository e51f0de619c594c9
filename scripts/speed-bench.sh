#!/usr/bin/env bash
# The programs' speed, every figure side by side (a measurement, not a
# test; the machine's load shows in the wall times, hardly in their
# ratios, not at all in the instruction counts):
#
# - start-up: `tavri --version`, the first headless screenshot (a script
#   that only takes one) and `tavri-export midi` of a demo song, each as a
#   ratio of its wall time to coreutils' `true` measured in the same
#   rounds (the median of ROUNDS rounds; a round runs each command 20 times
#   in turn); for each its instructions as callgrind counts them (the
#   dynamic loader's among them), the shared libraries it loads and its
#   page faults;
# - the VGM export's time as a share of the WAV export's, of the same song
#   (tavri-export-bench: 1,920 steps, 144 s of music; its outputs go to a
#   fresh folder beside the others, on the disk the temporary folder is on);
# - the machine's lock: the instructions spent in pthread_mutex_lock and
#   _unlock in the screenshot run and in the VGM export of that song;
# - the FM chip: instructions per native sample on song_excerpt and on the
#   SSG-EG streams ssgeg_a and ssgeg_b beside the same streams with SSG-EG
#   off (tavri-fm-bench; the reference streams of
#   machine/ym2203/testing/reference, or TAVRI_FM_REFERENCE).
#
# Usage: scripts/speed-bench.sh [BUILD [BEFORE-BUILD]] [ROUNDS]
# With BEFORE-BUILD (a build of an earlier commit) each figure is given for
# both, before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=()
rounds=5
for arg in "$@"; do
  if [[ $arg =~ ^[0-9]+$ ]]; then rounds=$arg; else builds+=("$(cd "$arg" && pwd)"); fi
done
[ ${#builds[@]} -gt 0 ] || builds=("$root/build")
# Printed in the order before, after.
if [ ${#builds[@]} -eq 2 ]; then builds=("${builds[1]}" "${builds[0]}"); labels=(before after); else labels=(figure); fi
for tool in valgrind perf; do
  command -v $tool >/dev/null || { echo "speed-bench: needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/data/songs/*.SDT "$work/"
cd "$work"
echo "screenshot shot.png" >shot.txt
true=$(command -v true)

commands() {  # BUILD: the start-up commands, one a line (LABEL|COMMAND)
  echo "true|$true"
  echo "tavri --version|$1/host/tavri --version"
  echo "first screenshot|$1/host/tavri --headless --script=shot.txt"
  echo "tavri-export midi|$1/tools/export/tavri-export midi MINUET.SDT out.mid"
}

elapsed() {  # COMMAND...: mean wall time of 20 runs, in ms
  perf stat -r 20 "$@" 2>&1 >/dev/null | awk '/seconds time elapsed/ { printf "%.3f\n", $1 * 1000 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
instructions() {  # COMMAND...: callgrind's count
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>&1
  awk '/^summary:/ { print $2 }' "$work/cg.out"
}
lockInstructions() {  # of the run instructions counted last: those inside the mutex calls
  callgrind_annotate --inclusive=yes "$work/cg.out" 2>/dev/null |
    awk '/pthread_mutex_(lock|unlock)[@ ]/ && !/usercnt/ { gsub(",", "", $1); s += $1 } END { print s + 0 }'
}
libraries() {  # COMMAND...: shared objects the run loads
  LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c "calling init:" || true
}
faults() {  # COMMAND...: page faults
  perf stat -x, -e page-faults "$@" 2>&1 >/dev/null | awk -F, '/page-faults/ { print $1 }'
}

declare -A figure
for b in "${!builds[@]}"; do
  build=${builds[$b]}
  mapfile -t lines < <(commands "$build")
  : >"times$b.txt"
  for _ in $(seq "$rounds"); do
    row=""
    for line in "${lines[@]}"; do
      # shellcheck disable=SC2086
      row="$row $(elapsed ${line#*|})"
    done
    echo "$row" >>"times$b.txt"
  done
  for i in "${!lines[@]}"; do
    label=${lines[$i]%%|*}
    cmd=${lines[$i]#*|}
    ms=$(awk -v c=$((i + 1)) '{ print $c }' "times$b.txt" | median)
    ratio=$(awk -v c=$((i + 1)) '{ printf "%.2f\n", $c / $1 }' "times$b.txt" | median)
    # shellcheck disable=SC2086
    figure["$label wall ms,$b"]=$ms
    figure["$label times true,$b"]=$ratio
    # shellcheck disable=SC2086
    figure["$label instructions,$b"]=$(instructions $cmd)
    # shellcheck disable=SC2086
    figure["$label libraries,$b"]=$(libraries $cmd)
    # shellcheck disable=SC2086
    figure["$label page faults,$b"]=$(faults $cmd)
    if [ "$label" = "first screenshot" ]; then figure["$label lock instructions,$b"]=$(lockInstructions); fi
  done

  # A fresh folder for each build: outputs of a run before, replaced while
  # the system still writes the last ones back, would weigh in.
  exports=$(mktemp -d "$work/exports.XXXXXX")
  bench=$("$build/tools/export/tavri-export-bench" 5 "$exports" 2>&1 | tail -n 1)
  figure["export WAV s,$b"]=$(echo "$bench" | sed -n 's/.*WAV \([0-9.]*\) s.*/\1/p')
  figure["export VGM s,$b"]=$(echo "$bench" | sed -n 's/.*VGM \([0-9.]*\) s.*/\1/p')
  figure["export VGM / WAV,$b"]=$(echo "$bench" | sed -n 's/.*(\([0-9.]*\) of the WAV.*/\1/p')
  figure["export VGM instructions,$b"]=$(instructions "$build/tools/export/tavri-export" vgm "$exports/LONG.SDT" long.vgm)
  figure["export VGM lock instructions,$b"]=$(lockInstructions)
  rm -rf "$exports"

  seconds=4
  samples=$((seconds / 2 * 110933))
  for name in song_excerpt ssgeg_a ssgeg_a_off ssgeg_b ssgeg_b_off; do
    valgrind --tool=callgrind --callgrind-out-file="$work/fm.out" --toggle-collect='pc98::renderCase*' \
      "$build/machine/tavri-fm-bench" "$seconds" "$name" >/dev/null 2>&1 || true
    ir=$(awk '/^summary:/ { print $2 }' "$work/fm.out" 2>/dev/null)
    figure["FM $name instructions a sample,$b"]=$(( ${ir:-0} / samples ))
  done
  for name in ssgeg_a ssgeg_b; do
    figure["FM $name / ${name}_off,$b"]=$(awk -v on="${figure["FM $name instructions a sample,$b"]}" \
      -v off="${figure["FM ${name}_off instructions a sample,$b"]}" 'BEGIN { printf "%.2f", off ? on / off : 0 }')
  done
done

rows=()
for label in "tavri --version" "first screenshot" "tavri-export midi" "true"; do
  for what in "times true" "wall ms" instructions libraries "page faults"; do
    [ "$label" = true ] && [ "$what" = "times true" ] && continue
    rows+=("$label $what")
  done
done
rows+=("first screenshot lock instructions" "export WAV s" "export VGM s" "export VGM / WAV"
       "export VGM instructions" "export VGM lock instructions"
       "FM song_excerpt instructions a sample" "FM ssgeg_a instructions a sample"
       "FM ssgeg_a_off instructions a sample" "FM ssgeg_a / ssgeg_a_off"
       "FM ssgeg_b instructions a sample" "FM ssgeg_b_off instructions a sample"
       "FM ssgeg_b / ssgeg_b_off")
printf "%-40s" ""
for l in "${labels[@]}"; do printf " %14s" "$l"; done
printf "\n"
for r in "${rows[@]}"; do
  printf "%-40s" "$r"
  for b in "${!builds[@]}"; do printf " %14s" "${figure["$r,$b"]:-}"; done
  printf "\n"
done
echo "(wall times: median of $rounds rounds of 20 runs; goals: tavri --version at most 3 times true," \
  "the first screenshot 4, tavri-export midi 3; the VGM export 0.05 of the WAV's time;" \
  "an SSG-EG stream 1.3 times the same without it)"

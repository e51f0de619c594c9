#!/usr/bin/env bash
# Measures the window under Xvfb: start-up to the first frames, the idle
# editor's CPU time, and the time from input to the frame that shows it.
# The editor's TAVRI_WINDOW_TRACE lines give the moments of its frames and
# of the input it handed over, on the wall clock.
#
# Usage: scripts/window-bench.sh [BUILD] [IDLE-SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
idleSeconds=${2:-30}
tavri=$build/host/tavri
probe=$build/host/sdl/tavri-window-probe
work=$(mktemp -d)
trap 'kill ${editor:-} $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$root"/data/songs/*.SDT "$root/data/新規.SDT" "$work/"
cd "$work"

exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 10 display <&3
export DISPLAY=:$display

now() { date +%s%6N; }
start() {  # start TRACE: the editor in the background, its window id in $window
  rm -f "$1"
  TAVRI_WINDOW_TRACE=$1 "$tavri" >/dev/null 2>&1 &
  editor=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI( |$)' | head -1)
}
stop() {
  "$probe" close "$window"
  wait "$editor" || true
  editor=
}
# The first trace line at or after a moment whose text starts with WHAT.
firstAfter() { awk -v t="$2" -v w="$3" '$1 >= t && index(substr($0, length($1) + 2), w) == 1 { print $1; exit }' "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
maximum() { sort -n | tail -1; }

echo "== start-up (5 runs): process start to the window's first frame and to the editor's screen"
: >shown.txt
: >screen.txt
for run in 1 2 3 4 5; do
  t0=$(now)
  start trace.txt
  for _ in $(seq 100); do grep -q "frame on" trace.txt 2>/dev/null && break; sleep 0.05; done
  echo $((($(firstAfter trace.txt "$t0" "frame off") - t0) / 1000)) >>shown.txt
  echo $((($(firstAfter trace.txt "$t0" "frame on") - t0) / 1000)) >>screen.txt
  stop
done
echo "window shown:    median $(median <shown.txt) ms, max $(maximum <shown.txt) ms"
echo "editor's screen: median $(median <screen.txt) ms, max $(maximum <screen.txt) ms"

echo "== idle: the editor with the pointer still, CPU time over $idleSeconds s"
start trace.txt
xdotool mousemove --window "$window" 640 400
sleep 2
ticks() { awk '{ print $14 + $15 }' "/proc/$editor/stat"; }
before=$(ticks)
sleep "$idleSeconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$idleSeconds" \
  'BEGIN { printf "idle CPU: %.2f %% of one core (%.2f s in %d s)\n", 100 * t / hz / s, t / hz, s }'

echo "== input to frame: 40 pointer moves, 100 ms apart"
: >toframe.txt
: >sendtoframe.txt
for i in $(seq 40); do
  t0=$(now)
  xdotool mousemove --window "$window" $((100 + (i * 37) % 1100)) $((100 + (i * 53) % 600))
  sleep 0.1
  input=$(firstAfter trace.txt "$t0" "input")
  frame=$(firstAfter trace.txt "${input:-$t0}" "frame on")
  [ -n "$input" ] && [ -n "$frame" ] || continue
  echo $((frame - input)) >>toframe.txt
  echo $((frame - t0)) >>sendtoframe.txt
done
echo "input handed over to frame presented: median $(median <toframe.txt) us, max $(maximum <toframe.txt) us ($(wc -l <toframe.txt) moves)"
echo "xdotool started to frame presented:   median $(median <sendtoframe.txt) us, max $(maximum <sendtoframe.txt) us"

echo "== click on the staff to frame: 20 quarter notes, each in a column of its own"
: >clicktoframe.txt
first=0
clicks=0
"$probe" capture "$window" before.png
for i in $(seq 20); do
  column=$((i % 24))
  row=$(((i / 24) * 176))
  x=$(((60 + 24 * column) * 2))
  y=$(((100 + row) * 2))
  xdotool mousemove --window "$window" "$x" "$y"
  sleep 0.15
  t0=$(now)
  xdotool click 1
  sleep 0.15
  input=$(firstAfter trace.txt "$t0" "input")
  frame=$(firstAfter trace.txt "${input:-$t0}" "frame on")
  frames=$(awk -v t="$t0" '$1 >= t && $2 == "frame"' trace.txt | wc -l)
  "$probe" capture "$window" after.png
  clicks=$((clicks + 1))
  # One frame came after the click, and the screen now differs: the note
  # was in the first frame presented.
  if [ "$frames" -eq 1 ] && ! cmp -s before.png after.png; then first=$((first + 1)); fi
  [ -n "$input" ] && [ -n "$frame" ] && echo $((frame - input)) >>clicktoframe.txt
  mv after.png before.png
done
echo "click handed over to frame presented: median $(median <clicktoframe.txt) us, max $(maximum <clicktoframe.txt) us"
echo "note in the first frame after the click: $first of $clicks clicks"
stop

#!/usr/bin/env bash
# Measures what the editor costs when it does nothing, and how long it
# takes to start (a measurement, not a test; the machine's load shows in
# the spread).
#
# - start-up: RUNS headless runs of a script that only takes a screenshot;
#   from the process's start (execve) to the screenshot's file being in
#   place (its rename), as strace sees the two moments.
# - idle: the window under Xvfb with the pointer still, IDLE seconds, RUNS
#   times, once with SDL's dummy sound device (a device that plays, paced
#   like a real one) and once with none (the ALSA driver finds no card
#   here and the run is silent): CPU time as a share of one core, and
#   wake-ups a second (context switches of all its threads).
#
# Usage: scripts/idle-startup-bench.sh [BUILD] [RUNS] [IDLE-SECONDS]
# (IDLE-SECONDS 0: the start-up alone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
idleSeconds=${3:-30}
tavri=$build/host/tavri
probe=$build/host/sdl/tavri-window-probe
work=$(mktemp -d)
trap 'kill ${editor:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$root"/data/songs/*.SDT "$root/data/新規.SDT" "$work/"
cd "$work"

spread() {  # values on standard input: median, least, most
  sort -g | awk '{ v[NR] = $1 } END { printf "median %s, min %s, max %s (%d runs)", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}

echo "== start-up: process start to the first headless screenshot"
echo "screenshot shot.png" >shot.txt
: >startup.txt
for _ in $(seq "$runs"); do
  rm -f shot.png
  strace -f --seccomp-bpf -ttt -e trace=execve,rename,renameat,renameat2 -o trace.txt \
    "$tavri" --headless --script=shot.txt >/dev/null 2>&1
  awk 'NR == 1 { t = $2 } /rename/ { printf "%.1f\n", ($2 - t) * 1000; exit }' trace.txt >>startup.txt
done
echo "start-up: $(spread <startup.txt) ms"

[ "$idleSeconds" -gt 0 ] || exit 0
exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r -t 10 display <&3
export DISPLAY=:$display

# The sum over the editor's threads of a field of /proc/PID/task/*/status.
threadSum() { cat /proc/"$editor"/task/*/status 2>/dev/null | awk -v f="$1:" '$1 == f { s += $2 } END { print s + 0 }'; }
switches() { echo $(($(threadSum voluntary_ctxt_switches) + $(threadSum nonvoluntary_ctxt_switches))); }
ticks() { awk '{ print $14 + $15 }' "/proc/$editor/stat"; }

idle() {  # LABEL: RUNS idle measurements with the environment as it is
  : >cpu.txt
  : >wakeups.txt
  for _ in $(seq "$runs"); do
    "$tavri" --songs=. --recovery=off >/dev/null 2>&1 &
    editor=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI( |$)' | head -1)
    xdotool mousemove --window "$window" 640 400
    sleep 2
    local t0 s0
    t0=$(ticks)
    s0=$(switches)
    sleep "$idleSeconds"
    local t1 s1
    t1=$(ticks)
    s1=$(switches)
    awk -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v s="$idleSeconds" 'BEGIN { printf "%.2f\n", 100 * t / hz / s }' >>cpu.txt
    awk -v n=$((s1 - s0)) -v s="$idleSeconds" 'BEGIN { printf "%.1f\n", n / s }' >>wakeups.txt
    "$probe" close "$window"
    wait "$editor" || true
    editor=
  done
  echo "idle, $1: CPU $(spread <cpu.txt) % of a core"
  echo "idle, $1: wake-ups $(spread <wakeups.txt) a second"
}

echo "== idle: $idleSeconds s with the pointer still"
SDL_AUDIODRIVER=dummy idle "dummy sound device"
SDL_AUDIODRIVER=alsa idle "no sound device"

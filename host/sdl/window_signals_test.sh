#!/usr/bin/env bash
# The window ends on SIGHUP (its terminal closed), SIGTERM and SIGINT as
# when it is closed: the program keyed out of its loop, the WAV of the run
# with its true length, exit status 128 + the signal.
# Usage: window_signals_test.sh TAVRI. Exit status 77 (skipped) when Xvfb
# cannot start.
set -u
tavri=$(realpath "$1")
. "$(dirname "$0")/../../testing/harness.sh"
# State and settings of the test's own: a song kept at the end goes there.
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
xvfbPid=$!
read -r -t 10 display <&3 || { echo "SKIP: Xvfb cannot start: $(cat "$work/xvfb.log")"; exit 77; }
export DISPLAY=:$display
at_exit 'kill $xvfbPid 2>/dev/null; [ -n "${editorPid:-}" ] && kill -KILL $editorPid 2>/dev/null'

for signal in HUP TERM INT; do
  rm -f "$work/run.wav"
  (cd "$work" && exec "$tavri" --wav=run.wav >stdout.txt 2>stderr.txt) &
  editorPid=$!
  timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI' >/dev/null ||
    fail "SIG$signal: no window came up: $(cat "$work/stderr.txt")"
  sleep 0.5
  kill -$signal $editorPid
  for i in $(seq 50); do kill -0 $editorPid 2>/dev/null || break; sleep 0.1; done
  wait $editorPid
  status=$?
  editorPid=
  case $signal in TERM) want=143 ;; INT) want=130 ;; HUP) want=129 ;; esac
  [ $status = $want ] || fail "SIG$signal: exit status $status, wanted $want: $(cat "$work/stderr.txt")"
  size=$(stat -c %s "$work/run.wav" 2>/dev/null || echo 0)
  header=$(od -An -tu4 -j40 -N4 "$work/run.wav" 2>/dev/null | tr -d ' ')
  [ "$size" -gt 44 ] && [ "$header" = $((size - 44)) ] ||
    fail "SIG$signal: the WAV's header says ${header:-nothing} bytes over $((size - 44))"
  grep -q "TAVRI.EXE Ver.1.06" "$work/stdout.txt" || fail "SIG$signal: the program did not end its own way"
done

finish

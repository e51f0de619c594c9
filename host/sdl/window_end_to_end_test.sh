#!/usr/bin/env bash
# The editor in its real window under Xvfb, driven by real X pointer and
# key events (xdotool), against the headless runner given the same steps:
# every screenshot of the window, scaled back, must have the headless
# screenshot's pixels, and both runs must leave the same song files.
#
# Usage: window_end_to_end_test.sh TAVRI PROBE SCRIPT DATA [OUT]
#   SCRIPT  steps in the headless script language; the window replays move,
#           down, up, click, wait, key, type and screenshot, and acts on
#           "#! window W H" lines (comments to the headless runner) by
#           resizing the window, so that what follows goes through the
#           letterbox, and "#! file NAME" lines: both runs must have written
#           that file
#   DATA    the data folder (songs/ and 新規.SDT are copied into each run)
#   OUT     where the screenshots stay (default: ./window_end_to_end)
# Exit status 77 (skipped) when Xvfb cannot start.
set -u
tavri=$(realpath "$1") probe=$(realpath "$2") script=$(realpath "$3") data=$(realpath "$4")
out=${5:-$PWD/window_end_to_end}
rm -rf "$out" && mkdir -p "$out/headless" "$out/window"
out=$(cd "$out" && pwd)
. "$(dirname "$0")/../../testing/harness.sh"
# A state folder of the test's own: songs the window keeps go there.
export XDG_STATE_HOME="$out/state"
# And no settings of the user's.
export XDG_CONFIG_HOME="$out/config" XDG_CONFIG_DIRS="$out/config"
recovered="$XDG_STATE_HOME/tavri/recovered"

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# A song folder like a user's: the demo songs and the new-name entry.
songFolder() {
  cp "$data"/songs/*.SDT "$data/新規.SDT" "$1/"
}
songFolder "$out/headless"
songFolder "$out/window"

# The headless run: its screenshots are the expected pictures. It follows
# the play, as the window does by default.
(cd "$out/headless" && "$tavri" --headless --follow=on --script="$script" >stdout.txt 2>stderr.txt)
status=$?
[ $status -eq 0 ] || fail "headless run: exit status $status: $(cat "$out/headless/stderr.txt")"

# An X server of our own, on a display number it picks.
exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>"$out/xvfb.log")
xvfbPid=$!
read -r -t 10 display <&3 || { echo "SKIP: Xvfb cannot start: $(cat "$out/xvfb.log")"; exit 77; }
export DISPLAY=:$display
at_exit 'kill $xvfbPid 2>/dev/null; [ -n "${editorPid:-}" ] && kill $editorPid 2>/dev/null'

# The window, at the scale that fits the 1600 x 1000 desktop: 2.
(cd "$out/window" && exec "$tavri" >stdout.txt 2>stderr.txt) &
editorPid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI( |$)' | head -1)
[ -n "$window" ] || { fail "no window came up: $(cat "$out/window/stderr.txt")"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 800 ] || fail "window is ${WIDTH}x$HEIGHT, wanted 1280x800"
# Where the screen is in the window: the largest whole scale, centred.
place() {
  scale=$(($1 / 640 < $2 / 400 ? $1 / 640 : $2 / 400))
  left=$((($1 - 640 * scale) / 2))
  top=$((($2 - 400 * scale) / 2))
}
place "$WIDTH" "$HEIGHT"
xdotool mousemove --window "$window" 10 10 windowfocus --sync "$window"

lastPoint=""
pointTo() {
  lastPoint="$1 $2"
  xdotool mousemove --window "$window" $((left + $1 * scale + scale / 2)) $((top + $2 * scale + scale / 2))
}
# The pointer once more where it was sent last, by way of the pixel beside
# it so that X reports a motion: a move that reached the window before it
# had taken a new size was mapped through the old one.
pointAgain() {
  [ -n "$lastPoint" ] || return 0
  set -- $lastPoint
  xdotool mousemove --window "$window" $((left + $1 * scale + scale / 2 + 1)) $((top + $2 * scale + scale / 2))
  pointTo "$1" "$2"
}
resize() {
  # At the desktop's corner, so that the whole window can be read back.
  xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" "$1" "$2"
  place "$1" "$2"
}
buttonOf() { [ "${1:-left}" = right ] && echo 3 || echo 1; }
pause() { sleep "$(awk "BEGIN { print $1 / 1000 }")"; }
keyName() {
  case $1 in
    ESC) echo Escape ;; RETURN) echo Return ;; UP) echo Up ;; DOWN) echo Down ;;
    LEFT) echo Left ;; RIGHT) echo Right ;; BS) echo BackSpace ;; F[0-9]*) echo "$1" ;;
    SPACE) echo space ;; SHIFT+SPACE) echo shift+space ;; PAGEDOWN) echo Next ;;
    PAGEUP) echo Prior ;; HOME) echo Home ;; END) echo End ;;
    CTRL+[A-Z]) echo "ctrl+$(echo "${1#CTRL+}" | tr A-Z a-z)" ;;
    *) return 1 ;;
  esac
}
# The window's screen until it shows what the headless run showed (the
# window's program runs on its own clock), at most 5 s.
screenshot() {
  local file=$1 expected="$out/headless/$1" shot="$out/window/$1" deadline=$((SECONDS + 5))
  while :; do
    "$probe" capture "$window" "$shot" || { fail "$file: the window could not be read"; return; }
    cmp -s "$shot" "$expected" && return
    [ $SECONDS -ge $deadline ] && { fail "$file: the window differs from the headless screen"; return; }
    # The pointer sent again, and time for the window to show where it came
    # to rest: read at once, it may still stand where the first move put it.
    pointAgain
    sleep 0.2
  done
}

expectedFiles=()
line=0
while IFS= read -r text || [ -n "$text" ]; do
  line=$((line + 1))
  if [[ $text =~ ^#!\ window\ ([0-9]+)\ ([0-9]+) ]]; then
    resize "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    continue
  fi
  if [[ $text =~ ^#!\ file\ (.+)$ ]]; then
    expectedFiles+=("${BASH_REMATCH[1]}")
    continue
  fi
  text=${text%%#*}
  read -r command args <<<"$text"
  set -- $args
  case ${command:-} in
    "") ;;
    move) pointTo "$1" "$2" ;;
    down) xdotool mousedown "$(buttonOf "$1")" ;;
    up) xdotool mouseup "$(buttonOf "$1")" ;;
    click)  # one xdotool for the press and the release: they keep their 50 ms
      pointTo "$1" "$2"
      xdotool mousedown "$(buttonOf "${3:-}")" sleep 0.05 mouseup "$(buttonOf "${3:-}")" sleep 0.05 ;;
    wait) pause "$1" ;;
    key) for k in "$@"; do
           name=$(keyName "$k") || { fail "line $line: no X key for $k"; continue; }
           xdotool key "$name"
         done ;;
    type) xdotool type --delay 30 -- "${args}" ;;
    screenshot) screenshot "$1" ;;
    text) ;;  # the window has no text dump
    *) fail "line $line: unknown command $command" ;;
  esac
done <"$script"

# Closing the window ends the run as a lone ESC does.
"$probe" close "$window"
for _ in $(seq 50); do kill -0 $editorPid 2>/dev/null || break; sleep 0.1; done
if kill -0 $editorPid 2>/dev/null; then
  fail "the editor still runs after its window was closed"
else
  wait $editorPid
  status=$?
  [ $status -eq 0 ] || fail "window run: exit status $status: $(cat "$out/window/stderr.txt")"
fi
editorPid=
grep -q "TAVRI.EXE Ver.1.06" "$out/window/stdout.txt" || fail "no version banner at the end"

# Closed while the editor waits for a click (the quit command's
# confirmation): the lone ESCs that follow do not reach it, and the window
# gives up after 2 s with exit status 3.
(cd "$out/window" && exec "$tavri" >stdout-closed.txt 2>stderr-closed.txt) &
editorPid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI( |$)' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
place "$WIDTH" "$HEIGHT"
xdotool mousemove --window "$window" 10 10 windowfocus --sync "$window"
pointTo 590 8
xdotool click 1
sleep 0.5
"$probe" close "$window"
closed=$SECONDS
for _ in $(seq 60); do kill -0 $editorPid 2>/dev/null || break; sleep 0.1; done
if kill -0 $editorPid 2>/dev/null; then
  fail "the editor still runs 6 s after its window was closed in a confirmation"
else
  wait $editorPid
  status=$?
  [ $status -eq 3 ] || fail "closed in a confirmation: exit status $status, wanted 3"
  grep -q "did not end" "$out/window/stderr-closed.txt" || fail "closed in a confirmation: no message"
  [ $((SECONDS - closed)) -le 4 ] || fail "closed in a confirmation: $((SECONDS - closed)) s to end"
fi
editorPid=

[ -z "$(ls "$recovered" 2>/dev/null)" ] || fail "runs with nothing unsaved kept $(ls "$recovered")"

# The title names the song as the file list shows it, " *" while it has
# changes not saved, and the songs folder (absolute, the home folder as ~).
songsPlace=$(cd "$out/window" && pwd -P)
homePlace=$(cd "${HOME:-/nonexistent}" 2>/dev/null && pwd -P)
case $songsPlace in
  "$homePlace") songsPlace="~" ;;
  "$homePlace"/*) [ "$homePlace" != / ] && songsPlace="~${songsPlace#"$homePlace"}" ;;
esac
titleBecomes() {  # titleBecomes TITLE: the window's title within 3 s
  local deadline=$((SECONDS + 3)) got
  while :; do
    got=$(xdotool getwindowname "$window")
    [ "$got" = "$1" ] && return 0
    [ $SECONDS -ge $deadline ] && { fail "the title is '$got', wanted '$1'"; return 1; }
    sleep 0.1
  done
}

# A song named on the command line: its name in the title once loaded, the
# mark after a note is placed.
(cd "$out/window" && exec "$tavri" MINUET.SDT >stdout-named.txt 2>stderr-named.txt) &
editorPid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI( |$)' | head -1)
if [ -n "$window" ]; then
  eval "$(xdotool getwindowgeometry --shell "$window")"
  place "$WIDTH" "$HEIGHT"
  titleBecomes "TAVRI - MINUET.SDT - $songsPlace"
  xdotool mousemove --window "$window" 10 10 windowfocus --sync "$window"
  pointTo 84 95
  sleep 0.2
  xdotool click 1
  titleBecomes "TAVRI - MINUET.SDT * - $songsPlace"
  # The erase command, confirmed: the new song, nothing to save.
  pointTo 560 8
  xdotool click 1
  sleep 0.3
  pointTo 300 300
  xdotool click 1
  titleBecomes "TAVRI - new song - $songsPlace"
  "$probe" close "$window"
  for _ in $(seq 50); do kill -0 $editorPid 2>/dev/null || break; sleep 0.1; done
else
  fail "the editor's window did not appear for the named song"
fi
kill $editorPid 2>/dev/null
wait $editorPid
editorPid=
rm -f "$recovered"/*.SDT  # the erase is a change undo could take back: the song was kept

# Two notes, the second taken back and made again by the keys (Ctrl+Z,
# Ctrl+Y, Ctrl+Shift+Z) and taken back at last; the window closed with the
# first note unsaved: the song is kept in the state folder, and the next
# start says so on the terminal and in its title.
(cd "$out/window" && exec "$tavri" >stdout-unsaved.txt 2>stderr-unsaved.txt) &
editorPid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI( |$)' | head -1)
[ -n "$window" ] || fail "the editor's window did not appear for the unsaved run"
eval "$(xdotool getwindowgeometry --shell "$window")"
place "$WIDTH" "$HEIGHT"
titleBecomes "TAVRI - new song - $songsPlace"
xdotool mousemove --window "$window" 10 10 windowfocus --sync "$window"
for x in 84 108; do
  pointTo $x 95
  sleep 0.2
  xdotool click 1
  sleep 0.3
done
titleBecomes "TAVRI - new song * - $songsPlace"
for keys in ctrl+z ctrl+y ctrl+z ctrl+shift+z ctrl+z; do
  xdotool key $keys
  sleep 0.3
done
"$probe" close "$window"
for _ in $(seq 50); do kill -0 $editorPid 2>/dev/null || break; sleep 0.1; done
wait $editorPid
status=$?
editorPid=
[ $status -eq 0 ] || fail "closed unsaved: exit status $status: $(cat "$out/window/stderr-unsaved.txt")"
kept=$(ls "$recovered"/*.SDT 2>/dev/null)
if [ "$(echo "$kept" | grep -c .)" != 1 ]; then
  fail "closed unsaved: kept '$kept', wanted one song"
else
  printf ' 120   0   0\r\n%s\r\n%s\r\n' \
    '    0  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0' \
    '    5  c    0  0    0  0    0  0    0  0    0  0    0  0    0  0' >"$out/kept.expected"
  cmp -s "$kept" "$out/kept.expected" || fail "closed unsaved: the kept song is $(cat -A "$kept")"
fi
(cd "$out/window" && exec "$tavri" >stdout-told.txt 2>stderr-told.txt) &
editorPid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI - recovered song: ' | head -1)
[ -n "$window" ] || fail "the next start's title tells of no recovered song"
grep -qF "a song was kept when the editor ended unsaved: $kept" "$out/window/stdout-told.txt" ||
  fail "the next start told nothing on the terminal: $(cat "$out/window/stdout-told.txt")"
[ -n "$window" ] && "$probe" close "$window"
for _ in $(seq 50); do kill -0 $editorPid 2>/dev/null || break; sleep 0.1; done
kill $editorPid 2>/dev/null
wait $editorPid
editorPid=

# Ended by a signal with a note unsaved (SIGTERM; SIGHUP when the terminal
# it was started from closes): the song is kept as when the window closes.
for signal in TERM HUP; do
  rm -f "$recovered"/*.SDT
  (cd "$out/window" && exec "$tavri" >stdout-$signal.txt 2>stderr-$signal.txt) &
  editorPid=$!
  window=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI( |$)' | head -1)
  [ -n "$window" ] || fail "the editor's window did not appear for the SIG$signal run"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  place "$WIDTH" "$HEIGHT"
  xdotool mousemove --window "$window" 10 10 windowfocus --sync "$window"
  pointTo 84 95
  sleep 0.2
  xdotool click 1
  sleep 0.5
  kill -$signal $editorPid
  for _ in $(seq 50); do kill -0 $editorPid 2>/dev/null || break; sleep 0.1; done
  kill -9 $editorPid 2>/dev/null
  wait $editorPid
  editorPid=
  kept=$(ls "$recovered"/*.SDT 2>/dev/null)
  if [ "$(echo "$kept" | grep -c .)" != 1 ]; then
    fail "ended by SIG$signal: kept '$kept', wanted one song"
  else
    cmp -s "$kept" "$out/kept.expected" || fail "ended by SIG$signal: the kept song is $(cat -A "$kept")"
  fi
done

# Both runs wrote the same songs.
for name in "${expectedFiles[@]}"; do
  [ -e "$out/headless/$name" ] || fail "the headless run wrote no $name"
  [ -e "$out/window/$name" ] || fail "the window run wrote no $name"
done
for song in "$out"/headless/*.SDT; do
  name=$(basename "$song")
  cmp -s "$song" "$out/window/$name" || fail "song $name differs between the runs"
done
for song in "$out"/window/*.SDT; do
  [ -e "$out/headless/$(basename "$song")" ] || fail "only the window wrote $(basename "$song")"
done

finish

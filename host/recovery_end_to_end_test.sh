#!/usr/bin/env bash
# The song kept when the editor ends unsaved, with the tavri executable
# run headless with --recovery=on over a state folder of the test's own:
# an end by ESC keeps the song (and the copy loads as the same song), the
# next start tells of it, a run killed with SIGKILL leaves the copy of 30 s
# before at most, a run with nothing unsaved leaves none, and the songs
# folder gets nothing unasked; a file-size limit while keeping and a
# recovered folder that is a link end the run with status 4 and lose
# nothing else. Usage: recovery_end_to_end_test.sh TAVRI DATA
set -u
tavri=$(realpath "$1") data=$(realpath "$2")
. "$(dirname "$0")/../testing/harness.sh"
at_exit '[ -n "${editorPid:-}" ] && kill -9 $editorPid 2>/dev/null'
export XDG_STATE_HOME="$work/state"
recovered="$XDG_STATE_HOME/tavri/recovered"

# run FOLDER SCRIPT: the editor headless in a songs folder of its own.
run() {
  mkdir -p "$work/$1"
  printf '%b' "$2" >"$work/$1.script"
  (cd "$work/$1" && "$tavri" --headless --recovery=on --fm=off --data-dir="$data" \
      --script="$work/$1.script" >"$work/$1.out" 2>"$work/$1.err")
  local status=$?
  [ $status -eq 0 ] || fail "$1: exit status $status: $(cat "$work/$1.err")"
}
copies() { ls "$recovered"/*.SDT 2>/dev/null | wc -l; }
onlyAsked() {  # onlyAsked FOLDER [NAME]: the songs folder holds nothing else
  local extra
  extra=$(ls -A "$work/$1" | grep -v -x -F -e "${2:-/}")
  [ -z "$extra" ] || fail "$1: written into the songs folder: $extra"
}

empty='    0  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n'
# A quarter in step 1 at position 12, then a sharp quarter in step 2.
oneNote=' 120   0   0\r\n'"$empty"'    5  c    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n'
twoNotes="$oneNote"'  205  8    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n'
printf '%b' "$oneNote" >"$work/one.expected"
printf '%b' "$twoNotes" >"$work/two.expected"

# Nothing unsaved: no edit; an edit taken back; a song saved.
run clean 'wait 100\n'
run undone 'wait 100\nclick 84 95\nwait 100\nkey 0x1A\nwait 100\n'
run saved 'wait 100\nclick 84 95\nclick 520 8\nwait 100\nclick 140 184\nwait 100\ntype KEPT\nkey RETURN\nwait 100\nclick 300 300\nwait 100\n'
[ "$(copies)" = 0 ] || fail "runs with nothing unsaved left $(copies) copies"
onlyAsked saved KEPT.SDT

# Ended by ESC with two notes unsaved: one copy, in the state folder only.
run ended 'wait 100\nclick 84 95\nclick 599 375\nclick 108 79\nwait 100\n'
[ "$(copies)" = 1 ] || fail "the ESC end left $(copies) copies, wanted 1"
copy=$(ls "$recovered"/*.SDT 2>/dev/null | head -1)
case "$(basename "$copy")" in
  20[0-9][0-9]-[01][0-9]-[0-3][0-9]_[0-2][0-9]-[0-5][0-9]-[0-5][0-9]_untitled.SDT) ;;
  *) fail "the copy's name: $(basename "$copy")" ;;
esac
cmp -s "$copy" "$work/two.expected" || fail "the copy is not the song: $(cat -A "$copy")"
onlyAsked ended

# Ended by the quit command, and ended by the runner inside the erase
# question (it gives up 10 s after the script, status 3): the song kept
# all the same. (Each takes the place of the copy before.)
for way in quit gaveUp; do
  rm -f "$recovered"/*.SDT
  mkdir -p "$work/$way"
  if [ $way = quit ]; then
    printf 'wait 100\nclick 84 95\nclick 599 375\nclick 108 79\nclick 590 8\nwait 100\nclick 300 300\nwait 100\n' >"$work/$way.script"
  else
    printf 'wait 100\nclick 84 95\nclick 599 375\nclick 108 79\nclick 560 8\nwait 100\n' >"$work/$way.script"
  fi
  (cd "$work/$way" && "$tavri" --headless --recovery=on --fm=off --data-dir="$data" \
      --script="$work/$way.script" >"$work/$way.out" 2>"$work/$way.err")
  status=$?
  [ $status -eq "$([ $way = quit ] && echo 0 || echo 3)" ] || fail "$way: exit status $status"
  [ "$(copies)" = 1 ] || fail "$way: $(copies) copies, wanted 1"
  cmp -s "$(ls "$recovered"/*.SDT 2>/dev/null | head -1)" "$work/two.expected" || fail "$way: the copy is not the song"
done
copy=$(ls "$recovered"/*.SDT 2>/dev/null | head -1)

# The next start tells of it and where; the copy loads as the same song
# and saves to the same bytes; with that, nothing is unsaved.
mkdir -p "$work/loaded" && cp "$copy" "$work/loaded/REC.SDT"
run loaded 'wait 100\nclick 490 8\nwait 100\nclick 140 184\nwait 100\nclick 300 300\nwait 100\nclick 520 8\nwait 100\nclick 140 184\nwait 100\ntype OUT\nkey RETURN\nwait 100\nclick 300 300\nwait 100\n'
grep -qF "a song was kept when the editor ended unsaved: $copy" "$work/loaded.out" ||
  fail "the next start did not tell: $(cat "$work/loaded.out")"
cmp -s "$work/loaded/OUT.SDT" "$copy" || fail "the copy loaded and saved again differs"
[ "$(copies)" = 1 ] || fail "a run that saved what it loaded left a copy"
run again 'wait 100\n'
grep -q "kept" "$work/again.out" && fail "a second start told again"

# Killed: the copy written 30 s after the first change, then 30 s after
# that with the second change (made at 40 s); the run then hangs on a pipe
# nobody reads, with nothing unwritten, and is killed.
rm -f "$recovered"/*.SDT
mkfifo "$work/pipe"
mkdir -p "$work/killed"
printf 'wait 100\nclick 84 95\nwait 40000\nclick 599 375\nclick 108 79\nwait 31000\ntext %s\n' \
  "$work/pipe" >"$work/killed.script"
(cd "$work/killed" && exec "$tavri" --headless --recovery=on --fm=off --data-dir="$data" \
    --script="$work/killed.script" >"$work/killed.out" 2>"$work/killed.err") &
editorPid=$!
for _ in $(seq 100); do
  copy=$(ls "$recovered"/*.SDT 2>/dev/null | head -1)
  [ -n "$copy" ] && cmp -s "$copy" "$work/two.expected" && break
  sleep 0.1
done
kill -0 $editorPid 2>/dev/null || fail "the run to be killed ended by itself"
kill -9 $editorPid
wait $editorPid 2>/dev/null
editorPid=
[ "$(copies)" = 1 ] || fail "the killed run left $(copies) copies"
copy=$(ls "$recovered"/*.SDT 2>/dev/null | head -1)
[ -n "$copy" ] && cmp -s "$copy" "$work/two.expected" || fail "the killed run's copy is not its song"
[ -z "$(ls -A "$recovered" | grep -v -e '\.SDT$' -e '^\.told$')" ] || fail "left beside: $(ls -A "$recovered")"

# Headless runs keep nothing unless asked.
mkdir -p "$work/quiet" && printf 'wait 100\nclick 84 95\nwait 100\n' >"$work/quiet.script"
rm -f "$recovered"/*.SDT
(cd "$work/quiet" && "$tavri" --headless --fm=off --data-dir="$data" --script="$work/quiet.script" >/dev/null 2>&1)
[ "$(copies)" = 0 ] || fail "a headless run without --recovery=on kept a copy"

# endsUnkept NAME: a run that ends with a song unsaved whose copy cannot be
# kept: status 4 and the message (stdout and stderr through a pipe, which no
# file-size limit holds). The caller sets the limit in $limit.
endsUnkept() {
  mkdir -p "$work/$1" && printf 'wait 100\nclick 84 95\nwait 100\n' >"$work/$1.script"
  (ulimit -f "$limit"; cd "$work/$1" && exec "$tavri" --headless --recovery=on --fm=off \
      --data-dir="$data" --script="$work/$1.script" 2>&1) | cat >"$work/$1.err"
  local status=${PIPESTATUS[0]}
  [ "$status" -eq 4 ] || fail "$1: exit status $status, wanted 4: $(cat "$work/$1.err")"
  grep -q "tavri: the unsaved song was not kept: $2" "$work/$1.err" ||
    fail "$1: not told: $(cat "$work/$1.err")"
}

# A file-size limit while the song is kept: told, and nothing half left.
rm -rf "$recovered" && mkdir -p "$recovered"
limit=0 endsUnkept limited "cannot write the copy"
[ -z "$(ls -A "$recovered")" ] || fail "the limited run left: $(ls -A "$recovered")"

# A recovered folder that is a link to a songs folder: told, and the songs
# there (some of the kept songs' name form) untouched.
rm -rf "$recovered" && mkdir -p "$work/linked"
for n in $(seq 10 34); do printf 'x' >"$work/linked/2026-01-01_00-00-${n}_S.SDT"; done
cp "$work/one.expected" "$work/linked/SONG.SDT"
before=$(cd "$work/linked" && ls -A | sort && cat -- *)
ln -s "$work/linked" "$recovered"
limit=unlimited endsUnkept linkedRecovered "$recovered is a link"
[ "$(cd "$work/linked" && ls -A | sort && cat -- *)" = "$before" ] ||
  fail "the linked songs folder changed: $(ls -A "$work/linked")"
rm -f "$recovered"

finish

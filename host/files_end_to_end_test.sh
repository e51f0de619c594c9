#!/usr/bin/env bash
# Songs and outputs end to end, through the editor run headless and the
# export tool: what is saved can be listed and loaded again, nothing is
# lost whatever else shares the folder, outputs into FIFOs and devices go
# as streams, and a signal ends a run in good order.
# Usage: files_end_to_end_test.sh TAVRI TAVRI-EXPORT SONGS-FOLDER
set -u
tavri=$(realpath "$1")
export_tool=$(realpath "$2")
songs=$(realpath "$3")
. "$(dirname "$0")/../testing/harness.sh"

# The header strip's buttons, the list's places on text row 12 and the
# confirmation (left: yes, right: no).
load=(490 8)
save=(520 8)
place() { echo $((136 + 112 * $1)) 184; }
# Script pieces: load or save through list place N, confirmed.
load_from() { printf 'click %s %s\nwait 100\nclick %s\nwait 100\nclick 300 300\nwait 200\n' "${load[@]}" "$(place "$1")"; }
save_to() { printf 'click %s %s\nwait 100\nclick %s\nwait 100\nclick 300 300\nwait 100\n' "${save[@]}" "$(place "$1")"; }
quit() { printf 'click 590 8\nwait 100\nclick 300 300\n'; }
run() {  # run FOLDER SCRIPT-FILE [OPTIONS...]: the editor in FOLDER
  local folder=$1 script=$2
  shift 2
  (cd "$folder" && "$tavri" --headless --script="$script" "$@" >/dev/null)
}
row() {  # row FILE N: text row N of a dump
  sed -n "${2}p" "$1"
}

song_a="$songs/ELISE.SDT"
song_b="$songs/MINUET.SDT"

# --- Two editors saving at once in one folder --------------------------
# The load list: A.SDT B.SDT SAME.SDT; the save list: 新規.SDT first. Each
# editor loads its own song and saves it over its own file and over the
# shared one, again and again, while the other does the same. Then once
# more with names like the file beside a save taken by a link to a file
# outside, a FIFO and a folder.
outside="$work/outside"
mkdir -p "$outside"
echo "keep" >"$outside/victim"
{ load_from 0; for i in $(seq 12); do save_to 3; save_to 1; done; quit; } >"$work/editor_a.txt"
{ load_from 1; for i in $(seq 12); do save_to 3; save_to 2; done; quit; } >"$work/editor_b.txt"
two_editors() {  # two_editors FOLDER WHAT
  local shared=$1 what=$2 editor
  cp "$song_a" "$shared/A.SDT"
  cp "$song_b" "$shared/B.SDT"
  cp "$song_a" "$shared/SAME.SDT"
  for editor in a b; do
    (for i in $(seq 6); do run "$shared" "$work/editor_$editor.txt" || echo "editor $editor: status $?"; done) \
      >"$work/status_$editor" 2>&1 &
  done
  wait
  for editor in a b; do
    [ -s "$work/status_$editor" ] && fail "$what: $(cat "$work/status_$editor")"
  done
  same "$what: A.SDT" "$shared/A.SDT" "$song_a"
  same "$what: B.SDT" "$shared/B.SDT" "$song_b"
  if ! cmp -s "$shared/SAME.SDT" "$song_a" && ! cmp -s "$shared/SAME.SDT" "$song_b"; then
    fail "$what: SAME.SDT is neither song ($(stat -c %s "$shared/SAME.SDT") bytes)"
  fi
  for f in "$shared"/*.SDT; do
    [ -L "$f" ] && fail "$what: $f became a link"
  done
  local left
  left=$(cd "$shared" && ls | grep -v -e '\.SDT$' -e '^0000000' -e '\$\$\$$')
  [ -n "$left" ] && fail "$what: files left beside the songs: $left"
}
mkdir "$work/plain"
two_editors "$work/plain" "two editors"
traps="$work/traps"
mkdir "$traps"
ln -s "$outside/victim" "$traps/TAVRI.\$\$\$"
mkfifo "$traps/Tavri.\$\$\$"
mkdir "$traps/tavri.\$\$\$"
for n in 0 1 2 3 4 5 6 7 8 9 A B C D E F; do
  ln -s "$outside/victim" "$traps/0000000$n"
done
two_editors "$traps" "two editors among links, a FIFO and a folder"
[ "$(cat "$outside/victim")" = "keep" ] || fail "two editors: the file a link names was written"
[ -L "$traps/TAVRI.\$\$\$" ] && [ -p "$traps/Tavri.\$\$\$" ] && [ -d "$traps/tavri.\$\$\$" ] ||
  fail "two editors: the link, the FIFO or the folder was replaced"

# --- Typed names: what DOS holds is saved, listed and loaded again ------
names="$work/names"
mkdir "$names"
{
  printf 'wait 100\n'
  printf 'click %s %s\nwait 100\nclick %s\nwait 100\ntype ABCDEFGHI\nkey RETURN\nwait 100\n' "${save[@]}" "$(place 0)"
  printf 'text confirm.txt\nclick 300 300\nwait 100\n'
  printf 'click %s %s\nwait 100\ntext list.txt\nclick 300 300 right\nwait 100\n' "${load[@]}"
  printf 'click %s %s\nwait 100\nclick %s\nwait 100\ntype X.Y\nkey RETURN\nwait 100\n' "${save[@]}" "$(place 0)"
  printf 'text refused.txt\nclick 300 300\nwait 100\n'
  printf 'click %s %s\nwait 100\nclick %s\nwait 100\ntype 五文字の曲\nkey RETURN\nwait 100\nclick 300 300\nwait 100\n' "${save[@]}" "$(place 0)"
  load_from 1
  printf 'text loaded.txt\n'
  quit
} >"$work/names.txt"
run "$names" "$work/names.txt"
contains "typed ABCDEFGHI" "$names/confirm.txt" "保存 ABCDEFGH.SDT (右/中止)"
contains "typed ABCDEFGHI: listed" "$names/list.txt" "ABCDEFGH.SDT"
contains "typed X.Y" "$names/refused.txt" "ﾌｧｲﾙ名が正しくありません"
[ -f "$names/ABCDEFGH.SDT" ] && [ -f "$names/五文字の.SDT" ] || fail "typed names: files $(ls "$names")"
ls "$names" | grep -q -e 'X' -e 'ABCDEFGHI' && fail "typed names: a name DOS cannot hold was written"
contains "typed 五文字の曲: loaded again" "$names/loaded.txt" "【   五文字の   】"

# --- Host names DOS cannot hold as they are -----------------------------
# Listed under an alias or as their own bytes, opened and saved over as
# that very file, never beside it as a look-alike.
hostnames="$work/hostnames"
mkdir "$hostnames"
cp "$song_b" "$hostnames/two words.SDT"
cp "$song_b" "$hostnames/$(printf '\x8b\xc8').SDT"  # 曲 in raw Shift-JIS bytes
cp "$song_b" "$hostnames/a¥b.SDT"
cp "$song_b" "$hostnames/x—y.SDT"
cp "$song_a" "$hostnames/A.SDT"
# The load list: A.SDT AB~1.SDT TWOWOR~1.SDT x―y.SDT, then 曲.SDT on the next row.
{
  printf 'wait 100\nclick %s %s\nwait 100\ntext list.txt\nclick 300 300 right\nwait 100\n' "${load[@]}"
  load_from 0
  # Saved over x—y.SDT (save list: 新規 A AB~1 TWOWOR~1 / x―y 曲): DOWN
  # scrolls one row on.
  printf 'click %s %s\nwait 100\nkey DOWN\nwait 100\nclick 136 184\nwait 100\nclick 300 300\nwait 100\n' "${save[@]}"
  # And over the alias of "two words.SDT".
  save_to 3
  quit
} >"$work/hostnames.txt"
run "$hostnames" "$work/hostnames.txt"
contains "host names: listed" "$hostnames/list.txt" "A.SDT      AB~1.SDT  TWOWOR~1.SDT      x―y.SDT"
same "host names: saved over x—y.SDT" "$hostnames/x—y.SDT" "$song_a"
same "host names: saved over two words.SDT" "$hostnames/two words.SDT" "$song_a"
same "host names: a¥b.SDT as it was" "$hostnames/a¥b.SDT" "$song_b"
[ "$(ls "$hostnames" | grep -c 'SDT$')" = 5 ] || fail "host names: files now $(ls "$hostnames")"
# The raw Shift-JIS name is listed, and the export tool reaches the others.
printf 'wait 100\nclick %s %s\nwait 100\nkey DOWN\nwait 100\ntext list2.txt\nclick 300 300 right\nwait 100\n' "${load[@]}" >"$work/list2.txt"
quit >>"$work/list2.txt"
run "$hostnames" "$work/list2.txt"
contains "host names: raw Shift-JIS listed" "$hostnames/list2.txt" "曲.SDT"
"$export_tool" midi "$hostnames/two words.SDT" "$work/two.mid" 2>"$work/err"
expect "export of two words.SDT" 0 $?

# --- Read-only songs and the mode of a replaced one ---------------------
modes="$work/modes"
mkdir "$modes"
cp "$song_a" "$modes/A.SDT"
cp "$song_b" "$modes/B.SDT"
chmod 444 "$modes/B.SDT"
cp "$song_b" "$modes/C.SDT"
chmod 640 "$modes/C.SDT"
{
  load_from 0
  printf 'click %s %s\nwait 100\nclick %s\nwait 100\nclick 300 300\nwait 100\ntext readonly.txt\nclick 300 300\nwait 100\n' "${save[@]}" "$(place 2)"
  save_to 3
  quit
} >"$work/modes.txt"
run "$modes" "$work/modes.txt"
contains "read-only song" "$modes/readonly.txt" "ﾌｧｲﾙを保存できません"
same "read-only song kept" "$modes/B.SDT" "$song_b"
same "song saved over" "$modes/C.SDT" "$song_a"
[ "$(stat -c %a "$modes/C.SDT")" = 640 ] || fail "mode of a replaced song: $(stat -c %a "$modes/C.SDT")"

# --- The file list takes the entry under the pointer at the click -------
# Pointed at B.SDT, then a click that comes with its motion on A.SDT.
printf 'wait 100\nclick %s %s\nwait 100\nmove %s\nwait 100\nclick %s\nwait 100\ntext confirm.txt\nclick 300 300 right\nwait 100\n' \
  "${load[@]}" "$(place 1)" "$(place 0)" >"$work/click.txt"
quit >>"$work/click.txt"
run "$modes" "$work/click.txt"
contains "click in the list" "$modes/confirm.txt" "読込        A.SDT (右/中止)"

# --- Data files and damaged songs ----------------------------------------
data="$work/data"
mkdir -p "$data/TAVRI.GDT"  # a folder of that name: the data folder's sheet is used
printf 'GM 001\r31 31 73 71\r' >"$data/FM.TDT"
: >"$data/EMPTY.SDT"
{ printf 'wait 100\ntext start.txt\n'; load_from 0; printf 'text load.txt\nclick 300 300\nwait 100\n'; quit; } >"$work/data.txt"
run "$data" "$work/data.txt"
grep -q "TAVRI.GDT" "$data/start.txt" && fail "data files: the sheet is told missing: $(row "$data/start.txt" 13)"
contains "damaged voice file" "$data/start.txt" "FM.TDTが壊れています"
contains "empty song file" "$data/load.txt" "ﾌｧｲﾙが壊れています"
head -c 40000 /dev/zero >"$work/long.gdt"
rm -r "$data/TAVRI.GDT"
cp "$work/long.gdt" "$data/TAVRI.GDT"
run "$data" "$work/data.txt"
contains "oversize glyph sheet" "$data/start.txt" "TAVRI.GDTが壊れています"

# --- Outputs into FIFOs, devices and standard output --------------------
outputs="$work/outputs"
mkdir "$outputs"
cp "$song_a" "$outputs/M.SDT"
cp "$song_a" "$work/reference.SDT"
"$export_tool" midi "$outputs/M.SDT" "$work/reference.mid" 2>"$work/err"
expect "export midi" 0 $?
mkfifo "$outputs/out.fifo"
timeout 20 cat "$outputs/out.fifo" >"$work/from_fifo.mid" &
"$export_tool" midi "$outputs/M.SDT" "$outputs/out.fifo" 2>"$work/err"
expect "export into a FIFO" 0 $?
wait
[ -p "$outputs/out.fifo" ] || fail "export into a FIFO: the FIFO was replaced"
same "export into a FIFO" "$work/from_fifo.mid" "$work/reference.mid"
"$export_tool" midi "$outputs/M.SDT" - >"$work/from_dash.mid" 2>"$work/err"
expect "export to -" 0 $?
same "export to -" "$work/from_dash.mid" "$work/reference.mid"
# Standard output's device file, as /dev/stdout is one (a link of this
# folder, so that a faulty tool replaces nothing of the system's).
ln -s /proc/self/fd/1 "$outputs/stdout"
"$export_tool" midi "$outputs/M.SDT" "$outputs/stdout" 2>"$work/err" | cat >"$work/from_stdout.mid"
same "export to standard output's device file through a pipe" "$work/from_stdout.mid" "$work/reference.mid"
[ -L "$outputs/stdout" ] || fail "export to standard output's device file: the link was replaced"
if mknod "$outputs/null" c 1 3 2>/dev/null; then
  "$export_tool" midi "$outputs/M.SDT" "$outputs/null" 2>"$work/err"
  expect "export into a device" 0 $?
  [ -c "$outputs/null" ] || fail "export into a device: the device became $(stat -c %F "$outputs/null")"
  ls "$outputs" | grep -q part && fail "export into a device: a file was left beside it"
fi
# The runs' outputs: a screenshot, the WAV and the FM log into FIFOs.
mkfifo "$outputs/shot.fifo" "$outputs/wav.fifo"
timeout 20 cat "$outputs/shot.fifo" >"$work/shot.png" &
timeout 20 cat "$outputs/wav.fifo" >"$work/run.wav" &
printf 'wait 100\nscreenshot %s\n' "$outputs/shot.fifo" >"$work/shot.txt"
quit >>"$work/shot.txt"
run "$outputs" "$work/shot.txt" --wav="$outputs/wav.fifo"
expect "screenshot and WAV into FIFOs" 0 $?
wait
[ "$(head -c 4 "$work/shot.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "screenshot into a FIFO"
[ "$(head -c 4 "$work/run.wav")" = "RIFF" ] && [ "$(stat -c %s "$work/run.wav")" -gt 44 ] ||
  fail "WAV into a FIFO: $(stat -c %s "$work/run.wav") bytes"

# --- The export tool never writes over its song -------------------------
# The song named itself, through a link, or in another case (which DOS
# opens) with the output naming the file itself.
ln -s M.SDT "$outputs/link.mid"
for pair in "M.SDT M.SDT" "M.SDT link.mid" "m.sdt M.SDT"; do
  set -- $pair
  "$export_tool" midi "$outputs/$1" "$outputs/$2" 2>"$work/err"
  expect "export $pair" 2 $?
  contains "export $pair" "$work/err" "is the song itself"
done
same "export over its song: the song" "$outputs/M.SDT" "$work/reference.SDT"

# --- Signals end a run in good order -------------------------------------
printf 'wait 6000000\n' >"$work/long.txt"
for signal in TERM INT HUP; do
  rm -f "$work/signal.wav" "$work/signal.log"
  (cd "$work" && exec "$tavri" --headless --script=long.txt --wav=signal.wav --fm-log=signal.log >/dev/null) &
  pid=$!
  sleep 0.5
  kill -$signal $pid
  wait $pid
  status=$?
  case $signal in TERM) want=143 ;; INT) want=130 ;; HUP) want=129 ;; esac
  expect "SIG$signal" $want $status
  size=$(stat -c %s "$work/signal.wav")
  header=$(od -An -tu4 -j40 -N4 "$work/signal.wav" | tr -d ' ')
  [ "$header" = $((size - 44)) ] && [ "$size" -gt 44 ] ||
    fail "SIG$signal: the WAV's header says $header bytes over $((size - 44))"
  [ ! -s "$work/signal.log" ] || [ "$(tail -c 1 "$work/signal.log" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "SIG$signal: the FM log ends inside a line"
done
# A run held up (a FIFO nobody reads as its log): the first signal waits
# for the run to end in order, a second ends it at once.
mkfifo "$work/stuck.fifo"
(cd "$work" && exec "$tavri" --headless --script=long.txt --fm-log=stuck.fifo >/dev/null 2>&1) &
pid=$!
sleep 0.3
kill -TERM $pid
sleep 0.3
kill -0 $pid 2>/dev/null || fail "first signal to a held-up run: it ended at once"
kill -TERM $pid
sleep 0.3
kill -0 $pid 2>/dev/null && { fail "second signal: the run goes on"; kill -KILL $pid; }
wait $pid 2>/dev/null

# --- A script that cannot be read ----------------------------------------
mkdir "$work/scripts.d"
"$tavri" --headless --script="$work/scripts.d" >/dev/null 2>"$work/err"
expect "--script naming a folder" 2 $?
contains "--script naming a folder" "$work/err" "cannot read the script"
if [ "$(id -u)" != 0 ]; then
  printf 'wait 10\n' >"$work/unreadable.txt"
  chmod 000 "$work/unreadable.txt"
  "$tavri" --headless --script="$work/unreadable.txt" >/dev/null 2>"$work/err"
  expect "--script unreadable" 2 $?
fi

finish

#!/usr/bin/env bash
# tavri-export from the command line: its exit statuses and messages for
# bad input, no output left behind by a failed export (nor any other file
# written over), the progress line only on a terminal, and the Standard
# MIDI File rendered by a real tool (FluidSynth) to as long a sound as the
# song plays.
set -uo pipefail
export_tool=$(realpath "$1")
songs=$(realpath "$2")
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
. "$(dirname "$0")/../../testing/harness.sh"

# says STATUS PATTERN ARGS...: the tool given ARGS ends with STATUS and
# says, on a line of standard error, what PATTERN matches.
says() {
  local status="$1" pattern="$2"
  shift 2
  "$export_tool" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$status" ] || fail "$* gave status $got, not $status"
  grep -q -- "$pattern" "$work/err" || fail "$* said: $(head -1 "$work/err")"
}

cp "$songs/MINUET.SDT" "$work/MINUET.SDT"
printf ' 120   0   0\r\n   15  e    0  0    0  0\r\n' >"$work/BROKEN.SDT"
printf ' 120   0   0\r\n' >"$work/EMPTY.SDT"

says 2 "unknown option --loud for wav" wav "$work/MINUET.SDT" "$work/a.wav" --loud
# Help and version on standard output with status 0; nothing at all is the
# usage and status 2.
for option in -h --help -V --version; do
  "$export_tool" $option >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 0 ] || fail "$option gave status $status"
  [ -s "$work/err" ] && fail "$option wrote on standard error: $(cat "$work/err")"
  case $option in
    -h | --help) grep -q "^usage: tavri-export info SONG.SDT" "$work/out" || fail "$option: $(head -1 "$work/out")" ;;
    *) grep -qx "tavri-export [0-9.]*" "$work/out" || fail "$option: $(cat "$work/out")" ;;
  esac
done
says 2 "^usage: tavri-export" # no arguments
says 2 "unknown command" mp3 "$work/MINUET.SDT" "$work/a.mp3"
# A bad command line is its message and a line pointing at --help, not the
# whole usage; an argument beginning with '-' is an option unless "--"
# came before it, "-" is standard output.
while IFS='|' read -r message args; do
  # shellcheck disable=SC2086  # the arguments are words without blanks
  "$export_tool" $args >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 2 ] || fail "'$args' gave status $status, not 2"
  printf 'tavri-export: %s\ntavri-export: run %s for the commands and their options\n' \
    "$message" "'tavri-export --help'" >"$work/err.expected"
  cmp -s "$work/err" "$work/err.expected" || fail "'$args' said: $(cat "$work/err")"
done <<TABLE
unknown option --loud for wav|wav $work/MINUET.SDT $work/a.wav --loud
unknown option -x for midi|midi -x $work/MINUET.SDT $work/a.mid
unknown option -hV for png|png $work/MINUET.SDT $work/a.png -hV
unknown command -c|-c
--help takes nothing after it|--help midi
TABLE
"$export_tool" info -- "$work/MINUET.SDT" >"$work/out" 2>"$work/err" || fail "info -- SONG: $(cat "$work/err")"
cp "$work/MINUET.SDT" "$work/-m.SDT"
(cd "$work" && "$export_tool" midi -- -m.SDT - >"$work/stdout.mid" 2>"$work/err") ||
  fail "midi -- -m.SDT -: $(cat "$work/err")"
cmp -s <(head -c 4 "$work/stdout.mid") <(printf MThd) || fail "midi to - wrote no MIDI file on standard output"
for command in midi wav vgm png musicxml; do
  says 1 "cannot open $work/NONE.SDT" "$command" "$work/NONE.SDT" "$work/none.$command"
  says 1 "BROKEN.SDT is damaged: it can be read only in part" "$command" "$work/BROKEN.SDT" \
    "$work/b.$command"
  says 1 "cannot write $work/no/such/folder/x.$command" "$command" "$work/MINUET.SDT" \
    "$work/no/such/folder/x.$command"
  # An output where a folder stands: the rename fails, nothing is left.
  mkdir -p "$work/taken.$command"
  says 1 "cannot write $work/taken.$command" "$command" "$work/MINUET.SDT" "$work/taken.$command"
  [ -d "$work/taken.$command" ] || fail "$command replaced a folder"
done
# A glyph sheet beside the song comes first: a short one gives no picture.
mkdir -p "$work/short"
cp "$songs/MINUET.SDT" "$work/short/MINUET.SDT"
head -c 1000 /dev/zero >"$work/short/TAVRI.GDT"
says 1 "TAVRI.GDT is damaged" png "$work/short/MINUET.SDT" "$work/short.png"
says 1 "EMPTY.SDT holds no notes" midi "$work/EMPTY.SDT" "$work/e.mid"
says 1 "--from takes a step 0..82" vgm "$work/MINUET.SDT" "$work/m.vgm" --from 83
leftovers=$(find "$work" -name '*.part' -o -name 'none.*' -o -name 'b.*' -o -name 'e.mid' -o -name 'short.png' | head -5)
[ -z "$leftovers" ] || fail "failed exports left: $leftovers"

# A failed export keeps an older file of the same name as it was.
echo old >"$work/kept.mid"
says 1 "is damaged" midi "$work/BROKEN.SDT" "$work/kept.mid"
[ "$(cat "$work/kept.mid")" = old ] || fail "a failed export changed the older file"

# The file beside has a name of its own: it takes no other file's place.
echo mine >"$work/k.mid.part"
"$export_tool" midi "$work/MINUET.SDT" "$work/k.mid" || fail "midi failed"
[ "$(cat "$work/k.mid.part")" = mine ] || fail "an export wrote over k.mid.part"

# Quiet when standard error is no terminal; a progress line on one.
"$export_tool" wav "$work/MINUET.SDT" "$work/m.wav" 2>"$work/err" || fail "wav failed"
# (A debug build's machine may report ports nobody answers; nothing else.)
! grep -q "tavri-export" "$work/err" || fail "wav wrote to a standard error that is no terminal: $(cat "$work/err")"
script -qec "\"$export_tool\" wav \"$work/MINUET.SDT\" \"$work/t.wav\"" /dev/null >"$work/tty" ||
  fail "wav on a terminal failed"
grep -q "wav .*100%" "$work/tty" || fail "no progress line on a terminal"

# The file read back by FluidSynth: a sound as long as the song plays
# (about 25 s), and not silent.
"$export_tool" midi "$work/MINUET.SDT" "$work/m.mid" || fail "midi failed"
if fluidsynth -ni -q -F "$work/fs.wav" -r 48000 "$soundfont" "$work/m.mid" >/dev/null 2>&1; then
  length=$(soxi -D "$work/fs.wav" 2>/dev/null || echo 0)
  rms=$(sox "$work/fs.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
  awk -v l="$length" 'BEGIN {exit !(l > 24 && l < 29)}' || fail "FluidSynth rendered $length s"
  awk -v r="$rms" 'BEGIN {exit !(r > 0.002)}' || fail "FluidSynth rendered silence (RMS $rms)"
else
  fail "FluidSynth could not render the file"
fi

finish

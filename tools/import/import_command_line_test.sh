#!/usr/bin/env bash
# tavri-import from the command line: its exit statuses and messages, the
# usage and the version as the other programs give them, the report on
# standard output, no output left behind by a failed import, and
# song made by the import that goes out through tavri-export and comes in
# again as the same file, and the output rules (the input refused as
# output, a read-only song kept, the mode kept, streams written into).
set -uo pipefail
import_tool=$(realpath "$1")
export_tool=$(realpath "$2")
songs=$(realpath "$3")
. "$(dirname "$0")/../../testing/harness.sh"

# says STATUS PATTERN ARGS...: the tool given ARGS ends with STATUS and
# says, on a line of standard error, what PATTERN matches.
says() {
  local status="$1" pattern="$2"
  shift 2
  "$import_tool" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$status" ] || fail "$* gave status $got, not $status"
  grep -q -- "$pattern" "$work/err" || fail "$* said: $(head -1 "$work/err")"
}

"$export_tool" midi "$songs/ELISE.SDT" "$work/elise.mid" || fail "export of ELISE.SDT"
printf 'MThd\0\0\0\6\0\0\0\1\347\50' >"$work/smpte.mid"
printf 'not a MIDI file' >"$work/text.mid"

says 2 "a MIDI file or a score and a song file" "$work/elise.mid"
says 2 "unknown option --quantise" "$work/elise.mid" "$work/E.SDT" --quantise
says 2 "--track takes a track number" "$work/elise.mid" "$work/E.SDT" --track 0
says 2 "--track takes a track number from 1, not 'x'" "$work/elise.mid" "$work/E.SDT" --track=x
says 2 "--track takes a track number from 1, not ''" "$work/elise.mid" "$work/E.SDT" --track=
says 2 "--track needs a track number" "$work/elise.mid" "$work/E.SDT" --track
says 2 "unknown option -x" "$work/elise.mid" -x
says 2 "^tavri-import: run 'tavri-import --help' for the usage$" "$work/elise.mid" -x
says 1 "cannot open $work/none.mid" "$work/none.mid" "$work/N.SDT"
says 1 "SMPTE frames" "$work/smpte.mid" "$work/S.SDT"
says 1 "no Standard MIDI File" "$work/text.mid" "$work/T.SDT"
says 1 "there is no track 2" "$work/elise.mid" "$work/E.SDT" --track 2
says 1 "cannot write $work/no/such/folder/E.SDT" "$work/elise.mid" "$work/no/such/folder/E.SDT"
says 2 "--channel takes a channel number from 1 to 16, not '17'" "$work/elise.mid" "$work/E.SDT" --channel 17
says 1 "channel 2 holds no notes" "$work/elise.mid" "$work/E.SDT" --channel 2
says 2 "--part is for scores; a MIDI file takes --track or --channel" "$work/elise.mid" "$work/E.SDT" --part 1

# A score: by its name, read as MusicXML; what tavri-export writes comes
# back as the same song.
"$export_tool" musicxml "$songs/ELISE.SDT" "$work/elise.musicxml" || fail "MusicXML export of ELISE.SDT"
cp "$work/elise.musicxml" "$work/elise.XML"
printf '<score-partwise>' >"$work/cut.mxl"
says 2 "--track and --channel are for MIDI files; a score takes --part" "$work/elise.musicxml" "$work/E.SDT" --track 1
says 1 "there is no part 2" "$work/elise.musicxml" "$work/E.SDT" --part 2
says 1 "not well-formed XML" "$work/cut.mxl" "$work/E.SDT"
for score in elise.musicxml elise.XML; do
  "$import_tool" "$work/$score" "$work/SCORE.SDT" >"$work/out" 2>"$work/err" || fail "import of $score"
  cmp -s "$work/SCORE.SDT" "$songs/ELISE.SDT" || fail "$score did not come back as ELISE.SDT"
  grep -q "^54 steps written to $work/SCORE.SDT$" "$work/out" || fail "$score: $(cat "$work/out")"
  rm "$work/SCORE.SDT"
done

# The usage and the version: on standard output with status 0, wherever
# they stand and before anything is imported (the usage first when both
# are asked); the version is the one tavri-export prints. An empty command
# line is the usage on standard error and status 2.
version=$("$export_tool" --version | sed -n 's/^tavri-export //p')
[ -n "$version" ] || fail "tavri-export --version printed no version"
# ARGUMENTS | STATUS | STREAM | PATTERN (a line of STREAM, the other stays empty)
while IFS='|' read -r args status stream pattern; do
  # shellcheck disable=SC2086  # the arguments are words without blanks
  "$import_tool" $args >"$work/out" 2>"$work/err"
  got=$?
  other=$([ "$stream" = out ] && echo err || echo out)
  [ "$got" -eq "$status" ] || fail "'$args' gave status $got, not $status"
  grep -q -- "$pattern" "$work/$stream" || fail "'$args' printed on std$stream: $(head -1 "$work/$stream")"
  [ -s "$work/$other" ] && fail "'$args' printed on std$other: $(head -1 "$work/$other")"
done <<TABLE
--help|0|out|^usage: tavri-import SONG.mid OUT.SDT \[--track N\] \[--channel N\]$
-h|0|out|^  --track N
--version|0|out|^tavri-import $version\$
-V|0|out|^tavri-import $version\$
$work/elise.mid $work/H.SDT --help|0|out|^usage: tavri-import
$work/elise.mid $work/V.SDT --track=1 -V|0|out|^tavri-import $version\$
--version -h|0|out|^usage: tavri-import
$work/elise.mid $work/U.SDT --quantise --help|0|out|^usage: tavri-import
|2|err|^usage: tavri-import SONG.mid OUT.SDT
TABLE
leftovers=$(find "$work" -name '*.part' -o -name '*.SDT' | head -5)
[ -z "$leftovers" ] || fail "failed imports left: $leftovers"

# Song -> MIDI -> song -> MIDI -> song: the two imported songs are the
# same file (the notes of the round trip the unit tests compare).
"$import_tool" "$work/elise.mid" "$work/ELISE.SDT" --track=1 >"$work/out" 2>"$work/err" ||
  fail "import of elise.mid: $(cat "$work/err")"
grep -q "steps written to $work/ELISE.SDT" "$work/out" || fail "import said: $(cat "$work/out")"
"$export_tool" midi "$work/ELISE.SDT" "$work/again.mid" || fail "export of the imported song"
mkdir -p "$work/again"
"$import_tool" "$work/again.mid" "$work/again/ELISE.SDT" >/dev/null || fail "import of again.mid"
cmp -s "$work/ELISE.SDT" "$work/again/ELISE.SDT" || fail "the song imported again differs"

# The output rules of every song tool and of the editor's save.
# The output that is the input (also in another case of the name, or as the
# image a song goes into): status 2, the MIDI file as it was.
cp "$work/elise.mid" "$work/keep.mid"
for out in "$work/keep.mid" "$work/KEEP.MID" "$work/keep.mid::SONG.SDT"; do
  says 2 "is the MIDI file itself" "$work/keep.mid" "$out"
  cmp -s "$work/keep.mid" "$work/elise.mid" || fail "the import into $out changed its input"
done
# A read-only song is not replaced: status 1, the song as it was.
printf 'mine' >"$work/LOCKED.SDT" && chmod 444 "$work/LOCKED.SDT"
says 1 "LOCKED.SDT is read-only" "$work/elise.mid" "$work/LOCKED.SDT"
[ "$(cat "$work/LOCKED.SDT")" = mine ] || fail "a read-only song was replaced"
# A replaced song keeps its mode, and is a new file renamed over the old
# (a second link to the old one keeps the old bytes).
printf 'old' >"$work/PRIVATE.SDT" && chmod 600 "$work/PRIVATE.SDT"
ln "$work/PRIVATE.SDT" "$work/old-link"
"$import_tool" "$work/elise.mid" "$work/PRIVATE.SDT" >/dev/null 2>&1 || fail "import over a song"
[ "$(stat -c %a "$work/PRIVATE.SDT")" = 600 ] || fail "mode $(stat -c %a "$work/PRIVATE.SDT"), not 600"
[ "$(cat "$work/old-link")" = old ] || fail "the old song was written over in place"
cmp -s "$work/PRIVATE.SDT" "$work/ELISE.SDT" || fail "the replaced song is not the import"
# A FIFO and a device are written into as streams, and stay what they are.
mkfifo "$work/song.fifo"
cat "$work/song.fifo" >"$work/from-fifo" &
reader=$!
"$import_tool" "$work/elise.mid" "$work/song.fifo" >/dev/null 2>&1 || fail "import into a FIFO"
wait $reader
[ -p "$work/song.fifo" ] || fail "the FIFO was replaced"
cmp -s "$work/from-fifo" "$work/ELISE.SDT" || fail "the FIFO got another song"
"$import_tool" "$work/elise.mid" /dev/null >/dev/null 2>&1 || fail "import into /dev/null"
[ -c /dev/null ] || fail "/dev/null is no device any more"

finish

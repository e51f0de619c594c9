#!/bin/sh
# Records what a fixed set of headless runs puts out, with checksums, so
# that a change meant to keep behaviour can be checked byte for byte:
#
#   scripts/structure-check.sh BUILD OUT          # record into OUT
#   scripts/structure-check.sh BUILD OUT BEFORE   # record, then compare
#
# The runs: every scenario of app/scenarios/ (a screenshot and a text dump
# after each wait, the MIDI and FM logs, the sound, every song file the run
# leaves), a Play of each demo song on each device, and tavri-export's png,
# midi, wav (FM), vgm, musicxml and audio (FLAC) of each demo song. OUT/SHA256SUMS lists every file;
# with BEFORE the two lists must be the same. A run that fails is
# recorded with its exit status like any other. OUT, and the work folder
# (TAVRI_STRUCTURE_WORK), are new or empty folders, or ones this script
# made before; it removes no other.
set -eu

build=$(cd "${1:?build folder}" && pwd)
out=${2:?output folder}
before=${3:-}
source=$(cd "$(dirname "$0")/.." && pwd)
tavri=$build/host/tavri
export_tool=$build/tools/export/tavri-export
# A fixed place, so that the runs see the same paths; TAVRI_STRUCTURE_WORK
# names another for checks that run side by side.
work=${TAVRI_STRUCTURE_WORK:-/tmp/tavri-structure-run}

# The folders this script makes hold this mark, and only those it empties.
mark=.made-by-structure-check
# Makes folder $1 for this run: one this script made before is made anew,
# an empty one is taken as it is, and anything else is left alone and the
# check ends.
ours() {
  if [ -e "$1/$mark" ]; then
    rm -rf "$1"
  elif [ -e "$1" ] && { [ ! -d "$1" ] || [ -n "$(ls -A "$1")" ]; }; then
    echo "structure-check: $1 is none of its own folders; name an empty or a new one" >&2
    exit 2
  fi
  mkdir -p "$1"
  touch "$1/$mark"
}
ours "$out"
ours "$work"
out=$(cd "$out" && pwd)
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$HOME"

# A fresh run folder holding the demo songs.
fresh() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  cp "$source"/data/songs/*.SDT "$work/run/"
}

# Keeps what a run left in its folder, under OUT/NAME.
keep() {
  mkdir -p "$out/$1"
  cp -r "$work/run/." "$out/$1/"
}

# The editor in the run folder with ARGUMENTS, its exit status recorded
# after its standard output, whatever it is.
run() {
  status=0
  (cd "$work/run" && exec "$tavri" "$@" > stdout.txt 2> stderr.txt) || status=$?
  echo "status $status" >> "$work/run/stdout.txt"
}

# The script with a screenshot and a text dump after each wait.
with_shots() {
  awk '{ print } /^wait / { n++; printf "screenshot shot%03d.png\ntext text%03d.txt\n", n, n }
       END { print "screenshot end.png"; print "text end.txt" }' "$1"
}

for scenario in "$source"/app/scenarios/*.txt; do
  name=$(basename "$scenario" .txt)
  fresh
  with_shots "$scenario" > "$work/run/script.txt"
  run --headless --script=script.txt --mpu=log --serial=log \
    --midi-log=midi.log --fm-log=fm.log --wav=sound.wav
  keep "scenario-$name"
done

# Play of each demo song: on the MPU-401 (m), the RS-232C port (r) and the
# YM2203 (f).
cat > "$work/play.txt" <<'SCRIPT'
wait 100
screenshot loaded.png
click 440 8
wait 200
screenshot prompt.png
click 320 300
wait 6000
screenshot playing.png
key ESC
wait 500
screenshot stopped.png
SCRIPT
for song in "$source"/data/songs/*.SDT; do
  name=$(basename "$song" .SDT)
  for device in m r f; do
    fresh
    cp "$work/play.txt" "$work/run/script.txt"
    run --headless --script=script.txt --mpu=log --serial=log \
      --midi-log=midi.log --fm-log=fm.log --wav=sound.wav "$name.SDT" "$device"
    keep "play-$name-$device"
  done
done

# The export tool.
for song in "$source"/data/songs/*.SDT; do
  name=$(basename "$song" .SDT)
  fresh
  (cd "$work/run" && {
     "$export_tool" info "$name.SDT" > info.txt 2>&1 || echo "status $?" >> info.txt
     "$export_tool" png "$name.SDT" page.png > png.txt 2>&1 || echo "status $?" >> png.txt
     "$export_tool" png "$name.SDT" all.png --all --scheme=1 > pngall.txt 2>&1 || echo "status $?" >> pngall.txt
     "$export_tool" midi "$name.SDT" song.mid > midi.txt 2>&1 || echo "status $?" >> midi.txt
     "$export_tool" midi "$name.SDT" from.mid --from 40 > midifrom.txt 2>&1 || echo "status $?" >> midifrom.txt
     "$export_tool" wav "$name.SDT" fm.wav --fm > wav.txt 2>&1 || echo "status $?" >> wav.txt
     "$export_tool" wav "$name.SDT" fm22.wav --fm --rate=22050 > wav22.txt 2>&1 || echo "status $?" >> wav22.txt
     "$export_tool" vgm "$name.SDT" song.vgm > vgm.txt 2>&1 || echo "status $?" >> vgm.txt
     "$export_tool" musicxml "$name.SDT" song.musicxml > musicxml.txt 2>&1 || echo "status $?" >> musicxml.txt
     "$export_tool" audio "$name.SDT" song.flac > flac.txt 2>&1 || echo "status $?" >> flac.txt
   })
  keep "export-$name"
done

(cd "$out" && find . -type f ! -name SHA256SUMS ! -name "$mark" | LC_ALL=C sort | xargs sha256sum > SHA256SUMS)
echo "$(wc -l < "$out/SHA256SUMS") files recorded in $out"
rm -rf "$work"

if [ -n "$before" ]; then
  if diff "$before/SHA256SUMS" "$out/SHA256SUMS"; then
    echo "same as $before"
  else
    echo "DIFFERENT from $before" >&2
    exit 1
  fi
fi

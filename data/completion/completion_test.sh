#!/usr/bin/env bash
# The bash completion of the three programs, sourced into this bash and
# asked as bash asks it (COMP_LINE, COMP_POINT, COMP_WORDBREAKS): options
# and their values, letters, songs, MIDI files, disk images and the songs
# inside one, and every long option each program's --help names.
#
# Usage: completion_test.sh COMPLETION TAVRI TAVRI-EXPORT TAVRI-IMPORT
set -u
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
completion=$(absolute "$1") tavri=$(absolute "$2") export_tool=$(absolute "$3")
import_tool=$(absolute "$4")
. "$(dirname "$0")/../../testing/harness.sh"

# shellcheck source=tavri.bash
source "$completion" || { echo "FAIL: the completion does not load"; exit 1; }
[ "$(complete -p tavri-export 2>/dev/null)" = "complete -F _tavri_complete tavri-export" ] ||
  fail "tavri-export has no completion: $(complete -p tavri-export 2>&1)"
# tavri-export lists the songs of a disk image.
mkdir -p "$work/bin"
ln -s "$export_tool" "$work/bin/tavri-export"
PATH=$work/bin:$PATH

# The replies to LINE (the cursor at its end), sorted, one line.
replies() {
  local COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
  local -a COMPREPLY=()
  _tavri_complete "${1%% *}" 2>"$work/complete.err"
  [ -s "$work/complete.err" ] && fail "'$1' wrote: $(cat "$work/complete.err")"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# A folder to complete in: songs in either case, MIDI files, a disk image
# with two songs, a folder and other files.
mkdir -p "$work/here"
cd "$work/here" || exit 1
mkdir -p songs/old "with space"
touch songs/A.SDT songs/b.sdt songs/notes.txt songs/tune.mid songs/band.MIDI songs/fugue.mxl "with space/S.SDT"
if mkfs.fat -C songs/disk.d88 1440 -F 12 >/dev/null 2>&1; then
  echo x >"$work/x"
  for name in SONG1.SDT SONG2.SDT README.TXT; do
    MTOOLS_SKIP_CHECK=1 mcopy -i songs/disk.d88 "$work/x" "::$name" || fail "mcopy $name"
  done
else
  fail "mkfs.fat could not make a disk image"
fi

# LINE | REPLIES (as bash shows them after its word break)
while IFS='|' read -r line wanted; do
  got=$(replies "$line")
  [ "$got" = "$wanted" ] || fail "'$line': '$got', wanted '$wanted'"
done <<'TABLE'
tavri --fm=|off on
tavri --fm=o|off on
tavri --fm |off on
tavri --midi-in=|off on
tavri --mouse m|mask
tavri --mp|--mpu=
tavri --mpu=s|synth synth:
tavri --timer|--timer-clock=
tavri --scale=|1 2 3 4 5 6 7 8
tavri --recovery |off on
tavri --follow=o|off on
tavri --lang |en ja
tavri --headless songs/A|songs/A.SDT
tavri --songs songs/|songs/old/
tavri --disk=songs/|songs/disk.d88 songs/old/
tavri -|--audio= --data-dir= --disk-write --disk= --fm-log= --fm= --follow= --headless --help --lang= --list-devices --midi-in= --midi-log= --mouse= --mpu= --partition= --recovery= --scale= --script= --serial= --songs= --timer-clock= --version --wav= -V -h
tavri songs/|songs/A.SDT songs/b.sdt songs/old/
tavri n songs/A|songs/A.SDT
tavri |c f m n r songs/ with\ space/
tavri with|with\ space/
tavri with\ space/|with\ space/S.SDT
tavri -- -|
tavri-export |audio info list midi musicxml png s98 vgm wav
tavri-export -|--help --version -V -h
tavri-export p|png
tavri-export png songs/|songs/A.SDT songs/b.sdt songs/disk.d88:: songs/old/
tavri-export png songs/disk.d88::|SONG1.SDT SONG2.SDT
tavri-export png songs/disk.d88::SONG1|SONG1.SDT
tavri-export png songs/A.SDT out.png --|--all --data-dir= --page= --scheme=
tavri-export wav songs/A.SDT out.wav --s|--synth --synth=
tavri-export wav --from 3 songs/A|songs/A.SDT
tavri-export wav --synth songs/A|songs/A.SDT
tavri-export midi songs/A.SDT --from |
tavri-export info songs/A.SDT -|
tavri-export list songs/|songs/disk.d88 songs/old/
tavri-import songs/|songs/band.MIDI songs/fugue.mxl songs/old/ songs/tune.mid
tavri-import songs/tune.mid songs/d|songs/disk.d88::
tavri-import songs/tune.mid --track 2 songs/disk.d88::S|SONG1.SDT SONG2.SDT
tavri-import -|--channel= --help --part= --track= --version -V -h
TABLE

# Every long option a program's --help names is offered (a drift between
# the programs' tables and the completion's lists shows here).
for program in tavri tavri-import tavri-export; do
  case $program in
    tavri) path=$tavri offered=$_tavri_options ;;
    tavri-import) path=$import_tool offered=$_tavri_import_options ;;
    tavri-export) path=$export_tool offered=$_tavri_export_all_options ;;
  esac
  # (--name: the usage's word for any option)
  for option in $("$path" --help | grep -o -- '--[a-z][a-z-]*' | grep -vx -- --name | sort -u); do
    offered=" $(echo $offered) "
    [[ $offered == *" $option "* || $offered == *" $option= "* ]] ||
      fail "$program --help names $option, its completion does not"
  done
done

finish

#!/usr/bin/env bash
# The tavri executable's command line: long options, the exit statuses and
# what reaches the terminal. Usage: tavri_command_line_test.sh TAVRI
set -u
tavri=$(realpath "$1")
. "$(dirname "$0")/../testing/harness.sh"

"$tavri" --help >out 2>err; expect "--help" 0 $?
contains "--help" out "--headless"
"$tavri" --version >out 2>err; expect "--version" 0 $?
contains "--version" out "1.06"

for option in -h -V; do
  "$tavri" $option >out 2>err; expect "$option" 0 $?
  [ -s err ] && fail "$option wrote on standard error"
done
contains "-h" out "1.06"
"$tavri" -h >out 2>err; contains "-h" out "--list-devices"
"$tavri" --list-devices >out 2>err; expect "--list-devices" 0 $?
contains "--list-devices" out "Sound outputs"
contains "--list-devices" out "ALSA MIDI ports"

# A song named on the command line must be there, with a name the editor
# can take, before anything starts.
"$tavri" --headless NONE.SDT >out 2>err; expect "a missing song" 2 $?
contains "a missing song" err "cannot open the song NONE.SDT"
touch a.b.SDT
"$tavri" --headless a.b.SDT >out 2>err; expect "a song name of two dots" 2 $?
contains "a song name of two dots" err "cannot take the song name a.b.SDT"
# Headless runs read no settings file.
mkdir -p conf/tavri && echo 'fm=maybe' >conf/tavri/tavri.conf
XDG_CONFIG_HOME=$work/conf "$tavri" --headless >out 2>err; expect "settings in a headless run" 0 $?
[ -s err ] && fail "a headless run read the settings: $(cat err)"

for bad in --mouse=usb --timer-clock=3 --nonsense --headless=yes --scale=0; do
  "$tavri" --headless $bad >out 2>err; expect "$bad" 2 $?
  contains "$bad" err "tavri: "
  [ -s out ] && fail "$bad printed on standard output"
done

# An argument beginning with '-' is an option or a message, before
# anything starts; after "--" it is a letter argument.
for bad in -x -hV -c -m; do
  "$tavri" --headless $bad >out 2>err; expect "$bad" 2 $?
  contains "$bad" err "tavri: unknown option $bad (see --help)"
  [ -s out ] && { echo "FAIL: $bad printed on standard output"; failures=$((failures + 1)); }
done
"$tavri" --headless -- -c x N - >out 2>err; expect "letters after --" 0 $?
contains "letters after --" out "TAVRI.EXE Ver.1.06"

# A song named on the command line is no letter argument: MINUET.SDT
# plays on the FM chip, the default device, where the letter m asks for
# the MPU-401 (missing here).
printf ' 120   0   0\r\n    5  c    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n' >MINUET.SDT
printf 'wait 500\nclick 440 8\nwait 300\nclick 300 300\nwait 1000\n' >play.txt
"$tavri" --headless --script=play.txt --fm-log=fm.log MINUET.SDT >out 2>err
expect "a song named" 0 $?
grep -q ' 28 f' fm.log || { echo "FAIL: MINUET.SDT played no key-on on the FM chip"; failures=$((failures + 1)); }
"$tavri" --headless --script=play.txt --fm-log=fm.log m ./MINUET.SDT >out 2>err
expect "a song named, letter m" 0 $?
grep -q ' 28 f' fm.log && { echo "FAIL: the letter m played on the FM chip"; failures=$((failures + 1)); }

# No display for the window (none named, none answering, or SDL left with
# a driver that shows nothing): the message, status 2 within a second,
# and no songs folder made in the empty home folder.
mkdir -p nowhere home
while IFS='|' read -r what settings; do
  start=$(date +%s%N)
  # shellcheck disable=SC2086  # the settings are words without blanks
  (cd nowhere && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$work/home" \
     XDG_CONFIG_HOME="$work/home/.config" $settings timeout 5 "$tavri" >"$work/out" 2>"$work/err")
  status=$?
  took=$((($(date +%s%N) - start) / 1000000))
  expect "no display: $what" 2 $status
  contains "no display: $what" err "tavri: the window needs a display ("
  contains "no display: $what" err "run tavri --headless --script=FILE"
  [ "$took" -lt 1000 ] || { echo "FAIL: no display: $what took $took ms"; failures=$((failures + 1)); }
  made=$(ls -A home; ls -A nowhere)
  [ -z "$made" ] || { echo "FAIL: no display: $what made $made"; failures=$((failures + 1)); }
done <<TABLE
DISPLAY unset|
no X server|DISPLAY=:97
offscreen|SDL_VIDEODRIVER=offscreen
dummy|SDL_VIDEODRIVER=dummy
TABLE

# No mouse driver: the message on the terminal, 255, option letters or not.
message='ﾏｳｽﾄﾞﾗｲﾊﾞが組み込まれていません(MOUSE.SYS or MOUSE.COM)'
"$tavri" --headless --mouse=none >out 2>err; expect "--mouse=none" 255 $?
contains "--mouse=none" out "$message"
"$tavri" n m --headless --mouse=none >out 2>err; expect "letters and --mouse=none" 255 $?
contains "letters and --mouse=none" out "$message"

# A bad script: its line number, 2.
printf 'wait 10\nclick 1\n' >bad.txt
"$tavri" --headless --script=bad.txt >out 2>err; expect "bad script" 2 $?
contains "bad script" err "line 2"

finish

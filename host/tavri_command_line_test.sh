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

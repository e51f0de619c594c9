#!/usr/bin/env bash
# The installed programs as a user gets them: installed into a prefix of
# our own, the tree then moved elsewhere, started from an empty home
# folder (HOME and the XDG folders pointed at temporary ones). A song is
# written and saved under a typed name, the editor ended, started again
# and the song loaded, from the list and from the command line; the
# desktop files pass their validators and the man pages render, each naming
# every long option of its program's usage. Under
# Xvfb (when it starts) the window finds its songs folder in the music
# folder, makes it with the demo songs, names it in its title, and takes
# the settings file before the command line.
#
# Usage: install_test.sh BUILD
set -u
build=$(cd "$1" && pwd)
editorPid="" xvfbPid=""
. "$(dirname "$0")/../testing/harness.sh"
at_exit '[ -n "$editorPid" ] && kill "$editorPid" 2>/dev/null'
at_exit '[ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null'

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { fail "install: $(cat "$work/install.log")"; finish; }
mv "$work/prefix" "$work/moved"
root=$work/moved

# What is installed, and that the developer tools are not.
for file in bin/tavri bin/tavri-export bin/tavri-import share/tavri/TAVRI.GDT share/tavri/FM.TDT \
    share/tavri/新規.SDT share/tavri/songs/新規.SDT share/tavri/songs/MINUET.SDT \
    share/applications/org.tavri.tavri.desktop share/metainfo/org.tavri.tavri.metainfo.xml \
    share/mime/packages/tavri-song.xml share/man/man1/tavri.1 share/man/man1/tavri-export.1 \
    share/man/man1/tavri-import.1 share/doc/tavri/README.md share/doc/tavri/LICENSE \
    share/bash-completion/completions/tavri share/bash-completion/completions/tavri-export \
    share/bash-completion/completions/tavri-import; do
  [ -s "$root/$file" ] || fail "not installed: $file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x$size/apps/tavri.png
  # The PNG header: width and height, 8 bits, colour type 6 (RGBA).
  header=$(od -An -tx1 -j12 -N14 "$icon" 2>/dev/null | tr -d ' \n')
  want=49484452$(printf '%08x%08x' "$size" "$size")0806
  [ "$header" = "$want" ] || fail "icon $size: header $header, wanted $want"
done
programs=$(cd "$root/bin" && ls | tr '\n' ' ')
[ "$programs" = "tavri tavri-export tavri-import " ] || fail "bin holds: $programs"

desktop-file-validate "$root/share/applications/org.tavri.tavri.desktop" >"$work/v.txt" 2>&1 ||
  fail "desktop-file-validate: $(cat "$work/v.txt")"
appstreamcli validate --no-net "$root/share/metainfo/org.tavri.tavri.metainfo.xml" >"$work/v.txt" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/v.txt")"
for page in tavri tavri-export tavri-import; do
  MANWIDTH=80 man -l "$root/share/man/man1/$page.1" >"$work/man.txt" 2>"$work/man.err" ||
    fail "man -l $page.1: $(cat "$work/man.err")"
  grep -Eq "^ +$page +- " "$work/man.txt" || fail "man -l $page.1 shows no NAME line"
  [ -s "$work/man.err" ] && fail "man -l $page.1 warns: $(cat "$work/man.err")"
  # Every long option the program's usage names is on its page (--name
  # being the usage's word for any option).
  sed 's/\\-/-/g; s/\\f[BIRP]//g' "$root/share/man/man1/$page.1" >"$work/man.src"
  for option in $("$root/bin/$page" --help | grep -o -- '--[a-z][a-z-]*' | grep -vx -- --name | sort -u); do
    grep -qF -- "$option" "$work/man.src" || fail "$page.1 lacks $option"
  done
done
# bash-completion finds the completion of each program in the prefix
# (below share/ of a folder of XDG_DATA_DIRS) when it is first asked.
if [ -r /usr/share/bash-completion/bash_completion ]; then
  for program in tavri tavri-export tavri-import; do
    loaded=$(XDG_DATA_DIRS=$root/share bash --norc --noprofile -c \
      'source /usr/share/bash-completion/bash_completion && __load_completion "$1" && complete -p "$1"' \
      - "$program" 2>&1)
    [ "$loaded" = "complete -F _tavri_complete $program" ] ||
      fail "bash-completion does not load the completion of $program: $loaded"
  done
else
  fail "no bash-completion to load the completion (Debian package bash-completion)"
fi
# The file type: *.SDT songs, and the menu entry opening them.
cp -r "$root/share/mime" "$work/mime"
update-mime-database "$work/mime" >/dev/null 2>&1
grep -q '^application/x-tavri-song:\*\.SDT' "$work/mime/globs" || fail "no glob for *.SDT songs"
grep -q '^MimeType=application/x-tavri-song;' "$root/share/applications/org.tavri.tavri.desktop" ||
  fail "the menu entry opens no songs"

# An empty home folder; headless runs keep the current folder.
home=$work/home
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state
cd "$home"
run() {  # run NAME ARGUMENTS...: the installed editor, headless, in the home folder
  local name=$1
  shift
  "$root/bin/tavri" --headless --fm=off "$@" >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  [ $status -eq 0 ] || fail "$name: exit status $status: $(cat "$work/$name.err")"
}
# A quarter note, the tempo up once, saved through 新規.SDT as TUNE.
cat >"$work/write.txt" <<'SCRIPT'
wait 100
click 60 87
move 8 3
down left
wait 100
up left
wait 300
click 520 8
wait 100
click 140 184
wait 100
type TUNE
key RETURN
wait 100
click 300 300
wait 100
click 590 8
wait 100
click 300 300
wait 100
SCRIPT
run write --script="$work/write.txt"
[ -s "$home/TUNE.SDT" ] || fail "no TUNE.SDT saved: $(ls -A "$home")"
made=$(ls -A "$home" | grep -v '^TUNE.SDT$' | tr '\n' ' ')
[ -z "$made" ] || fail "the headless run made more than the song: $made"
head -c 14 "$home/TUNE.SDT" | grep -q '^ 121 ' || fail "TUNE.SDT: $(head -c 14 "$home/TUNE.SDT")"
# Started again: TUNE.SDT is the first place of the load list.
cat >"$work/load.txt" <<SCRIPT
wait 100
click 490 8
wait 100
click 140 184
wait 100
click 300 300
wait 100
text $work/loaded.txt
SCRIPT
run load --script="$work/load.txt"
grep -q '121' "$work/loaded.txt" && grep -q 'TUNE' "$work/loaded.txt" ||
  fail "the song did not load from the list: $(head -3 "$work/loaded.txt")"
# Named on the command line, from elsewhere: loaded at start, in its folder.
mkdir -p "$work/elsewhere"
printf 'wait 200\ntext %s\nscreenshot %s nopointer\n' "$work/named.txt" "$work/named.png" \
  >"$work/named-script.txt"
(cd "$work/elsewhere" && run named --script="$work/named-script.txt" "$home/TUNE.SDT")
cmp -s "$work/loaded.txt" "$work/named.txt" ||
  fail "the song named on the command line shows otherwise than loaded: $(head -3 "$work/named.txt")"
# The export tool of the moved tree finds its data too: its picture of the
# page is the one the build's tool draws with the source tree's glyph sheet.
"$root/bin/tavri-export" png "$home/TUNE.SDT" "$work/tune.png" >"$work/export.err" 2>&1 ||
  fail "tavri-export png: $(cat "$work/export.err")"
"$build/tools/export/tavri-export" png "$home/TUNE.SDT" "$work/tune-build.png" ||
  fail "the build's tavri-export png failed"
cmp -s "$work/tune.png" "$work/tune-build.png" ||
  fail "the installed tavri-export draws the page otherwise than the build's"

# The window (only when an X server of our own starts).
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "note: no Xvfb or xdotool, the window was not tried"
  finish
fi
exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp 2>"$work/xvfb.log")
xvfbPid=$!
if ! read -r -t 10 display <&3; then
  echo "note: Xvfb does not start, the window was not tried: $(cat "$work/xvfb.log")"
  finish
fi
export DISPLAY=:$display
mkdir -p "$XDG_CONFIG_HOME/tavri" "$work/empty"
echo 'XDG_MUSIC_DIR="$HOME/音楽"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
printf '# the settings\nscale=1\nno-such-option\nfm off\n' >"$XDG_CONFIG_HOME/tavri/tavri.conf"
window() {  # window NAME ARGUMENTS...: starts the window in an empty folder
  local name=$1
  shift
  (cd "$work/empty" && exec "$root/bin/tavri" "$@" >"$work/$name.out" 2>"$work/$name.err") &
  editorPid=$!
  id=$(timeout 10 xdotool search --sync --onlyvisible --name '^TAVRI' | head -1)
  [ -n "$id" ] || { fail "$name: no window: $(cat "$work/$name.err")"; return 1; }
  title=$(xdotool getwindowname "$id")
  eval "$(xdotool getwindowgeometry --shell "$id")"
}
titleIs() {  # titleIs TITLE: the window's title, within 3 s
  local deadline=$((SECONDS + 3))
  while [ "$title" != "$1" ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
    title=$(xdotool getwindowname "$id")
  done
  [ "$title" = "$1" ]
}
close() {  # a lone ESC ends the editor
  xdotool key --window "$id" Escape
  for _ in $(seq 50); do kill -0 "$editorPid" 2>/dev/null || break; sleep 0.1; done
  wait "$editorPid" || fail "$1: exit status $?: $(cat "$work/$1.err")"
  editorPid=""
}
if window first; then
  titleIs "TAVRI - new song - ~/音楽/TAVRI" || fail "title: $title"
  [ "${WIDTH}x$HEIGHT" = 640x400 ] || fail "the settings file's scale=1 gave ${WIDTH}x$HEIGHT"
  grep -q "tavri.conf:3: unknown option --no-such-option" "$work/first.err" ||
    fail "no message for the bad line: $(cat "$work/first.err")"
  close first
fi
for song in MINUET.SDT 新規.SDT; do
  cmp -s "$home/音楽/TAVRI/$song" "$root/share/tavri/songs/$song" || fail "songs folder lacks $song"
done
# The command line wins over the settings file; a named song's folder is
# the songs folder.
if window second --scale 2 "$home/TUNE.SDT"; then
  titleIs "TAVRI - TUNE.SDT - ~" || fail "title with a song named: $title"
  [ "${WIDTH}x$HEIGHT" = 1280x800 ] || fail "--scale 2 after the settings gave ${WIDTH}x$HEIGHT"
  close second
fi
# A system-wide settings file (XDG_CONFIG_DIRS) counts, and the user's
# wins over it: the system's songs folder, the user's scale=1.
mkdir -p "$work/system/tavri" "$work/system-songs"
printf 'songs=%s\nscale=3\n' "$work/system-songs" >"$work/system/tavri/tavri.conf"
if XDG_CONFIG_DIRS=$work/nowhere:$work/system window system; then
  titleIs "TAVRI - new song - $(cd "$work/system-songs" && pwd -P)" ||
    fail "the system's settings file gave the title: $title"
  [ "${WIDTH}x$HEIGHT" = 640x400 ] || fail "the user's scale=1 over the system's gave ${WIDTH}x$HEIGHT"
  close system
fi
# The sound output by name: SDL's file-writing driver, whose one output
# --list-devices names, gets the sound; a name no output has is told.
# (--fm on: the command line over the settings file's "fm off".)
name=$(SDL_AUDIODRIVER=disk "$root/bin/tavri" --list-devices | sed -n 2p | sed 's/^  //')
[ -n "$name" ] || fail "--list-devices names no sound output"
if SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/sound.raw window named-output --fm on --audio "$name"; then
  sleep 1
  close named-output
  [ -s "$work/sound.raw" ] || fail "no sound went to the output named '$name'"
fi
if SDL_AUDIODRIVER=dummy window no-output --fm=on --audio=NOTHING; then
  close no-output
  grep -q "the sound output 'NOTHING' does not open" "$work/no-output.err" ||
    fail "no message for an output that is not there: $(cat "$work/no-output.err")"
fi
finish

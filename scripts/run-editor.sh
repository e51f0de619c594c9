#!/usr/bin/env bash
# Starts the editor in its window, in a folder of songs.
#
# Usage: run-editor.sh [BUILD] [TAVRI ARGUMENTS...]
# The folder is $TAVRI_SONGS, by default ~/TAVRI. The first time it is made
# and given the demo songs and the new-name entry 新規.SDT; later runs add
# only what is missing there and never overwrite the user's files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
tavri=$(cd "$build" && pwd)/host/tavri
songs=${TAVRI_SONGS:-$HOME/TAVRI}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MESSAGE
The editor opens a window and needs a display, and none is set here
(neither DISPLAY nor WAYLAND_DISPLAY). On a desktop, run make run there.
Without a display the editor runs headless, driven by a script:

  $tavri --headless --script=FILE

(see "Headless runs" in README.md; make test runs the window under Xvfb).
MESSAGE
  exit 1
fi

mkdir -p "$songs"
for file in "$root"/data/songs/*.SDT "$root/data/新規.SDT"; do
  [ -e "$songs/$(basename "$file")" ] || cp "$file" "$songs/"
done
echo "Songs in $songs"
cd "$songs"
exec "$tavri" "$@"

#!/usr/bin/env bash
# The Debian package as make deb builds it: lintian finds no error or
# warning in it, and its tree, unpacked into a folder of our own
# (dpkg-deb -x), runs the headless editor and both tools from there, with
# the data, man pages, completion and desktop files where Debian wants them.
#
# Usage: deb_test.sh BUILD DATA
set -u
build=$(cd "$1" && pwd)
data=$(realpath "$2")
. "$(dirname "$0")/../testing/harness.sh"

(cd "$build" && cpack --config CPackConfig.cmake -B "$work/package") >"$work/cpack.log" 2>&1 ||
  { fail "cpack: $(tail -5 "$work/cpack.log")"; finish; }
deb=$(ls "$work"/package/tavri_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { fail "cpack made no .deb: $(tail -5 "$work/cpack.log")"; finish; }

# lintian, as root or not (it says so on standard error).
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" ||
  fail "lintian: $(grep -E '^[EW]:' "$work/lintian.txt" | head -10)"

# What the control file says: the libraries from dpkg-shlibdeps, the font.
dpkg-deb -f "$deb" Package Version Depends >"$work/control.txt"
for wanted in 'Package: tavri' 'libsdl2-2.0-0' 'libfluidsynth' 'libasound2' 'unifont'; do
  grep -q "$wanted" "$work/control.txt" || fail "control lacks $wanted: $(cat "$work/control.txt")"
done

root=$work/root
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x"; finish; }
for file in usr/bin/tavri usr/bin/tavri-export usr/bin/tavri-import usr/share/tavri/TAVRI.GDT \
    usr/share/tavri/FM.TDT usr/share/tavri/songs/MINUET.SDT usr/share/doc/tavri/copyright \
    usr/share/doc/tavri/changelog.gz usr/share/doc/tavri/README.md \
    usr/share/man/man1/tavri.1.gz usr/share/man/man1/tavri-export.1.gz \
    usr/share/man/man1/tavri-import.1.gz usr/share/applications/org.tavri.tavri.desktop \
    usr/share/metainfo/org.tavri.tavri.metainfo.xml usr/share/mime/packages/tavri-song.xml \
    usr/share/icons/hicolor/48x48/apps/tavri.png \
    usr/share/bash-completion/completions/tavri usr/share/bash-completion/completions/tavri-export \
    usr/share/bash-completion/completions/tavri-import; do
  [ -s "$root/$file" ] || fail "not in the package: $file"
done

# The unpacked programs, from an empty home folder: the editor headless
# with the demo songs (it finds its glyph sheet and voices in the tree),
# the export and the import.
home=$work/home
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state
cd "$home" || finish
cp "$data/songs/MINUET.SDT" .
printf 'wait 200\ntext shown.txt\nscreenshot shown.png nopointer\n' >script.txt
"$root/usr/bin/tavri" --headless --script=script.txt MINUET.SDT >out.txt 2>err.txt ||
  fail "tavri --headless: status $?: $(cat err.txt)"
grep -q MINUET shown.txt || fail "the unpacked editor shows no MINUET: $(head -2 shown.txt)"
"$root/usr/bin/tavri-export" png MINUET.SDT minuet.png 2>err.txt || fail "tavri-export png: $(cat err.txt)"
"$build/tools/export/tavri-export" png MINUET.SDT build.png || fail "the build's tavri-export png"
cmp -s minuet.png build.png || fail "the unpacked tavri-export draws the page otherwise than the build's"
"$root/usr/bin/tavri-export" midi MINUET.SDT minuet.mid 2>err.txt || fail "tavri-export midi: $(cat err.txt)"
"$root/usr/bin/tavri-import" minuet.mid AGAIN.SDT >out.txt 2>err.txt || fail "tavri-import: $(cat err.txt)"
grep -q "steps written to AGAIN.SDT" out.txt || fail "tavri-import said: $(cat out.txt)"
for program in tavri tavri-export tavri-import; do
  "$root/usr/bin/$program" --version >out.txt 2>&1 || fail "$program --version"
  grep -q "^$program [0-9]" out.txt || fail "$program --version: $(cat out.txt)"
  zcat "$root/usr/share/man/man1/$program.1.gz" | grep -q "^\.TH" || fail "$program.1.gz is no man page"
done
[ -z "$(ls -A "$home/.local" 2>/dev/null)" ] || fail "a headless run wrote into the state folder"

finish

#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already
# installed. Runs apt-get update first when anything is missing.
# Usage: install-deps.sh [fuzz]
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libasound2-dev libfluidsynth-dev timgm6mb-soundfont
  fluidsynth sox
  unifont libpng-dev zlib1g-dev
  xvfb xdotool xauth libx11-dev
  dosfstools mtools
  universal-ctags
  emscripten node-acorn nodejs chromium
  desktop-file-utils appstream man-db groff-base shared-mime-info xdg-user-dirs
  libsndfile1-dev lilypond musescore3
  libxml2-dev libzip-dev
  dpkg-dev lintian bash-completion
)
# npm drives the browser test; a node that brings its own npm needs no
# second one.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi
# `install-deps.sh fuzz`: also clang with its fuzzer runtime (make fuzz).
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Starts the editor of a build in its window (make run). The editor finds
# its songs folder itself (~/TAVRI, or TAVRI in the music folder, made
# with the demo songs the first time; tavri --help tells more).
#
# Usage: run-editor.sh [BUILD] [TAVRI ARGUMENTS...]
set -euo pipefail
build=${1:-build}
[ $# -gt 0 ] && shift
exec "$build/host/tavri" "$@"

#!/usr/bin/env bash
# Starts the editor from the build folder.
set -euo pipefail
build=${1:-build}
exec "$build/host/tavri" --help

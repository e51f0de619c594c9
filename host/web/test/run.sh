#!/usr/bin/env bash
# The browser test: installs its driver from the lockfile and runs it on
# the site the web build made (build-web/site) against the native build.
# Usage: run.sh NATIVE_BUILD WEB_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
native=$(cd "$1" && pwd)
web=$(cd "$2" && pwd)
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ "$here/package-lock.json" -nt "$here/node_modules" ]; then
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
exec node "$here/browser_test.mjs" "$native" "$web/site" "$root"

#!/usr/bin/env bash
# The FM model's speed in a web page against the native bench on the same
# machine: the bench built to wasm (build-web/bench/fm_bench.html), served
# on 127.0.0.1 and run in chromium headless (on PATH, or the one the
# CHROMIUM environment variable names), then
# build/machine/tavri-fm-bench with the same arguments. Prints ns per
# native sample for each case and run, the median, the spread (min-max)
# and the ratio page/native of the medians. A measurement, not a test.
#   scripts/web-fm-bench.sh [RUNS [SECONDS [CASE]]]   (5 runs of 60 s of sound)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-5}
seconds=${2:-60}
only=${3:-}
build=${BUILD:-build}
web=${WEB_BUILD:-build-web}
jobs=${JOBS:-4}

if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$web/CMakeCache.txt" ]; then
  make web BUILD="$build" WEB_BUILD="$web" JOBS="$jobs"
fi
cmake --build "$build" -j "$jobs" --target tavri-fm-bench >/dev/null
node_path=$(dirname "$(dpkg -L node-acorn 2>/dev/null | grep '/acorn$' | head -n 1)" 2>/dev/null || true)
NODE_PATH=$node_path cmake --build "$web" -j "$jobs" --target tavri-fm-bench-page >/dev/null

test_dir="$root/host/web/test"
if [ ! -d "$test_dir/node_modules/puppeteer-core" ] || [ "$test_dir/package-lock.json" -nt "$test_dir/node_modules" ]; then
  (cd "$test_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund >/dev/null)
fi

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$web" "$port" >/dev/null 2>&1 &
server=$!
out=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$out"' EXIT
for _ in $(seq 50); do
  curl -sf -o /dev/null "http://127.0.0.1:$port/bench/fm_bench.html" && break
  sleep 0.1
done

query="seconds=$seconds${only:+&case=$only}"
node host/web/bench/page_bench.mjs "http://127.0.0.1:$port/bench/fm_bench.html?$query" "$runs" > "$out/page.txt"
args=("$seconds")
[ -n "$only" ] && args+=("$only")
for run in $(seq "$runs"); do
  echo "run $run"
  "$build/machine/tavri-fm-bench" "${args[@]}"
done > "$out/native.txt"

echo "$(head -n 1 "$out/page.txt"), native: $(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //')"
kind() { sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$1/CMakeCache.txt"; }
echo "$seconds s of sound a case, $runs runs each; ns a native sample (page $(kind "$web"), native $(kind "$build"))"
grep -h 'skipped' "$out/page.txt" "$out/native.txt" | sort -u | sed 's/^/  /' || true
awk '
  FNR == 1 { where = (FILENAME ~ /page/) ? "page" : "native" }
  / ns a native sample/ {
    for (i = 1; i <= NF; ++i) if ($(i + 1) == "ns" && $(i + 2) == "a") v = $i
    if (!($1 in seen)) { seen[$1] = 1; order[++cases] = $1 }
    n[where, $1]++; val[where, $1, n[where, $1]] = v
    match($0, /checksum -?[0-9]+/); sum[where, $1] = substr($0, RSTART + 9, RLENGTH - 9)
  }
  function median(where, c,   k, m, i, j, t, a) {
    m = n[where, c]
    for (i = 1; i <= m; ++i) a[i] = val[where, c, i]
    for (i = 2; i <= m; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    lo[where, c] = a[1]; hi[where, c] = a[m]
    return (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  function runsOf(where, c,   i, s) {
    for (i = 1; i <= n[where, c]; ++i) s = s sprintf(" %.1f", val[where, c, i])
    return s
  }
  END {
    for (k = 1; k <= cases; ++k) {
      c = order[k]
      if (!n["page", c] || !n["native", c]) { printf "%-13s measured only %s\n", c, n["page", c] ? "in the page" : "natively"; continue }
      p = median("page", c); q = median("native", c)
      printf "%-13s page   %7.1f (%.1f-%.1f; runs%s)\n", c, p, lo["page", c], hi["page", c], runsOf("page", c)
      printf "%-13s native %7.1f (%.1f-%.1f; runs%s)\n", "", q, lo["native", c], hi["native", c], runsOf("native", c)
      printf "%-13s page/native %.2f%s\n", "", p / q, sum["page", c] == sum["native", c] ? "" : "  (checksums differ: " sum["page", c] " page, " sum["native", c] " native)"
    }
  }' "$out/page.txt" "$out/native.txt"

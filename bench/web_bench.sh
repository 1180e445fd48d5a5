#!/usr/bin/env bash
# The page's figures: the program's size to download (gzip), the time from navigation to the
# title drawn in headless Chromium, and Chromium's CPU while playing at a 1280 x 960 page, with
# the native window measured in the same run (bench/host_bench.sh under Xvfb) beside it.
# Usage: bench/web_bench.sh   (BUILD_DIR, default build/dev, holds the native tree; the page is
# built in build/web)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/dev}
cd "$root"
tools/build-web >/dev/null
tests/web/npm-ci

site=$root/build/web/site
echo "--- download (gzip -9)"
total=0
for file in intercept-shield-web.wasm "$site"/*.js; do
  file=$(basename "$file")
  size=$(gzip -9 -c "$site/$file" | wc -c)
  total=$((total + size))
  printf '%-28s %7d B\n' "$file" "$size"
done
printf '%-28s %7d B   (target <= 300 KB for the wasm and JS)\n' "in all" "$total"

window_figures=$(mktemp)
trap 'rm -f "$window_figures"' EXIT
if [ -x "$build/intercept-shield" ]; then
  bench/host_bench.sh "$build/intercept-shield" >"$window_figures" 2>&1 &
  window_bench=$!
fi
# Two cores, as the page's figures are stated for; BENCH_CORES picks which.
CIS_BUILD_DIR=$build CIS_WEB_BUILD_DIR=$root/build/web taskset -c "${BENCH_CORES:-0,1}" node bench/web_page_bench.mjs
if [ -n "${window_bench:-}" ]; then
  wait "$window_bench" || true
  echo "--- the native window in the same run (bench/host_bench.sh)"
  grep -E 'start to title|CPU' "$window_figures"
fi

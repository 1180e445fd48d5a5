#!/usr/bin/env bash
# The runner's video output: a one-minute stretch of a recorded game encoded as WebM and as MP4,
# with the CPU seconds it took (all threads), the wall time against the minute of play, and the
# peak RSS; a ten-second stretch beside it shows that memory does not grow with the length.
# Usage: bench/video_bench.sh [path/to/intercept-shield-sim]   (default: $BUILD_DIR/...,
# BUILD_DIR defaulting to build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runner=$(realpath "${1:-${BUILD_DIR:-$root/build}/intercept-shield-sim}")
replay=$root/tests/replays/whole_game.replay
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # ending, seconds of play
  local out=$work/clip.$1
  /usr/bin/time -f '%U %S %e %M' -o "$work/time" \
    "$runner" --replay "$replay" --video "$out" --video-to "$2" 2>/dev/null
  read -r user system elapsed rss_kb <"$work/time"
  python3 - "$1" "$2" "$user" "$system" "$elapsed" "$rss_kb" "$(stat -c %s "$out")" <<'PY'
import sys
ending, play, user, system, elapsed, rss_kb, size = sys.argv[1:]
cpu = float(user) + float(system)
print(f"{ending:<5} {play:>3} s of play: {cpu:6.2f} s CPU, {float(elapsed):6.2f} s wall"
      f" ({float(play) / float(elapsed):5.1f} x real time), peak RSS {int(rss_kb) / 1024:5.1f} MB,"
      f" {int(size) / 1e6:5.1f} MB file")
PY
}

results=()
for ending in webm mp4; do
  for seconds in 10 60; do
    results+=("$(measure "$ending" "$seconds")")
    echo "${results[-1]}"
  done
done
echo "--- figures"
printf '%s\n' "${results[@]}"

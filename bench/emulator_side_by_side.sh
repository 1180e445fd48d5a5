#!/usr/bin/env bash
# CPU share of one core and peak memory of a PC emulator running our DOS stand-in for the game's
# loop, beside those of our own window host while playing, both in a 1280 x 960 window on one
# virtual X screen.
#
# Environment: BUILD_DIR (default build/dev), WARMUP_S (3), MEASURE_S (10), CYCLES (auto: the
# emulator's real-mode default of 3000 cycles per ms), EMULATOR_OUTPUT (opengl; surface is the
# emulator's own default, which keeps a 640 x 480 window), SOUND (on: both play into SDL's dummy
# audio driver, which takes samples at the real rate; off: the emulator's mixer off, our host
# without an audio device), SCREENSHOT_DIR (if set, a PNG of the screen after each measurement).
set -euo pipefail

bench_dir=$(cd "$(dirname "$0")" && pwd)
root_dir=$(dirname "$bench_dir")
build_dir=${BUILD_DIR:-$root_dir/build/dev}
warmup_s=${WARMUP_S:-3}
measure_s=${MEASURE_S:-10}
cycles=${CYCLES:-auto}
emulator_output_wanted=${EMULATOR_OUTPUT:-opengl}
sound=${SOUND:-on}
screenshot_dir=${SCREENSHOT_DIR:-}
readonly screen_geometry=1280x1024x24 window_width=1280 window_height=960
readonly title_key_gap_s=0.7 alarm_s=2.5 arrow_every_s=2

for tool in Xvfb dosbox nasm xdotool awk; do
  if ! command -v "$tool" >/dev/null; then
    echo "emulator side by side: '$tool' is missing; install with:" \
      "tools/ensure-packages xvfb dosbox nasm xdotool" >&2
    exit 1
  fi
done

work_dir=$(mktemp -d)
started_pids=()
cleanup() {
  local pid
  for pid in "${started_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${started_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work_dir"
}
trap cleanup EXIT

# --- measuring a process ---------------------------------------------------------------------

clock_ticks_per_s=$(getconf CLK_TCK)

# User plus system time of all the process's threads, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) } # the fields after the command name, which may hold spaces
  local -a fields
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12])) # utime and stime, fields 14 and 15 of the line
}

peak_rss_kb() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}

alive() {
  kill -0 "$1" 2>/dev/null
}

# Measures process $1 for measure_s seconds; runs "$2" (a function name, may be empty) every
# arrow_every_s seconds meanwhile. Sets cpu_percent and rss_mb, or fails if the process ends.
measure() {
  local pid=$1 every=${2:-} ticks_before ticks_after wall_before wall_after elapsed
  ticks_before=$(cpu_ticks "$pid")
  wall_before=$EPOCHREALTIME
  elapsed=0
  while awk -v e="$elapsed" -v m="$measure_s" 'BEGIN { exit !(e < m) }'; do
    sleep "$arrow_every_s"
    [ -n "$every" ] && "$every"
    elapsed=$(awk -v b="$wall_before" -v n="$EPOCHREALTIME" 'BEGIN { print n - b }')
  done
  alive "$pid" || return 1
  ticks_after=$(cpu_ticks "$pid")
  wall_after=$EPOCHREALTIME
  cpu_percent=$(awk -v t=$((ticks_after - ticks_before)) -v hz="$clock_ticks_per_s" \
    -v b="$wall_before" -v a="$wall_after" 'BEGIN { printf "%.1f", 100 * t / hz / (a - b) }')
  rss_mb=$(awk -v kb="$(peak_rss_kb "$pid")" 'BEGIN { printf "%.1f", kb / 1024 }')
}

# The first window that process $1 maps, within $2 seconds; empty if none (or if it ended).
window_of() {
  local pid=$1 deadline=$((SECONDS + $2)) window=""
  while [ -z "$window" ] && [ $SECONDS -lt "$deadline" ] && alive "$pid"; do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -z "$window" ] && sleep 0.2
  done
  echo "$window"
}

window_size_of() {
  { xdotool getwindowgeometry "$1" 2>/dev/null || true; } | awk '/Geometry:/ { print $2 }'
}

screenshot() {
  [ -n "$screenshot_dir" ] || return 0
  mkdir -p "$screenshot_dir"
  if command -v import >/dev/null; then
    import -window root "$screenshot_dir/$1.png"
  else
    echo "  (no screenshot: imagemagick's 'import' is missing)"
  fi
}

# Stops process $1: keys first (what a player would press), then a signal if it is still there.
stop_process() {
  local pid=$1
  shift
  local key
  for key in "$@"; do
    alive "$pid" || break
    xdotool key "$key" 2>/dev/null || true
    sleep 0.5
  done
  for _ in 1 2 3 4 5 6; do
    alive "$pid" || return 0
    sleep 0.5
  done
  kill "$pid" 2>/dev/null || true
}

# --- the virtual screen ----------------------------------------------------------------------

# A display number of our own, away from the low ones that other programs take by habit; Xvfb
# names it on the descriptor once it accepts clients.
xvfb_ready=false
for _ in $(seq 20); do
  display_number=$((200 + RANDOM % 800))
  [ -e "/tmp/.X$display_number-lock" ] && continue
  : >"$work_dir/display"
  Xvfb ":$display_number" -displayfd 3 -screen 0 "$screen_geometry" -nolisten tcp \
    3>"$work_dir/display" 2>"$work_dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -s "$work_dir/display" ] && break
    alive "$xvfb_pid" || break
    sleep 0.1
  done
  if [ -s "$work_dir/display" ]; then
    started_pids+=("$xvfb_pid")
    xvfb_ready=true
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
done
if ! $xvfb_ready; then
  echo "emulator side by side: Xvfb did not start:" >&2
  cat "$work_dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$work_dir/display")"
export DISPLAY

if [ "$sound" = on ]; then
  export SDL_AUDIODRIVER=dummy
  emulator_nosound=false
else
  emulator_nosound=true
fi

echo "Side by side at ${window_width}x${window_height} on Xvfb $DISPLAY ($screen_geometry):" \
  "${warmup_s} s warm-up, ${measure_s} s measured, sound $sound"

# --- the emulator with our stand-in ----------------------------------------------------------

dos_dir="$work_dir/dos"
mkdir -p "$dos_dir"
nasm -f bin -o "$dos_dir/STANDIN.COM" "$bench_dir/dos-standin/standin.asm"

# The emulator's own default output on Linux is "surface", which ignores windowresolution; the
# OpenGL output scales to it. With aspect correction the 640 x 350 mode fills 1280 x 960 exactly.
cat >"$work_dir/dosbox.conf" <<EOF
[sdl]
fullscreen=false
fullresolution=desktop
windowresolution=${window_width}x${window_height}
output=$emulator_output_wanted
[render]
aspect=true
scaler=normal2x
[cpu]
cycles=$cycles
[mixer]
nosound=$emulator_nosound
[autoexec]
mount c "$dos_dir"
c:
STANDIN.COM
exit
EOF

emulator_version=$(dosbox -version 2>/dev/null | awk '/version/ { print $3; exit }' | tr -d ,)
# A home of its own, so that the emulator writes no settings into the user's.
HOME="$work_dir" dosbox -conf "$work_dir/dosbox.conf" >"$work_dir/dosbox.log" 2>&1 &
emulator_pid=$!
started_pids+=("$emulator_pid")

emulator_window=$(window_of "$emulator_pid" 15)
if [ -z "$emulator_window" ]; then
  echo "emulator side by side: the emulator opened no window:" >&2
  cat "$work_dir/dosbox.log" >&2
  exit 1
fi
sleep "$warmup_s"
# The emulator replaces its first window when it sets up the OpenGL output: look again.
emulator_window=$(window_of "$emulator_pid" 5)
xdotool windowfocus "$emulator_window" 2>/dev/null || true
emulator_size=$(window_size_of "$emulator_window")
if ! measure "$emulator_pid"; then
  echo "emulator side by side: the emulator ended while measured:" >&2
  cat "$work_dir/dosbox.log" >&2
  exit 1
fi
emulator_cpu=$cpu_percent
emulator_rss=$rss_mb
screenshot emulator
if grep -q "switching back to surface" "$work_dir/dosbox.log"; then
  emulator_output=surface
else
  emulator_output=$emulator_output_wanted
fi
stop_process "$emulator_pid" q
echo "  emulator: DOSBox ${emulator_version:-?} (output=$emulator_output, cycles=$cycles," \
  "sound $sound), window $emulator_size: CPU $emulator_cpu % of one core, peak RSS $emulator_rss MB"

# --- our window host while playing -----------------------------------------------------------

ours_cpu=""
game="$build_dir/intercept-shield"
next_arrow=Left
press_arrow() {
  xdotool key "$next_arrow" 2>/dev/null || true
  if [ "$next_arrow" = Left ]; then next_arrow=Right; else next_arrow=Left; fi
}

run_ours() {
  if [ ! -x "$game" ]; then
    echo "  ours: skipped: $game is not built (bench/run-all builds it)"
    return
  fi
  if [ "$sound" = on ]; then
    "$game" >"$work_dir/game.log" 2>&1 &
  else
    SDL_AUDIODRIVER=none "$game" >"$work_dir/game.log" 2>&1 &
  fi
  local pid=$!
  started_pids+=("$pid")
  local window
  window=$(window_of "$pid" 15)
  if [ -z "$window" ]; then
    if alive "$pid"; then
      echo "  ours: skipped: $game showed no window within 15 s"
    else
      echo "  ours: skipped: $game ended without a window (is the window host in yet?)"
    fi
    sed 's/^/    /' "$work_dir/game.log"
    return
  fi
  # Placed as the emulator places its window: at the screen's corner, all of it on the screen.
  xdotool windowsize "$window" "$window_width" "$window_height" 2>/dev/null || true
  xdotool windowmove "$window" 0 0 2>/dev/null || true
  xdotool windowfocus "$window" 2>/dev/null || true
  # Past the title and the author's screen, then the alarm, then play.
  sleep 1
  xdotool key space
  sleep "$title_key_gap_s"
  xdotool key space
  sleep "$alarm_s"
  sleep "$warmup_s"
  local size
  size=$(window_size_of "$window")
  if ! measure "$pid" press_arrow; then
    echo "  ours: the game ended while measured:"
    sed 's/^/    /' "$work_dir/game.log"
    return
  fi
  ours_cpu=$cpu_percent
  screenshot ours
  # q ends the game; any key but Y at the question ends the program.
  stop_process "$pid" q n
  echo "  ours: intercept-shield, window $size, playing: CPU $ours_cpu % of one core," \
    "peak RSS $rss_mb MB"
}
run_ours

echo "--- figures"
echo "emulator CPU: $emulator_cpu % of one core, peak RSS $emulator_rss MB"
if [ -n "$ours_cpu" ]; then
  echo "ours CPU: $ours_cpu % of one core, peak RSS $rss_mb MB"
  awk -v o="$ours_cpu" -v e="$emulator_cpu" \
    'BEGIN { if (e > 0) printf "ratio ours / emulator: %.3f   (target <= 0.333)\n", o / e }'
else
  echo "ours: not measured"
fi

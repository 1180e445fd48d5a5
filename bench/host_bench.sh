#!/usr/bin/env bash
# The window host's costs under Xvfb with the window at 1280 x 960: CPU (% of one core) at the
# title and while playing, peak RSS, and the time from start to the title on screen.
# Usage: bench/host_bench.sh [path/to/intercept-shield]   (default: $BUILD_DIR/intercept-shield,
# BUILD_DIR defaulting to build/dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-${BUILD_DIR:-$root/build/dev}/intercept-shield}")
exec python3 - "$root/tests/xvfb" "$program" <<'PY'
import glob, os, subprocess, sys, time
sys.path.insert(0, sys.argv[1])
from xserver import XServer, ega_rgb

program = sys.argv[2]
TITLE_RED = ega_rgb(4)


def cpu_seconds(pid):
    total = 0
    for stat in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def thread_cpu(pid):
    """CPU seconds so far of each thread, by its name."""
    by_name = {}
    for task in glob.glob("/proc/%d/task/*" % pid):
        try:
            with open(task + "/comm") as f:
                name = f.read().strip()
            with open(task + "/schedstat") as f:
                by_name[name] = by_name.get(name, 0) + int(f.read().split()[0]) / 1e9
        except OSError:
            pass
    return by_name


def cpu_percent(pid, seconds, threads=None):
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    start_threads = thread_cpu(pid)
    time.sleep(seconds)
    took = time.monotonic() - start
    if threads is not None:
        for name, used in thread_cpu(pid).items():
            threads[name] = 100 * (used - start_threads.get(name, 0)) / took
    return 100 * (cpu_seconds(pid) - start_cpu) / took


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


with XServer(1280, 960) as x:
    env = dict(x.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null")
    started = time.monotonic()
    game = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = x.find_window()
        while True:
            shot = x.capture(window)
            # The title's letters, red, in the first text row over columns 27-54.
            if shot.count_colour(TITLE_RED, 208, 3, 439, 10) > 50:
                break
            if time.monotonic() - started > 10:
                raise RuntimeError("no title after 10 s")
        title_ms = 1000 * (time.monotonic() - started)
        x.run("xdotool", "windowmove", "--sync", str(window), "0", "0")
        x.run("xdotool", "windowsize", "--sync", str(window), "1280", "960")
        x.run("xdotool", "mousemove", "640", "480")
        x.focus(window)
        # Past the two seconds of silence after which the audio thread sleeps, as it does for as
        # long as the title waits.
        time.sleep(3)
        title_threads = {}
        title_cpu = cpu_percent(game.pid, 10, title_threads)
        x.key("space")
        time.sleep(0.5)
        x.key("space")
        time.sleep(3)  # the alarm before play
        playing_cpu = cpu_percent(game.pid, 10)
        rss = peak_rss_mb(game.pid)
        x.key("q")
        time.sleep(2)
        x.key("n")
        code = game.wait(timeout=10)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()

print("--- figures")
print("start to title:      %6.0f ms   (target <= 300 ms)" % title_ms)
print("CPU at the title:    %6.2f %%    (target <= 0.15 %%, all threads)" % title_cpu)
for name, used in sorted(title_threads.items(), key=lambda item: -item[1]):
    print("  thread %-12s %6.2f %%" % (name + ":", used))
print("CPU while playing:   %6.2f %%    (target <= 14 %%)" % playing_cpu)
print("peak RSS:            %6.1f MB   (target <= 40 MB)" % rss)
print("exit status:         %6d" % code)
PY

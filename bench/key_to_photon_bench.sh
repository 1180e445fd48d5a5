#!/usr/bin/env bash
# Key to photon of the window host under Xvfb, window at 1280 x 960: from an arrow key's press
# during play to the frame on the X server that shows the cursor moved, over 20 presses spread
# half a second apart (key_to_photon_probe presses and watches).
#
# Environment: BUILD_DIR (default build/dev), PRESSES (20), GAP_MS (500).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build/dev}
program="$build_dir/intercept-shield"
probe="$build_dir/bench/key_to_photon_probe"
for built in "$program" "$probe"; do
  if [ ! -x "$built" ]; then
    echo "key to photon: $built is not built (bench/run-all builds it)" >&2
    exit 1
  fi
done
exec python3 - "$root/tests/xvfb" "$program" "$probe" "${PRESSES:-20}" "${GAP_MS:-500}" <<'PY'
import subprocess, sys, time
sys.path.insert(0, sys.argv[1])
from xserver import XServer, ega_rgb

program, probe, presses, gap_ms = sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
TITLE_RED = ega_rgb(4)

with XServer(1280, 960) as x:
    # The dummy audio driver takes the samples at the real rate, as a sound card would.
    env = dict(x.env, SDL_AUDIODRIVER="dummy")
    game = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = x.find_window()
        x.run("xdotool", "windowsize", "--sync", str(window), "1280", "960")
        x.run("xdotool", "windowmove", str(window), "0", "0")
        x.run("xdotool", "mousemove", "640", "480")
        x.focus(window)
        started = time.monotonic()
        while x.capture(window).count_colour(TITLE_RED, 208, 3, 439, 10) <= 50:
            if time.monotonic() - started > 10:
                raise RuntimeError("no title after 10 s")
        # Past the title and the second screen, then the alarm before play.
        x.key("space")
        time.sleep(0.7)
        x.key("space")
        time.sleep(3)
        measured = subprocess.run([probe, str(window), presses, gap_ms], env=x.env,
                                  capture_output=True, text=True)
        sys.stderr.write(measured.stderr)
        x.key("q")
        time.sleep(2)
        x.key("n")
        game.wait(timeout=10)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()

if measured.returncode != 0:
    sys.exit("key to photon: the probe failed (status %d)" % measured.returncode)
print("--- figures")
print(measured.stdout.strip() + "   (window 1280x960, during play)")
PY

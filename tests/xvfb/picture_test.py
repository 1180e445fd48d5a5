#!/usr/bin/env python3
"""The picture in the window on a private X server without a window manager: at 1280 x 960 and
1600 x 900 the title's green frame spans the largest 4:3 picture that fits; full screen asked for
(Alt+Enter, and --fullscreen at start), which no window manager grants there, makes the window
the screen's size by itself, and back again its size before, with the frame where it belongs.

Usage: picture_test.py path/to/intercept-shield
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import PATIENCE_S, Checks, XServer, fit_picture  # noqa: E402

FRAME_TOP_ROW = 20        # the frame's top line, in screen rows
FRAME_LEFT, FRAME_RIGHT = 0, 639
MIDDLE_ROW = 100          # a screen row where only the frame's sides are lit
SCREEN = (1920, 1200)
check = Checks()


def greenish(rgb):
    r, g, b = rgb
    return g >= 60 and g > r + 40 and g > b + 40


def frame_extent(shot):
    """Where the frame's sides and top line stand in the window: (left, right, top), or None."""
    px, py, pw, ph = shot.picture
    y = py + int((MIDDLE_ROW + 0.5) * ph / 350)
    xs = [x for x in range(shot.width) if greenish(shot.rgb_at(x, y))]
    mid_x = px + pw // 2
    ys = [yy for yy in range(shot.height // 2) if greenish(shot.rgb_at(mid_x, yy))]
    if not xs or not ys:
        return None
    return (xs[0], xs[-1], ys[0])


def expected_extent(width, height):
    px, py, pw, ph = fit_picture(width, height)
    return (px + FRAME_LEFT * pw // 640, px + (FRAME_RIGHT + 1) * pw // 640 - 1,
            py + FRAME_TOP_ROW * ph // 350)


def near(found, wanted, slack=2):
    return found is not None and all(abs(f - w) <= slack for f, w in zip(found, wanted))


def wait_for_frame(x, window, size, timeout=PATIENCE_S):
    """The frame's extent once the window is `size` and shows it where it belongs (else the last
    one seen)."""
    wanted = expected_extent(*size)
    deadline = time.monotonic() + timeout
    found = None
    while time.monotonic() < deadline:
        shot = x.capture(window)
        found = frame_extent(shot) if (shot.width, shot.height) == size else None
        if near(found, wanted):
            return found
        time.sleep(0.05)
    return found


def start(x, *args):
    env = dict(x.env, SDL_AUDIODRIVER="dummy")
    game = subprocess.Popen([PROGRAM, "--mute", *args], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    return game, x.find_window(game)


def stop(game):
    game.terminate()
    try:
        game.wait(timeout=PATIENCE_S)
    except subprocess.TimeoutExpired:
        game.kill()
        game.wait()


def window_size(x, window):
    shot = x.capture(window)
    return (shot.width, shot.height)


def main():
    global PROGRAM
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    PROGRAM = os.path.abspath(sys.argv[1])
    with XServer(*SCREEN) as x:
        game, window = start(x)
        try:
            # In the screen's corner, so that no part of the window falls off the screen.
            x.run("xdotool", "windowmove", "--sync", str(window), "0", "0")
            for size in ((1280, 960), (1600, 900)):
                x.run("xdotool", "windowsize", "--sync", str(window), str(size[0]), str(size[1]))
                found = wait_for_frame(x, window, size)
                check(near(found, expected_extent(*size)),
                      "at %d x %d the frame spans the 4:3 picture that fits: %s, wanted %s"
                      % (size + (found, expected_extent(*size))))

            x.focus(window)
            windowed = window_size(x, window)
            for step, size in (("full screen asked for", SCREEN), ("and back", windowed)):
                x.key("alt+Return")
                found = wait_for_frame(x, window, size)
                check(near(found, expected_extent(*size)),
                      "%s: the window %d x %d with the frame where it belongs: %s, wanted %s"
                      % ((step,) + window_size(x, window) + (found, expected_extent(*size))))
        finally:
            stop(game)

        game, window = start(x, "--fullscreen")
        try:
            found = wait_for_frame(x, window, SCREEN)
            check(near(found, expected_extent(*SCREEN)),
                  "--fullscreen: the window %d x %d with the frame where it belongs: %s, wanted %s"
                  % (window_size(x, window) + (found, expected_extent(*SCREEN))))
        finally:
            stop(game)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())

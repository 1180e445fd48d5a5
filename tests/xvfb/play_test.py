#!/usr/bin/env python3
"""Plays the game in its window as a player would, on a private X server: the title, the scene,
the cursor moved with the keypad and the arrow keys, a shot, a quit, the game-over notice and the
answer that ends the program; and listens to the alarm before play from the sound it wrote.

Usage: play_test.py path/to/intercept-shield
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import (PATIENCE_S, SAMPLE_RATE_HZ, Checks, XServer, ega_rgb,  # noqa: E402
                      read_samples, wait_for)

# Colours as the game's palette shows them.
TEXT = ega_rgb(4)          # attribute 15 after the scene: red
FRAME = ega_rgb(58)        # attribute 10: the sky frame
HORIZON = ega_rgb(5)       # attribute 5
CURSOR = ega_rgb(62)       # attribute 14
BEAM = ega_rgb(12)         # attribute 13 in play: the lasers
BLACK = (0, 0, 0)

# Text cells: column c spans x 8(c-1) to 8c-1, row r spans y 14(r-1) to 14r-1.
def cells(row, first_column, last_column):
    return (8 * (first_column - 1), 14 * (row - 1) + 2, 8 * last_column - 1, 14 * row - 3)


check = Checks()


def fire_until_beams_show(x, window, timeout=PATIENCE_S):
    """Presses F1 and captures until a capture shows the beams. They stand only while the shot's
    sweep plays, about 0.36 s, and a capture on a busy machine can take longer than that: when
    a shot is over unseen, the next press fires another. (Only the picture is looked for here;
    what each shot draws, frame by frame, the runner's tests show.)"""
    deadline = time.monotonic() + timeout
    x.key("F1")
    fired = time.monotonic()
    while True:
        shot = x.capture(window)
        if beam_pixels(shot) > 0 or time.monotonic() > deadline:
            return shot
        if time.monotonic() - fired > 1.0:
            x.key("F1")
            fired = time.monotonic()


def text_in(shot, row, first_column, last_column):
    """Pixels of the text's red, pure or blended with the black cells, in a run of cells."""
    x0, y0, x1, y1 = cells(row, first_column, last_column)
    return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
               if is_shade_of(shot.screen_rgb(x, y), TEXT))


def is_shade_of(rgb, colour):
    """`rgb` is `colour` or `colour` blended with black (at least a third of it)."""
    peak = max(colour)
    share = max(rgb) / peak if peak else 0
    return share >= 1 / 3 and all(abs(c - share * k) <= 12 for c, k in zip(rgb, colour))


def cursor_at(shot, cx, cy):
    """The cursor box's inner pixels all show the cursor's colour."""
    return all(shot.screen_rgb(x, y) == CURSOR for x in range(cx - 2, cx + 3)
               for y in range(cy - 1, cy + 2))


def beam_pixels(shot):
    """Pixels of the lasers' colour around the middle of the beam from (2, 255) to the cursor
    at (320, 75), and of the one from (638, 255)."""
    return sum(1 for y in range(150, 181) for x in list(range(140, 185)) + list(range(455, 500))
               if is_shade_of(shot.screen_rgb(x, y), BEAM))


def loud_runs(samples, window=480, threshold=300.0):
    """(start, length) in seconds of each stretch whose 10 ms windows all carry sound."""
    runs, start = [], None
    for i in range(0, len(samples) - window, window):
        chunk = samples[i:i + window]
        rms = (sum(s * s for s in chunk) / window) ** 0.5
        if rms > threshold and start is None:
            start = i
        elif rms <= threshold and start is not None:
            runs.append((start / SAMPLE_RATE_HZ, (i - start) / SAMPLE_RATE_HZ))
            start = None
    if start is not None:
        runs.append((start / SAMPLE_RATE_HZ, (len(samples) - start) / SAMPLE_RATE_HZ))
    return runs


def heard_until(audio_file, condition, timeout=PATIENCE_S):
    """The loud runs of the sound written so far, once `condition(runs, seconds written)` holds
    for them or `timeout` seconds have passed. The disk driver writes at the speaker's pace, so
    what it has written is what has been heard."""
    deadline = time.monotonic() + timeout
    while True:
        samples = read_samples(audio_file) if os.path.exists(audio_file) else ()
        runs = loud_runs(samples)
        if condition(runs, len(samples) / SAMPLE_RATE_HZ) or time.monotonic() > deadline:
            return runs
        time.sleep(0.05)


def alarm_over(runs, written_s):
    """A stretch of sound as long as the alarm has ended, and a little silence followed."""
    return any(length >= 1.9 and start + length + 0.1 < written_s for start, length in runs)


def zero_crossing_hz(samples):
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / (len(samples) / SAMPLE_RATE_HZ)


def play(program):
    with XServer(1280, 1024) as x:
        audio_file = os.path.join(x.tmp, "speaker.raw")
        env = dict(x.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio_file)
        game = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            window = x.find_window(game)
            geometry = x.run("xdotool", "getwindowgeometry", "--shell", str(window)).stdout.decode()
            values = dict(line.split("=") for line in geometry.split())
            x.run("xdotool", "mousemove", str(int(values["X"]) + 20), str(int(values["Y"]) + 20))
            x.focus(window)

            # The title over the scene.
            shot = wait_for(x, window, lambda s: text_in(s, 1, 27, 54) > 60)
            check(text_in(shot, 1, 27, 54) > 60, "the title stands on the first row")
            check(text_in(shot, 25, 28, 54) > 60, "the bottom row asks for any key")
            check(all(shot.screen_rgb(x0, 20) == FRAME for x0 in range(10, 631, 40)),
                  "the sky frame's top edge is drawn")
            check(all(shot.screen_rgb(x0, 259) == HORIZON for x0 in range(10, 631, 40)),
                  "the horizon is drawn")
            check(shot.screen_rgb(100, 150) == BLACK, "the sky is dark")
            check(cursor_at(shot, 320, 75), "the cursor waits at the start position")

            x.key("space")
            shot = wait_for(x, window, lambda s: text_in(s, 1, 27, 31) == 0)
            check(text_in(shot, 1, 27, 31) == 0 and text_in(shot, 1, 32, 49) > 40,
                  "the first key shows the author's line in place of the title")

            x.key("space")
            # Columns 10-26 of the bottom row: the status line's, clear of the title's prompt.
            shot = wait_for(x, window, lambda s: text_in(s, 25, 10, 26) > 60)
            check(text_in(shot, 1, 5, 20) > 60, "the second key shows the instructions")
            check(text_in(shot, 25, 10, 26) > 60, "the status line stands on the bottom row")
            # The alarm before play holds the game; a key in it would break its sound.
            heard_until(audio_file, alarm_over)

            position = (320, 75)
            moves = [("KP_Left", -8, 0), ("Right", 8, 0), ("KP_Up", 0, -5), ("Down", 0, 5),
                     ("KP_Right", 8, 0), ("Left", -8, 0), ("Up", 0, -5), ("KP_Down", 0, 5)]
            for key, dx, dy in moves:
                target = (position[0] + dx, position[1] + dy)
                x.key(key)
                shot = wait_for(x, window, lambda s: cursor_at(s, *target))
                moved = cursor_at(shot, *target) and shot.screen_rgb(*position) == BLACK
                check(moved, "%s moves the cursor from %s to %s" % (key, position, target))
                position = target

            shot = fire_until_beams_show(x, window)
            check(beam_pixels(shot) > 0, "F1 draws the laser beams to the cursor")
            shot = wait_for(x, window, lambda s: beam_pixels(s) == 0)
            check(beam_pixels(shot) == 0, "the beams are gone after the shot")

            x.key("q")
            # Columns 1-9 of the bottom row are blank in the status line, not in the question.
            shot = wait_for(x, window, lambda s: text_in(s, 25, 1, 9) > 40)
            check(text_in(shot, 5, 35, 43) > 40, "q ends the game: GAME OVER")
            check(text_in(shot, 25, 1, 9) > 40, "the bottom row asks whether to play again")
            check(text_in(shot, 25, 45, 64) > 60, "the missiles destroyed stay visible")

            x.key("n")
            try:
                code = game.wait(timeout=PATIENCE_S)
            except subprocess.TimeoutExpired:
                code = None
            check(code == 0, "n ends the program with status 0 (got %s)" % code)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
            out, err = game.communicate()
            if err.strip():
                print("program's stderr:\n" + err.decode(errors="replace"))

        samples = read_samples(audio_file)
        runs = loud_runs(samples)
        check(len(samples) > SAMPLE_RATE_HZ, "the speaker was heard through the audio device")
        alarm = max(runs, key=lambda run: run[1], default=(0, 0))
        check(2.0 <= alarm[1] <= 2.6,
              "the alarm sounds unbroken for about 2.16 s (%.2f s at %.2f s)" % (alarm[1], alarm[0]))
        if alarm[1] > 0:
            first = int(alarm[0] * SAMPLE_RATE_HZ)
            lowest = zero_crossing_hz(samples[first + 480:first + 480 + 1200])
            middle = first + int(0.33 * SAMPLE_RATE_HZ)
            highest = zero_crossing_hz(samples[middle:middle + 1200])
            check(lowest < 400 and highest > 2000,
                  "the alarm climbs from the low notes (%.0f Hz) to the high (%.0f Hz)"
                  % (lowest, highest))
        # Up to the alarm's first 10 ms window: the titles, however long the test took there.
        before_alarm = samples[:int(alarm[0] * SAMPLE_RATE_HZ)]
        check(len(before_alarm) > 0 and all(abs(s) < 50 for s in before_alarm),
              "the titles are silent (%.2f s before the alarm)" % alarm[0])


def end_by_signal(program, signal_number, during_alarm):
    """The program ends on SIGINT or SIGTERM as the signal ends a process (a shell's 128 + the
    signal), from a key wait, where it would wait for good, or in the alarm's music, cut short
    rather than played to its end."""
    with XServer(1280, 1024) as x:
        audio_file = os.path.join(x.tmp, "speaker.raw")
        env = dict(x.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio_file)
        game = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        try:
            window = x.find_window(game)
            wait_for(x, window, lambda s: text_in(s, 1, 27, 54) > 60)
            what = "the title's key wait"
            if during_alarm:
                x.run("xdotool", "mousemove", "600", "500")
                x.focus(window)
                x.key("space")
                x.key("space")
                heard_until(audio_file, lambda runs, written_s: bool(runs))
                what = "the alarm"
                # Held still while the signal is sent, so that the test's own delays on a busy
                # machine cannot let the alarm play on: the signal meets the alarm as heard.
                game.send_signal(signal.SIGSTOP)
            game.send_signal(signal_number)
            if during_alarm:
                game.send_signal(signal.SIGCONT)
            try:
                code = game.wait(timeout=PATIENCE_S)
            except subprocess.TimeoutExpired:
                code = None
            check(code == -signal_number, "signal %d during %s ends the program by it (got %s)"
                  % (signal_number, what, code))
            if during_alarm:
                alarm = max((length for _, length in loud_runs(read_samples(audio_file))),
                            default=0)
                check(alarm < 1.9, "the alarm is cut short at the signal (%.2f s heard)" % alarm)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    play(program)
    end_by_signal(program, signal.SIGINT, during_alarm=False)
    end_by_signal(program, signal.SIGTERM, during_alarm=True)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())

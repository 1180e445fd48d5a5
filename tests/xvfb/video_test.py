#!/usr/bin/env python3
"""F12 in the window, on a private X server: a second press stops the recording, and a WebM clip
of the time between lands in the videos folder (created for the purpose); standard error says
where, and the game never sees the key (the title, which any key passes, still stands). Pressed
mid-game, in a run that records nothing, the clip shows the play and sounds it.

Usage: video_test.py path/to/intercept-shield
"""

import math
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import PATIENCE_S, Checks, XServer, stop, wait_for, wait_for_files  # noqa: E402
from play_test import beam_pixels, fire_until_beams_show, text_in  # noqa: E402

check = Checks()


def decoded_sound(clip):
    """The clip's sound as ffmpeg decodes it, 48 kHz mono, as floats."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", clip, "-map", "0:a", "-ac", "1",
                          "-ar", "48000", "-f", "f32le", "-"], capture_output=True, check=True)
    return struct.unpack("<%df" % (len(raw.stdout) // 4), raw.stdout)


def decoded_pictures(clip):
    """The clip's frames as ffmpeg decodes them, each shrunk to 80 x 60 grey bytes."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", clip, "-vf", "scale=80:60",
                          "-pix_fmt", "gray", "-f", "rawvideo", "-"],
                         capture_output=True, check=True).stdout
    size = 80 * 60
    return [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]


def mid_game_clip(program):
    """F12 after the title, through the alarm and a shot, in a run without --record."""
    with XServer(1280, 1024) as x:
        env, home = x.user_dirs_env('XDG_VIDEOS_DIR="$HOME/Videos"', SDL_AUDIODRIVER="dummy",
                                    TMPDIR=x.tmp)
        game = subprocess.Popen([program, "--mute"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        folder = os.path.join(home, "Videos")
        try:
            window = x.find_window(game)
            x.focus(window)
            wait_for(x, window, lambda s: text_in(s, 1, 27, 54) > 60)
            x.key("space")
            wait_for(x, window, lambda s: text_in(s, 1, 27, 31) == 0)
            x.key("space")
            shot = wait_for(x, window, lambda s: text_in(s, 25, 10, 26) > 60)
            check(text_in(shot, 25, 10, 26) > 60, "past the title: the status line stands")
            x.key("F12")  # the alarm before play sounds from here
            time.sleep(3.0)
            shot = fire_until_beams_show(x, window)
            check(beam_pixels(shot) > 0, "a shot was fired while recording")
            time.sleep(0.5)
            x.key("F12")
            names = wait_for_files(folder, ".webm", 2 * PATIENCE_S, poll=0.1)
        finally:
            stop(game, PATIENCE_S)
        if not check(len(names) == 1, "one clip in the videos folder: %s" % names):
            return
        clip = os.path.join(folder, names[0])
        samples = decoded_sound(clip)
        rms = math.sqrt(sum(v * v for v in samples) / max(len(samples), 1))
        level = 20 * math.log10(rms) if rms > 0 else -200
        check(level > -40, "the clip sounds the alarm and the shot: %.1f dBFS RMS" % level)
        pictures = decoded_pictures(clip)
        first = pictures[0] if pictures else b""
        changed = sum(1 for p in pictures
                      if sum(abs(a - b) for a, b in zip(p, first)) > 80 * 60 * 2)
        check(len(pictures) > 180 and changed > 10,
              "the clip shows play, not a still title: %d of %d frames differ from the first"
              % (changed, len(pictures)))


def main(program):
    with XServer(1280, 1024) as x:
        env, home = x.user_dirs_env('XDG_VIDEOS_DIR="$HOME/Filme"', SDL_AUDIODRIVER="dummy",
                                    TMPDIR=x.tmp)
        game = subprocess.Popen([program, "--mute"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        folder = os.path.join(home, "Filme")
        try:
            window = x.find_window(game)
            x.focus(window)
            shot = wait_for(x, window, lambda s: text_in(s, 1, 27, 54) > 60)
            check(text_in(shot, 1, 27, 54) > 60, "the title stands")
            x.key("F12")
            time.sleep(1.5)
            x.key("F12")
            wait_for_files(folder, ".webm", 2 * PATIENCE_S, poll=0.1)
            names = os.listdir(folder) if os.path.isdir(folder) else []
            if check(len(names) == 1, "one clip, and nothing else, in the videos folder: %s" % names):
                name = names[0]
                check(name.startswith("intercept-shield-") and name.endswith(".webm"),
                      "named with the date and time: " + name)
                with open(os.path.join(folder, name), "rb") as clip:
                    header = clip.read(64)
                check(header[:4] == b"\x1a\x45\xdf\xa3" and b"webm" in header, "a WebM file")
            shot = x.capture(window)
            check(text_in(shot, 1, 27, 54) > 60, "the game did not take F12 as its key")
        finally:
            err = stop(game, PATIENCE_S)
        check(b"video saved to " + folder.encode() in err, "standard error says where")
        leftovers = [n for n in os.listdir(x.tmp) if n.startswith("intercept-shield-clip")]
        check(not leftovers, "no replay left in the temporary folder: %s" % leftovers)
    mid_game_clip(program)
    sys.exit(check.exit_status())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

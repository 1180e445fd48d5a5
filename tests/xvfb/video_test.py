#!/usr/bin/env python3
"""F12 in the window, on a private X server: a second press stops the recording, and a WebM clip
of the time between lands in the videos folder (created for the purpose); standard error says
where, and the game never sees the key (the title, which any key passes, still stands).

Usage: video_test.py path/to/intercept-shield
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import PATIENCE_S, Checks, XSession, stop, wait_for, wait_for_files  # noqa: E402
from play_test import text_in  # noqa: E402

check = Checks()


def main(program):
    with XSession(1280, 1024) as x:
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
    sys.exit(check.exit_status())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

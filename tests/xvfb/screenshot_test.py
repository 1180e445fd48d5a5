#!/usr/bin/env python3
"""Print Screen in the window, on a private X server: a 933 x 700 PNG of the picture lands in the
pictures folder (created for the purpose), standard error says where, and the game never sees
the key (the title, which any key passes, still stands).

Usage: screenshot_test.py path/to/intercept-shield
"""

import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import PATIENCE_S, Checks, XServer, stop, wait_for, wait_for_files  # noqa: E402
from play_test import text_in  # noqa: E402

check = Checks()


def main(program):
    with XServer(1280, 1024) as x:
        env, home = x.user_dirs_env('XDG_PICTURES_DIR="$HOME/Bilder"', SDL_AUDIODRIVER="dummy")
        game = subprocess.Popen([program, "--mute"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            window = x.find_window(game)
            x.focus(window)
            shot = wait_for(x, window, lambda s: text_in(s, 1, 27, 54) > 60)
            check(text_in(shot, 1, 27, 54) > 60, "the title stands")
            x.key("Print")
            folder = os.path.join(home, "Bilder")
            wait_for_files(folder, ".png")
            time.sleep(0.2)
            names = os.listdir(folder) if os.path.isdir(folder) else []
            if check(len(names) == 1, "one picture in the folder of user-dirs.dirs: %s" % names):
                name = names[0]
                check(name.startswith("intercept-shield-") and name.endswith(".png"),
                      "named with the date and time: " + name)
                with open(os.path.join(folder, name), "rb") as png:
                    header = png.read(24)
                check(header[:8] == b"\x89PNG\r\n\x1a\n", "a PNG")
                check(struct.unpack(">II", header[16:24]) == (933, 700), "933 x 700, the 4:3 picture")
            time.sleep(0.5)
            shot = x.capture(window)
            check(text_in(shot, 1, 27, 54) > 60, "the game did not take Print Screen as its key")
        finally:
            err = stop(game, PATIENCE_S)
        check(b"screenshot saved to " + folder.encode() in err, "standard error says where")
    sys.exit(check.exit_status())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])

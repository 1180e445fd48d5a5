#!/usr/bin/env python3
"""The window's --challenge today --submit: a game of the day's challenge played in the window on
a private X server, sent to a board server on 127.0.0.1 when the run ends, and ranked on the
challenge board, which the board's API then lists; a board that does not answer leaves the
recording kept aside, the exit status 1 and the command that sends it again; the kept recording,
shown in the window with --replay and --submit, then goes to a board that answers.

Usage: board_submit_test.py path/to/intercept-shield path/to/intercept-shield-board
"""

import json
import os
import subprocess
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import PATIENCE_S, Checks, XServer, title_shown  # noqa: E402

check = Checks()


def quick_game(x, program, env, *args):
    """Both titles, Q and N, typed at once (they wait in the keyboard's buffer); the exit status
    and standard error."""
    game = subprocess.Popen([program, *args], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    window = x.find_window(game)
    x.run("xdotool", "mousemove", "600", "500")
    x.focus(window)
    check(title_shown(x, window), "the title shows")
    for key in ("space", "space", "q", "n"):
        x.key(key)
    try:
        code = game.wait(timeout=PATIENCE_S)
    except subprocess.TimeoutExpired:
        game.kill()
        code = None
    _, err = game.communicate()
    return code, err.decode(errors="replace")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, board_program = (os.path.abspath(path) for path in sys.argv[1:])
    with XServer(1280, 1024) as x:
        board = subprocess.Popen([board_program, "--port", "0", "--sqlite",
                                  os.path.join(x.tmp, "board.sqlite")],
                                 stdout=subprocess.PIPE, text=True)
        try:
            url = board.stdout.readline().strip().replace("listening on ", "")
            env = dict(x.env, SDL_AUDIODRIVER="dummy", XDG_STATE_HOME=os.path.join(x.tmp, "state"))
            code, err = quick_game(x, program, env, "--challenge", "today", "--submit", url,
                                   "--name", "Windowed")
            check(code == 0 and "ranked 1 on the challenge board" in err,
                  "the window's challenge is ranked on the challenge board (got %s: %s)"
                  % (code, err.strip()))
            with urllib.request.urlopen(url + "api/boards", timeout=PATIENCE_S) as answer:
                boards = json.load(answer)
            names = [entry["name"] for entry in boards["challenge"]]
            check(names == ["Windowed"], "the board lists the window's game: %s" % boards)
        finally:
            board.terminate()
            board.wait(timeout=PATIENCE_S)

        # The board is gone now: the run's recording stays on this machine.
        code, err = quick_game(x, program, env, "--submit", url, "--name", "Windowed")
        kept = os.listdir(os.path.join(x.tmp, "state", "intercept-shield")) if os.path.isdir(
            os.path.join(x.tmp, "state", "intercept-shield")) else []
        check(code == 1 and "did not answer" in err and len(kept) == 1,
              "a board out of reach leaves the recording kept and status 1 (got %s, %s: %s)"
              % (code, kept, err.strip()))
        check("send it with: intercept-shield-sim --replay " in err,
              "the message says how to send it again: %s" % err.strip())

        # The kept recording, shown in the window and then sent to a board that answers.
        if kept:
            board = subprocess.Popen([board_program, "--port", "0", "--sqlite",
                                      os.path.join(x.tmp, "board.sqlite")],
                                     stdout=subprocess.PIPE, text=True)
            try:
                url = board.stdout.readline().strip().replace("listening on ", "")
                path = os.path.join(x.tmp, "state", "intercept-shield", kept[0])
                shown = subprocess.run([program, "--replay", path, "--submit", url, "--name",
                                        "Windowed"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, timeout=PATIENCE_S)
                err = shown.stderr.decode(errors="replace")
                check(shown.returncode == 0 and "on the open board" in err,
                      "the window sends a kept recording it shows (got %s: %s)"
                      % (shown.returncode, err.strip()))
            finally:
                board.terminate()
                board.wait(timeout=PATIENCE_S)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Records runs played in the window on a private X server and plays them again: a whole
game (title, moves, shots, q, n), one ended by each signal that ends a run and one cut
short by the X server's end must replay in the headless runner to the screen and state they
ended with, the window's own replay must run to the recording's end and exit 0, a damaged or
hostile replay file must be refused, and a recording's path that cannot be written must be
refused before the window opens.

Usage: record_test.py path/to/intercept-shield path/to/intercept-shield-sim
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import PATIENCE_S, Checks, XServer, title_shown, wait_for  # noqa: E402
from play_test import text_in  # noqa: E402

check = Checks()


def start(x, program, *args):
    env = dict(x.env, SDL_AUDIODRIVER="dummy")
    return subprocess.Popen([program, *args], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def start_past_the_title(x, program, replay):
    """The window recording to `replay`, its first title passed by a space bar that the run
    holds: the key is in it once the game has shown what the key does."""
    game = start(x, program, "--record", replay)
    window = x.find_window(game)
    x.focus(window)
    title_shown(x, window)
    x.key("space")
    wait_for(x, window, lambda s: text_in(s, 1, 27, 31) == 0)
    return game


def finish(game, timeout):
    """The program's exit status (None if it had to be killed) and its standard error."""
    try:
        code = game.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        game.kill()
        code = None
    _, err = game.communicate()
    return code, err.decode(errors="replace")


def verify(sim, replay):
    result = subprocess.run([sim, "--replay", replay, "--verify"], capture_output=True, text=True)
    return result.returncode, (result.stdout + result.stderr).strip()


def end_line(replay):
    with open(replay) as f:
        return next((line.split() for line in f if line.startswith("end ")), [])


def record_a_game(x, program, replay):
    """Plays a whole game with --record; returns whether it ended as a game should."""
    game = start(x, program, "--record", replay)
    window = x.find_window(game)
    x.run("xdotool", "mousemove", "600", "500")
    x.focus(window)
    check(title_shown(x, window), "the title shows")
    # The keys wait in the keyboard's buffer, or for the handlers the game has bound, and act
    # in order whenever the game gets to them: what the replay must show is what they did.
    x.key("space")
    x.key("space")
    wait_for(x, window, lambda s: text_in(s, 1, 5, 20) > 60)  # the instructions
    for key in ("KP_Left", "Up", "KP_Left", "F1"):
        x.key(key)
        time.sleep(0.3)
    for key in ("Right", "Right", "Down", "F1"):
        x.key(key)
        time.sleep(0.3)
    x.key("q")
    # The game-over notice, then the question, which the n answers.
    wait_for(x, window, lambda s: text_in(s, 25, 1, 9) > 40)
    x.key("n")
    code, err = finish(game, PATIENCE_S)
    return check(code == 0 and os.path.exists(replay),
                 "a recorded game ends with 0 and leaves its replay (got %s)\n%s" % (code, err))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, sim = (os.path.abspath(path) for path in sys.argv[1:])
    with XServer(1280, 1024) as x:
        game_replay = os.path.join(x.tmp, "game.replay")
        if record_a_game(x, program, game_replay):
            end = end_line(game_replay)
            check(len(end) == 3 and end[2] == "exit", "the replay ends by the program's exit")
            code, said = verify(sim, game_replay)
            check(code == 0 and said == "replay matches",
                  "the runner replays the game exactly (%s: %s)" % (code, said))

            # The window plays it again at the game's pace, and closes when it is over.
            recorded_s = int(end[1]) / 1e9 if len(end) == 3 else 0
            sent = time.monotonic()
            replaying = start(x, program, "--replay", game_replay)
            x.find_window(replaying)
            code, err = finish(replaying, recorded_s + PATIENCE_S)
            took = time.monotonic() - sent
            check(code == 0 and took >= recorded_s - 1,
                  "the window's replay runs to the end (%.1f s of %.1f s) and exits 0 (got %s)\n%s"
                  % (took, recorded_s, code, err))

        # A run ended by a signal after the title is kept as closed, and replays to its end;
        # the program then ends as the signal ends a process (a shell's 128 + the signal): the
        # SIGTERM of a desktop logout, Ctrl+C, a closed terminal's SIGHUP, SIGQUIT, and the ones no
        # one expects (SIGUSR1, SIGALRM, a real-time one), whose default ends a process all the
        # same.
        closed_replay = None
        for name in ("SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT", "SIGUSR1", "SIGALRM", "SIGRTMIN"):
            replay = os.path.join(x.tmp, "closed-%s.replay" % name)
            game = start_past_the_title(x, program, replay)
            number = int(getattr(signal, name))
            game.send_signal(number)
            code, err = finish(game, PATIENCE_S)
            end = end_line(replay) if os.path.exists(replay) else []
            left = [n for n in os.listdir(x.tmp) if "unfinished" in n]
            if check(code == -number and len(end) == 3 and end[2] == "closed" and not left,
                     "%s ends a recorded run by it, kept as closed, nothing left beside "
                     "(got %s, %s, %s)\n%s" % (name, code, end, left, err)):
                code, said = verify(sim, replay)
                if check(code == 0 and said == "replay matches",
                         "the runner replays the run closed by %s exactly (%s: %s)"
                         % (name, code, said)):
                    closed_replay = replay
        if closed_replay:
            # One byte changed: the window refuses the file before opening.
            damaged = os.path.join(x.tmp, "damaged.replay")
            with open(closed_replay, "rb") as f:
                data = bytearray(f.read())
            data[data.index(b"time-of-day ") + 12] ^= 1
            with open(damaged, "wb") as f:
                f.write(data)
            code, err = finish(start(x, program, "--replay", damaged), PATIENCE_S)
            check(code == 2 and damaged in err,
                  "a damaged replay is refused with 2 and a message naming it (got %s: %s)"
                  % (code, err.strip()))

        # A recording that could not be kept is found before the window opens, not at the end
        # (a window would wait at the title for good); a pipe that no one reads is refused
        # rather than waited on.
        pipe = os.path.join(x.tmp, "unread.pipe")
        os.mkfifo(pipe)
        for path, reason in ((os.path.join(x.tmp, "no-such-folder", "run.replay"),
                              "No such file"),
                             (x.tmp, "it is a folder"),
                             (pipe, "no program reads the pipe")):
            code, err = finish(start(x, program, "--record", path), PATIENCE_S)
            check(code == 2 and path in err and reason in err,
                  "--record to %s exits 2 before the window opens, saying why (got %s: %s)"
                  % (os.path.basename(path), code, err.strip()))

        # --record /dev/stdout with standard output appended to a file (>>): the recording goes
        # after what the file held, which stays, and nothing else is made beside it.
        log = os.path.join(x.tmp, "appended", "log")
        os.makedirs(os.path.dirname(log))
        with open(log, "w") as f:
            f.write("earlier lines\n")
        with open(log, "a") as appended:
            game = subprocess.Popen([program, "--record", "/dev/stdout"],
                                    env=dict(x.env, SDL_AUDIODRIVER="dummy"), stdout=appended,
                                    stderr=subprocess.PIPE)
            x.find_window(game)
            game.send_signal(signal.SIGTERM)
            code, err = finish(game, PATIENCE_S)
        with open(log) as f:
            written = f.read()
        check(code == -signal.SIGTERM and written.startswith("earlier lines\nintercept-shield-replay")
              and os.listdir(os.path.dirname(log)) == ["log"],
              "--record /dev/stdout >> log appends the recording (got %s: %r)\n%s"
              % (code, written[:60], err))

        # A pipe whose reader leaves during the run: the recording is kept aside instead.
        state_home = os.path.join(x.tmp, "state")
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        game = subprocess.Popen([program, "--record", pipe],
                                env=dict(x.env, SDL_AUDIODRIVER="dummy", XDG_STATE_HOME=state_home),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        x.find_window(game)
        os.close(reader)
        game.send_signal(signal.SIGTERM)
        code, err = finish(game, PATIENCE_S)
        kept = os.listdir(os.path.join(state_home, "intercept-shield")) \
            if os.path.isdir(os.path.join(state_home, "intercept-shield")) else []
        check(code == -signal.SIGTERM and len(kept) == 1 and "Broken pipe" in err
              and "kept in" in err,
              "--record to a pipe whose reader left keeps the recording aside (got %s, %s: %s)"
              % (code, kept, err.strip()))

        # A file's bytes in a message are shown escaped, never obeyed by the terminal.
        hostile = os.path.join(x.tmp, "hostile.replay")
        with open(hostile, "wb") as f:
            f.write(b"intercept-shield-replay \x1b[2J\x1b]0;owned\x07\n")
        code, err = finish(start(x, program, "--replay", hostile), PATIENCE_S)
        check(code == 2 and "\\x1b[2J\\x1b]0;owned\\x07" in err and "\x1b" not in err
              and "\x07" not in err,
              "a replay with a terminal's commands is refused with them escaped (got %s: %r)"
              % (code, err.strip()))

    # The X server gone mid-run (Xlib ends the process itself): the recording is kept.
    with XServer(1280, 1024) as x:
        replay = os.path.join(x.tmp, "broken.replay")
        game = start_past_the_title(x, program, replay)
        x.server.kill()
        x.server.wait()
        code, err = finish(game, PATIENCE_S)
        end = end_line(replay) if os.path.exists(replay) else []
        if check(code is not None and len(end) == 3 and end[2] == "closed",
                 "a broken X connection ends the run with its recording kept as closed "
                 "(got %s, %s)\n%s" % (code, end, err)):
            code, said = verify(sim, replay)
            check(code == 0 and said == "replay matches",
                  "the runner replays the run cut by the X server exactly (%s: %s)"
                  % (code, said))

    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())

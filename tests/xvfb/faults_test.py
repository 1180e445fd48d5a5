#!/usr/bin/env python3
"""Runs the game in its window on a private X server under the faults a player's machine can throw
at it: no sound device, a sound device lost or stalled during play, no display, the window closed,
SIGTERM at every stage of a game, and a burst of keys as fast as the X server takes them. The game
must go on, silent where it has to, or end at once with its usual status; never hang or crash.

Usage: faults_test.py path/to/intercept-shield
"""

import ctypes
import ctypes.util
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_test import text_in  # noqa: E402
from xserver import PATIENCE_S, SCREEN_HEIGHT, Checks, XServer, ega_rgb  # noqa: E402

MISSILE = ega_rgb(9)       # attribute 9 in play
EXPLOSION = ega_rgb(59)    # attribute 11: the inner ring of an explosion
SKY_ROWS = (21, 257)

# The least the alarm holds the game: from the instructions line to the first missile.
ALARM_S = 1.9

check = Checks()


def colour_rows(shot, rgb, first_row, last_row):
    """The screen rows, within first_row to last_row, whose window pixels show `rgb` exactly."""
    value = 0
    for mask, level in zip(shot.masks, rgb):
        value |= (level << ((mask & -mask).bit_length() - 1)) & mask
    pattern = struct.pack("<I" if shot.little else ">I", value)
    px, py, pw, ph = shot.picture
    rows = []
    for sy in range(first_row, last_row + 1):
        wy = py + int((sy + 0.5) * ph / SCREEN_HEIGHT)
        line = shot.pixels[wy * shot.bytes_per_line + 4 * px:wy * shot.bytes_per_line + 4 * (px + pw)]
        at = line.find(pattern)
        while at >= 0 and at % 4:
            at = line.find(pattern, at + 1)
        if at >= 0:
            rows.append(sy)
    return rows


def missile_rows(shot):
    return colour_rows(shot, MISSILE, *SKY_ROWS)


def ask_window_to_close(display, window):
    """What a window manager does when the player closes the window: WM_DELETE_WINDOW."""
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError("cannot open display " + display)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


class Game:
    """One run of the program, killed at the end if it is still running."""

    def __init__(self, x, program, audio_env):
        self.x = x
        self.process = subprocess.Popen([program], env=dict(x.env, **audio_env),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.stderr = b""
        self.window = x.find_window(self.process)
        x.focus(self.window)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.stderr = self.process.communicate()[1]

    def capture(self):
        return self.x.capture(self.window)

    def wait_for(self, predicate, timeout=PATIENCE_S, since=None):
        """(before, after): wall times around the first capture that satisfies `predicate`: what
        it shows came between the start of the capture before it (or `since`, when what is
        looked for cannot come earlier) and the end of its own; None if none did."""
        deadline = time.monotonic() + timeout
        before = time.monotonic() if since is None else since
        while time.monotonic() < deadline:
            started = time.monotonic()
            if predicate(self.capture()):
                return before, time.monotonic()
            if self.process.poll() is not None:
                return None
            before = started
            time.sleep(0.01)
        return None

    def past_title(self):
        """Through both title screens; the wall time just before the second key."""
        if not self.wait_for(lambda s: text_in(s, 1, 27, 54) > 60):
            raise RuntimeError("the title did not appear")
        self.x.key("space")
        self.wait_for(lambda s: text_in(s, 1, 27, 31) == 0)
        sent = time.monotonic()
        self.x.key("space")
        return sent

    def into_alarm(self):
        """(instructions shown, first missile shown) as the wall times of wait_for; None for
        what did not appear."""
        sent = self.past_title()
        shown = self.wait_for(lambda s: text_in(s, 1, 5, 20) > 60, since=sent)
        missile = self.wait_for(lambda s: missile_rows(s)) if shown else None
        return shown, missile

    def missile_steps(self, count):
        """Waits until the missile has been seen to move `count` times: the game has run at
        least that many missile steps."""
        seen = missile_rows(self.capture())
        for _ in range(count):
            if not self.wait_for(lambda s: missile_rows(s) != seen):
                return False
            seen = missile_rows(self.capture())
        return True

    def ended(self):
        """The exit status once it has ended, or None if it is still running."""
        try:
            return self.process.wait(timeout=PATIENCE_S)
        except subprocess.TimeoutExpired:
            return None


def check_alarm(label, shown, missile):
    """The instructions and the first missile appeared, the alarm between them: the game waited
    for it. On a busy machine the game may take longer, never less, so only the longest the
    captures allow is held against the alarm's length."""
    if not check(shown is not None and missile is not None,
                 "%s: the instructions and the first missile appear" % label):
        return
    longest = missile[1] - shown[0]
    check(longest >= ALARM_S, "%s: the alarm holds the game (%.2f s at most)" % (label, longest))


def end_and_check(game, how, label, by_signal=None):
    """Ends the game `how`, where it would otherwise go on or wait for good: with 0, or as the
    signal `by_signal` ends a process (a shell's 128 + the signal)."""
    how()
    code = game.ended()
    expected = 0 if by_signal is None else -by_signal
    check(code == expected, "%s ends the program with %s (got %s)" % (label, expected, code))


def silent_without_a_sound_device(program):
    """With a sound driver that cannot open, a warning, then the same game, its alarm holding it
    as with sound."""
    for driver in ("disk", "none"):
        with XServer(1024, 768) as x:
            audio_env = {"SDL_AUDIODRIVER": driver,
                         "SDL_DISKAUDIOFILE": os.path.join(x.tmp, "speaker.raw")}
            with Game(x, program, audio_env) as game:
                check_alarm("sound driver %s" % driver, *game.into_alarm())
                end_and_check(game, lambda: game.process.send_signal(signal.SIGTERM),
                              "sound driver %s: SIGTERM during play" % driver, signal.SIGTERM)
        if driver == "none":
            said = [line for line in game.stderr.decode(errors="replace").splitlines()
                    if "sound" in line]
            check(any("no sound" in line for line in said),
                  "without a sound device a warning says so (%r)" % said)


def sound_device_lost(program):
    """The disk driver writing into a pipe: its reader quits, or stops reading, in the alarm."""
    for fault in ("reader gone", "reader stalled"):
        with XServer(1024, 768) as x:
            pipe = os.path.join(x.tmp, "speaker.fifo")
            os.mkfifo(pipe)
            reader = subprocess.Popen(["sh", "-c", 'exec cat >/dev/null <"$0"', pipe])
            try:
                audio_env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": pipe}
                with Game(x, program, audio_env) as game:
                    game.past_title()
                    shown = game.wait_for(lambda s: text_in(s, 1, 5, 20) > 60)
                    reader.send_signal(signal.SIGKILL if fault == "reader gone" else signal.SIGSTOP)
                    missile = game.wait_for(lambda s: missile_rows(s)) if shown else None
                    check(missile is not None,
                          "sound %s in the alarm: the game goes on, the first missile falls" % fault)
                    if fault == "reader gone" and missile is not None:
                        game.x.key("q")
                        over = game.wait_for(lambda s: text_in(s, 25, 1, 9) > 40)
                        check(over is not None, "sound %s: q still ends the game" % fault)
                        end_and_check(game, lambda: ask_window_to_close(x.display, game.window),
                                      "sound %s: closing the window at the replay question" % fault)
                    else:
                        end_and_check(game, lambda: game.process.send_signal(signal.SIGTERM),
                                      "sound %s: SIGTERM" % fault, signal.SIGTERM)
            finally:
                reader.kill()
                reader.wait()


def no_display(program):
    """No X server and no Wayland: a message that says so, and status 1."""
    runtime_dir = tempfile.mkdtemp(prefix="cis-runtime-")
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    base["XDG_RUNTIME_DIR"] = runtime_dir
    absent = next(n for n in range(4242, 4342) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
    no_runtime_dir = {k: v for k, v in base.items() if k != "XDG_RUNTIME_DIR"}
    for label, env in (("no DISPLAY", base), ("DISPLAY of no server", dict(base, DISPLAY=":%d" % absent)),
                       ("no DISPLAY and no runtime folder", no_runtime_dir)):
        try:
            done = subprocess.run([program], env=env, capture_output=True, timeout=PATIENCE_S)
            code, err = done.returncode, done.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired:
            code, err = None, ""
        # The message alone: no other library's complaint about a runtime folder beside it.
        check(code == 1 and "display" in err.lower() and "XDG_RUNTIME_DIR" not in err,
              "%s: exit status 1 and a message about the display alone (got %s, %r)"
              % (label, code, err.strip()[-160:]))
    os.rmdir(runtime_dir)


def ended_at_every_stage(program):
    """SIGTERM at each stage of a game, and the window closed in a music wait and at the replay
    question: each ends the program, with 0 when closed, as SIGTERM does when sent one. (SIGTERM in play: the sound tests; the alarm cut
    short by a signal: the play test, which hears it.)"""
    def title(game):
        game.wait_for(lambda s: text_in(s, 1, 27, 54) > 60)

    def alarm(game):
        game.past_title()
        game.wait_for(lambda s: text_in(s, 1, 5, 20) > 60)

    def explosion(game):
        game.into_alarm()
        if not game.wait_for(lambda s: colour_rows(s, EXPLOSION, 200, SKY_ROWS[1])):
            raise RuntimeError("no missile reached the ground")

    def game_over(game):
        game.into_alarm()
        game.x.key("q")
        if not game.wait_for(lambda s: text_in(s, 25, 1, 9) > 40):
            raise RuntimeError("q did not end the game")

    stages = [("the title", title, "SIGTERM"), ("the alarm", alarm, "SIGTERM"),
              ("an explosion", explosion, "SIGTERM"), ("the replay question", game_over, "SIGTERM"),
              ("the alarm", alarm, "closing the window"),
              ("the replay question", game_over, "closing the window")]
    for stage, reach, how in stages:
        with XServer(1024, 768) as x:
            with Game(x, program, {"SDL_AUDIODRIVER": "dummy"}) as game:
                try:
                    reach(game)
                except RuntimeError as error:
                    check(False, "%s during %s: %s" % (how, stage, error))
                    continue
                by_signal = None
                if how == "SIGTERM":
                    by_signal = signal.SIGTERM
                    end = lambda: game.process.send_signal(signal.SIGTERM)  # noqa: E731
                else:
                    end = lambda: ask_window_to_close(x.display, game.window)  # noqa: E731
                end_and_check(game, end, "%s during %s" % (how, stage), by_signal)


def burst_of_keys(program):
    """A few thousand keys as fast as xdotool sends them, in play: the game goes on, and a q and
    an n still end it."""
    pattern = ["KP_Left", "F1", "KP_Up", "a", "KP_Right", "Left", "KP_Down", "b", "Up", "F1",
               "Right", "c", "Down", "KP_Left", "x"]
    keys = (pattern * 200)[:3000]
    with XServer(1024, 768) as x:
        with Game(x, program, {"SDL_AUDIODRIVER": "dummy"}) as game:
            if not game.into_alarm()[1]:
                check(False, "key burst: play began")
                return
            sent = time.monotonic()
            x.run("xdotool", "key", "--delay", "0", *keys)
            done = time.monotonic()
            print("      %d keys sent in %.2f s" % (len(keys), done - sent))
            # Presses of a key whose handler is pending count as one, so the last shots and
            # moves are over soon, and the missile falls again: its 400 shots one by one would
            # hold the game for 112 s, longer than the wait.
            before = missile_rows(game.capture())
            moving = game.wait_for(lambda s: missile_rows(s) != before)
            check(moving is not None, "after the burst the missile falls again (after %s)"
                  % ("%.2f s" % (moving[1] - done) if moving else "more than %.0f s" % PATIENCE_S))
            # The letters wait in the keyboard buffer, at most 15, one read per pass of at most
            # five missile steps: after ten steps it has room for the q, read after them.
            game.missile_steps(10)
            x.key("q")
            over = game.wait_for(lambda s: text_in(s, 25, 1, 9) > 40)
            check(over is not None, "after the burst a q still ends the game")
            x.key("n")
            code = game.ended()
            check(code == 0, "after the burst an n ends the program with 0 (got %s)" % code)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    no_display(program)
    silent_without_a_sound_device(program)
    sound_device_lost(program)
    ended_at_every_stage(program)
    burst_of_keys(program)
    return check.exit_status()


if __name__ == "__main__":
    sys.exit(main())

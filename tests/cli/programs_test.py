#!/usr/bin/env python3
"""The programs as a caller meets them, before and around the game itself: standard output that
cannot be written is an error; the window refuses a name the board would refuse and a recording
that would replace the replay it shows, before it opens; a kept recording is sent to a board from
the command line, and a message that says how to send one again gives a command that does.

Usage: programs_test.py BUILD_DIR SOURCE_DIR (the window is tested where BUILD_DIR holds it)
"""

import os
import shutil
import subprocess
import sys
import tempfile

PATIENCE_S = 60.0
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def run(words, stdout=subprocess.PIPE, env=None, **kwargs):
    """The exit status, standard output and standard error (as text, escapes kept) of a run."""
    done = subprocess.run(words, stdout=stdout, stderr=subprocess.PIPE, timeout=PATIENCE_S,
                          env=env, stdin=subprocess.DEVNULL, **kwargs)
    out = done.stdout.decode(errors="backslashreplace") if done.stdout is not None else ""
    return done.returncode, out, done.stderr.decode(errors="backslashreplace")


def stdout_errors(programs, replay):
    """Every program, asked for what it prints, into a full disk or a closed descriptor: an error
    on standard error and a status that says so; into a file, status 0."""
    for program in programs:
        name = os.path.basename(program)
        asks = [["--help"], ["--version"]]
        if name in ("intercept-shield-sim", "intercept-shield-video"):
            asks.append(["--replay", replay, "--verify"])
        for ask in asks:
            with tempfile.TemporaryFile() as sink:
                code, _, err = run([program, *ask], stdout=sink)
                check(code == 0 and err == "", "%s %s into a file: status 0" % (name, ask[-1]))
            with open("/dev/full", "wb") as full:
                code, _, err = run([program, *ask], stdout=full)
            check(code != 0 and "write error on standard output: No space left" in err,
                  "%s %s into /dev/full: status %d, %r" % (name, ask[-1], code, err.strip()))
            code, _, err = run([program, *ask], stdout=None, pass_fds=(), close_fds=True,
                               preexec_fn=lambda: os.close(1))
            check(code != 0 and "write error on standard output" in err,
                  "%s %s with standard output closed: status %d, %r"
                  % (name, ask[-1], code, err.strip()))


def escaped_messages(board, window, tmp):
    """A path or an address that holds terminal commands is named in the message, escaped."""
    hostile = b"\x1b]0;owned\x07\x1b[2J"
    shown = "\\x1b]0;owned\\x07\\x1b[2J"
    cases = [
        ([board, b"--port", b"0", b"--sqlite", b"/nonexistent/" + hostile + b".db"],
         "/nonexistent/" + shown + ".db"),
        ([board, b"--site", b"/nonexistent/" + hostile], "'/nonexistent/" + shown + "'"),
        ([board, b"--port", b"0", b"--address", b"127.0.0.1" + hostile], "'127.0.0.1" + shown + "'"),
    ]
    if window:
        os.makedirs(os.path.join(tmp, "here"), exist_ok=True)
        cases.append(([window, b"--record", os.path.join(tmp, "here").encode() + b"/" + hostile +
                       b"/x.replay"], shown + "/x.replay"))
    for words, expected in cases:
        done = subprocess.run([w if isinstance(w, bytes) else w.encode() for w in words],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, timeout=PATIENCE_S)
        err = done.stderr
        check(done.returncode != 0 and expected.encode() in err and b"\x1b" not in err and
              b"\x07" not in err, "%s %s: named, escaped (%r)"
              % (os.path.basename(words[0]), words[-2].decode(), err.strip()))


def window_refusals(window, replay, tmp):
    """Refused before any window opens: under a display that does not exist, a window that got
    as far as opening would say so and exit with 1; these exit with 2, the file untouched."""
    env = dict(os.environ, DISPLAY=":7391", XDG_STATE_HOME=os.path.join(tmp, "state"))
    env.pop("SDL_VIDEODRIVER", None)
    env.pop("WAYLAND_DISPLAY", None)
    board = "http://127.0.0.1:9/"
    for name, shown in ((b"J\xf6rg", "'J\\xf6rg'"), (b"Seventeen letters", "'Seventeen letters'"),
                        (b"Ann\x1b[2J", "'Ann\\x1b[2J'"), (b" Ann", "' Ann'")):
        code, _, err = run([window.encode(), b"--submit", board.encode(), b"--name", name], env=env)
        check(code == 2 and "bad name " + shown in err and "window" not in err,
              "the window refuses the name %s before it opens (%d: %r)" % (shown, code, err.strip()))

    copy = os.path.join(tmp, "shown.replay")
    shutil.copy(replay, copy)
    os.symlink(copy, os.path.join(tmp, "link.replay"))
    os.link(copy, os.path.join(tmp, "hard.replay"))
    before = open(copy, "rb").read()
    for target in ("shown.replay", "./shown.replay", "link.replay", "hard.replay"):
        code, _, err = run([window, "--replay", copy, "--record", target], env=env, cwd=tmp)
        check(code == 2 and "'--replay' reads it" in err and "window" not in err,
              "the window refuses --record %s, the replay it shows (%d: %r)"
              % (target, code, err.strip()))
    check(open(copy, "rb").read() == before, "the replay is as it was")


class Board:
    """The score board server on a free port of 127.0.0.1, its database in `folder`."""

    def __init__(self, program, folder):
        self.process = subprocess.Popen([program, "--port", "0", "--sqlite",
                                         os.path.join(folder, "board.sqlite")],
                                        stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip().replace("listening on ", "")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=PATIENCE_S)


def send_kept_recording(sim, board_program, replay, tmp):
    """A kept recording, in a folder whose name a shell would split, sent by the runner; the
    command that the runner gives when the board is gone sends it once the board is back."""
    kept = os.path.join(tmp, "kept games", "unsent-2027-01-04-101500.replay")
    os.makedirs(os.path.dirname(kept))
    shutil.copy(replay, kept)
    board = Board(board_program, tmp)
    try:
        code, out, err = run([sim, "--replay", kept, "--submit", board.url, "--name", "Ann"])
        check(code == 0 and "ranked 1 on the open board" in err and out == "",
              "the runner sends a kept recording and says its rank (%d: %r)" % (code, err.strip()))
        code, _, err = run([sim, "--replay", kept, "--submit", board.url, "--name", "Ann"])
        check(code == 0 and "on the board already" in err,
              "sent twice, it is the same entry (%d: %r)" % (code, err.strip()))
        for words, message in (
                (["--replay", kept, "--submit", board.url, "--name", "Seventeen letters"],
                 "bad name 'Seventeen letters'"),
                (["--submit", board.url, "--name", "Ann"], "'--submit' needs '--replay FILE'"),
                (["--replay", kept, "--submit", board.url], "'--submit' needs '--name'"),
                (["--replay", kept, "--submit", board.url, "--name", "Ann", "--verify"],
                 "'--verify' cannot go with '--submit'"),
                (["--replay", kept, "--name", "Ann"], "'--name' goes with '--submit'")):
            code, _, err = run([sim, *words])
            check(code == 2 and message in err, "the runner refuses %s (%d: %r)"
                  % (words[-1], code, err.strip()))
        url = board.url
    finally:
        board.stop()

    other = os.path.join(tmp, "other.replay")
    shutil.copy(os.path.join(os.path.dirname(replay), "shots_and_quit.replay"), other)
    os.rename(other, os.path.join(os.path.dirname(kept), "second game.replay"))
    second = os.path.join(os.path.dirname(kept), "second game.replay")
    code, _, err = run([sim, "--replay", second, "--submit", url, "--name", "O'Brien"])
    hint = "send it again with: "
    check(code == 1 and "did not answer" in err and hint in err,
          "with the board gone: status 1 and how to send it again (%d: %r)" % (code, err.strip()))
    command = err[err.find(hint) + len(hint):].splitlines()[0] if hint in err else ""
    check("'" + second + "'" in command and "'O'\\''Brien'" in command,
          "the command quotes the path and the name for a shell: %s" % command)

    board = Board(board_program, tmp)  # the same database, on another port
    try:
        command = command.replace(url, board.url)
        env = dict(os.environ, PATH=os.path.dirname(sim) + os.pathsep + os.environ["PATH"])
        code, _, err = run(["bash", "-c", command], env=env)
        check(code == 0 and "on the open board" in err and "ranked " in err,
              "the command given sends the game (%d: %r)" % (code, err.strip()))
    finally:
        board.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    build, source = (os.path.abspath(path) for path in sys.argv[1:])
    replay = os.path.join(source, "tests", "replays", "whole_game.replay")
    sim = os.path.join(build, "intercept-shield-sim")
    board = os.path.join(build, "intercept-shield-board")
    window = os.path.join(build, "intercept-shield")
    programs = [path for path in (sim, os.path.join(build, "intercept-shield-video"), board, window)
                if os.path.exists(path)]
    with tempfile.TemporaryDirectory(prefix="cis-programs-") as tmp:
        stdout_errors(programs, replay)
        escaped_messages(board, window if os.path.exists(window) else None, tmp)
        if os.path.exists(window):
            window_refusals(window, replay, tmp)
        send_kept_recording(sim, board, replay, tmp)
    print("%s" % ("all good" if not failures else "%d failed" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

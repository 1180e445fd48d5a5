"""A private X server with the game's window in it: start, find, look, type, listen."""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SCREEN_WIDTH = 640
SCREEN_HEIGHT = 350
WINDOW_TITLE = "Continental Intercept Shield"
SAMPLE_RATE_HZ = 48000
# The status CTest reads as a skipped test (SKIP_RETURN_CODE).
SKIPPED = 77
# How long a wait for something the game will surely show may take on a loaded machine; a wait
# that ends sooner is over as soon as the thing is seen.
PATIENCE_S = 60.0


def ega_rgb(colour):
    """The EGA's 6-bit colour as (r, g, b): bits 0-2 add blue, green, red at 2/3, bits 3-5 at 1/3."""
    def level(high, low):
        return ((colour >> high) & 1) * 0xAA + ((colour >> low) & 1) * 0x55
    return (level(2, 5), level(1, 4), level(0, 3))


def fit_picture(width, height):
    """The letterbox the window draws: the largest 4:3 picture that fits, centred."""
    pic_h = max(min(height, (3 * width + 2) // 4), 1)
    pic_w = min(max((8 * pic_h + 3) // 6, 1), width)
    return ((width - pic_w) // 2, (height - pic_h) // 2, pic_w, pic_h)


class Capture:
    """One XWD image of a window, with pixels addressed in the game's 640 x 350 coordinates."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, _, pixmap_format, _, self.width, self.height = fields[:6]
        byte_order, bits_per_pixel, self.bytes_per_line = fields[7], fields[11], fields[12]
        self.masks = fields[14:17]
        ncolors = fields[19]
        if pixmap_format != 2 or bits_per_pixel != 32:
            raise RuntimeError("unexpected XWD image: format %d, %d bits" % (pixmap_format, bits_per_pixel))
        self.little = byte_order == 0
        self.pixels = data[header_size + 12 * ncolors:]
        self.picture = fit_picture(self.width, self.height)

    def rgb_at(self, x, y):
        """The window pixel at (x, y) as (r, g, b)."""
        offset = y * self.bytes_per_line + 4 * x
        value = struct.unpack("<I" if self.little else ">I", self.pixels[offset:offset + 4])[0]
        out = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            out.append((value & mask) >> shift)
        return tuple(out)

    def window_xy(self, sx, sy):
        """The window pixel at the centre of screen pixel (sx, sy)."""
        px, py, pw, ph = self.picture
        return (px + int((sx + 0.5) * pw / SCREEN_WIDTH), py + int((sy + 0.5) * ph / SCREEN_HEIGHT))

    def screen_rgb(self, sx, sy):
        return self.rgb_at(*self.window_xy(sx, sy))

    def count_colour(self, rgb, x0, y0, x1, y1):
        """How many screen pixels of the box (x0, y0)-(x1, y1), edges included, show `rgb`."""
        return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                   if self.screen_rgb(x, y) == rgb)


class XServer:
    """Xvfb on a free display, torn down on exit."""

    def __init__(self, width=1280, height=1024):
        missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if shutil.which(tool) is None]
        if missing:
            print("skipped: %s not installed (Debian: xvfb, xdotool, x11-apps)" % ", ".join(missing))
            sys.exit(SKIPPED)
        self.size = (width, height)
        self.tmp = tempfile.mkdtemp(prefix="cis-xvfb-")
        read_end, write_end = os.pipe()
        # -noreset: the server stays up between games rather than starting over each time its
        # last client leaves, which a game connecting at that moment would find refused.
        # -r: no auto-repeat. A key that xdotool presses and releases is one press however long
        # a busy machine keeps xdotool between the two; with the server's repeat a stall past
        # its delay would type the key again (a second q answers the question after the game).
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset", "-r"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True)

    def user_dirs_env(self, line, **extra):
        """The environment of a program whose home and config folders are this X server's own,
        with `line` (say 'XDG_VIDEOS_DIR="$HOME/Filme"') as its user-dirs.dirs; and the home."""
        home = os.path.join(self.tmp, "home")
        config = os.path.join(self.tmp, "config")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
            dirs.write(line + "\n")
        return dict(self.env, HOME=home, XDG_CONFIG_HOME=config, **extra), home

    def find_window(self, process=None, timeout=PATIENCE_S):
        """The game's window id, once it is mapped and viewable: a window found before that
        cannot be captured yet. Given the game's process, a game that ends first or a window
        that never comes fails with what the program itself said."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.run("xdotool", "search", "--onlyvisible", "--name", WINDOW_TITLE,
                             check=False)
            ids = found.stdout.split()
            if ids:
                return int(ids[0])
            if process is not None and process.poll() is not None:
                raise RuntimeError("the window did not appear: the game ended with status %d%s"
                                   % (process.returncode, program_output(process)))
            time.sleep(0.02)
        if process is not None:
            process.kill()
            process.wait()
            raise RuntimeError("the window did not appear within %.0f s%s"
                               % (timeout, program_output(process)))
        raise RuntimeError("the window did not appear")

    def capture(self, window):
        taken = self.run("xwd", "-silent", "-id", str(window), check=False)
        if taken.returncode != 0:
            raise RuntimeError("xwd could not capture the window (status %d): %s"
                               % (taken.returncode, taken.stderr.decode(errors="replace").strip()))
        return Capture(taken.stdout)

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", str(window), check=False)

    def key(self, *names):
        self.run("xdotool", "key", "--delay", "40", *names)


def wait_for(x, window, predicate, timeout=PATIENCE_S):
    """The first capture within `timeout` seconds for which `predicate` holds, else the last."""
    deadline = time.monotonic() + timeout
    while True:
        shot = x.capture(window)
        if predicate(shot) or time.monotonic() > deadline:
            return shot
        time.sleep(0.03)


def title_shown(x, window, timeout=PATIENCE_S):
    """Whether the title's red letters, in the first text row over columns 27-54, show within
    `timeout` seconds."""
    title_red = ega_rgb(4)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if x.capture(window).count_colour(title_red, 208, 3, 439, 10) > 50:
            return True
        time.sleep(0.03)
    return False


def wait_for_files(folder, suffix, timeout=PATIENCE_S, poll=0.05):
    """The names in `folder` that end in `suffix`, as soon as there are any or `timeout` seconds
    have passed; a folder not made yet has none."""
    deadline = time.monotonic() + timeout
    while True:
        names = [n for n in os.listdir(folder) if n.endswith(suffix)] \
            if os.path.isdir(folder) else []
        if names or time.monotonic() >= deadline:
            return names
        time.sleep(poll)


def stop(process, timeout):
    """Ends a game started with pipes as a desktop logging out would, by SIGTERM, killing it
    only if it outlasts `timeout` seconds; what it wrote to standard error."""
    process.send_signal(signal.SIGTERM)
    try:
        _, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        _, err = process.communicate()
    return err


def program_output(process):
    """What a finished game wrote to the pipes it was given, for a failure's message."""
    said = []
    for stream in (process.stdout, process.stderr):
        if stream is not None:
            text = stream.read().decode(errors="replace").strip()
            if text:
                said.append(text)
    return (", saying:\n" + "\n".join(said)) if said else " (its output was not kept)"


class Checks:
    """Checks that print as they go; the test's exit status is whether any failed."""

    def __init__(self):
        self.failures = []

    def __call__(self, condition, what):
        print(("ok    " if condition else "FAIL  ") + what)
        if not condition:
            self.failures.append(what)
        return condition

    def exit_status(self):
        if self.failures:
            print("%d check(s) failed" % len(self.failures))
            return 1
        print("all checks passed")
        return 0


def read_samples(path):
    """Signed 16-bit native-endian mono samples from the disk audio driver's file."""
    with open(path, "rb") as f:
        data = f.read()
    count = len(data) // 2
    return struct.unpack("=%dh" % count, data[:2 * count])

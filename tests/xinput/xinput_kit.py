"""What real-input tests share: a Windows program under Wine that reports its events as
lines, input steps through xdotool, the pointer's position and screenshots compared
pixel for pixel. Runs inside tools/xvfb-run.sh (DISPLAY is one of :80 to :89)."""

import os
import queue
import re
import subprocess
import threading
import time

STEP = 0.2  # between input steps: the X server, Wine and the program each take their turn
WAIT = 8.0  # the longest wait for one expected line


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def on_private_display():
    return re.fullmatch(r":8[0-9](\.0)?", os.environ.get("DISPLAY", "")) is not None


def run(cmd, timeout=10, **kw):
    return subprocess.run(cmd, timeout=timeout, check=True, stdin=subprocess.DEVNULL, **kw)


def xdo(*args):
    """One xdotool step, then the pause every step gets."""
    run(["xdotool", *[str(a) for a in args]])
    time.sleep(STEP)


def release_everything():
    """Lets go of what a failed check may have left pressed."""
    for undo in (["mouseup", "1"], ["mouseup", "2"], ["mouseup", "3"], ["keyup", "alt", "shift", "ctrl"]):
        subprocess.run(["xdotool", *undo], timeout=5, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pointer():
    """The X pointer's position."""
    out = run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
    v = dict(line.split("=", 1) for line in out.split())
    return int(v["X"]), int(v["Y"])


def wait_for_window(name, timeout=10):
    """Waits until a visible window of that exact title is on the display."""
    run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{re.escape(name)}$"],
        timeout=timeout, capture_output=True)


def parse_point(text):
    x, y = text.split(",")
    return int(x), int(y)


def fields(line):
    """The key=value fields of a line."""
    return dict(f.split("=", 1) for f in line.split() if "=" in f)


class LineProgram:
    """A Windows program under Wine that writes one line per event on its standard output
    and takes commands on its standard input; every line is kept for the failure report."""

    def __init__(self, cmd):
        self.proc = subprocess.Popen(["wine", *cmd], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = []
        self.err = []
        self._q = queue.Queue()
        threading.Thread(target=self._read, args=(self.proc.stdout, self._q.put, True), daemon=True).start()
        threading.Thread(target=self._read, args=(self.proc.stderr, self.err.append, False), daemon=True).start()

    @staticmethod
    def _read(stream, put, mark_end):
        for line in stream:
            put(line.rstrip("\r\n"))
        if mark_end:
            put(None)

    def expect(self, pattern, timeout=WAIT):
        """The next line matching pattern (lines before it are passed over)."""
        rx = re.compile(pattern)
        end = time.monotonic() + timeout
        while True:
            try:
                line = self._q.get(timeout=max(end - time.monotonic(), 0.01))
            except queue.Empty:
                raise Failure(f"no line matching /{pattern}/ within {timeout:.0f} s")
            if line is None:
                self._q.put(None)  # for every later wait too
                raise Failure(f"the program ended before a line matching /{pattern}/")
            self.lines.append(line)
            if rx.search(line):
                return line

    def drain(self, settle=STEP):
        """The lines that arrived until now (after a short settling time)."""
        time.sleep(settle)
        got = []
        while True:
            try:
                line = self._q.get_nowait()
            except queue.Empty:
                return got
            if line is None:
                self._q.put(None)
                return got
            self.lines.append(line)
            got.append(line)

    def command(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def report(self):
        """The last lines, for a failure message."""
        self.drain()
        text = "  program said:\n    " + "\n    ".join(self.lines[-40:])
        if self.err:
            text += "\n  program errors:\n    " + "\n    ".join(self.err[-10:])
        return text

    def close(self, quit_command="quit"):
        try:
            if self.proc.poll() is None:
                self.command(quit_command)
                self.proc.stdin.close()
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait(timeout=5)


def read_rgb(path):
    """The pixels of a picture file, 3 bytes (red, green, blue) each, row by row."""
    return run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], capture_output=True).stdout


def screenshot(path, x, y, w, h):
    """A rectangle of the screen, as the X server shows it, into a PNG."""
    run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path])


def same_pixels(expected_path, shown_path, w, h):
    """Both pictures hold the same w x h pixels; answers {(x, y): 0xRRGGBB} of them."""
    a, b = read_rgb(expected_path), read_rgb(shown_path)
    check(len(a) == w * h * 3, f"{expected_path} is {w} x {h}")
    check(len(b) == w * h * 3, f"{shown_path} is {w} x {h}")
    if a != b:
        diffs = [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
        i = diffs[0]
        raise Failure(f"{len(diffs)} of {w * h} pixels differ; first at ({i % w}, {i // w}): "
                      f"expected {a[3 * i:3 * i + 3].hex()}, shown {b[3 * i:3 * i + 3].hex()} "
                      f"(pictures: {expected_path}, {shown_path})")
    return {(i % w, i // w): int.from_bytes(a[3 * i:3 * i + 3], "big") for i in range(w * h)}

#!/usr/bin/env python3
"""Real input on a real window: drives tools/xprobe under Xvfb as a person would.

Run through tools/xvfb-run.sh (which provides DISPLAY and the X11-driver prefix):
    tools/xvfb-run.sh tests/xinput/xinput_test.py --probe build/tests/xprobe.exe \
        --out build/tests/xinput [GROUP...]
GROUP is one of the groups below (default: all). The pointer is moved with xdotool; the
probe reports what reached it, one line per event, and the checks read those lines.
"""

import argparse
import os
import queue
import re
import subprocess
import sys
import threading
import time
import traceback

STEP = 0.2  # between input steps: the X server, Wine and the probe each take their turn
WAIT = 8.0  # the longest wait for one expected line

# The probe's window: 320 x 200 at (100, 100); its control covers (16, 16)-(304, 184).
WIN_X, WIN_Y, WIN_W, WIN_H = 100, 100, 320, 200
CONTROL = (16, 16, 304, 184)


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def run(cmd, timeout=10, **kw):
    return subprocess.run(cmd, timeout=timeout, check=True, stdin=subprocess.DEVNULL, **kw)


def xdo(*args):
    """One xdotool step, then the pause every step gets."""
    run(["xdotool", *[str(a) for a in args]])
    time.sleep(STEP)


def pointer():
    out = run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
    v = dict(line.split("=", 1) for line in out.split())
    return int(v["X"]), int(v["Y"])


def parse_point(text):
    x, y = text.split(",")
    return int(x), int(y)


def fields(line):
    """The key=value fields of a probe line."""
    return dict(f.split("=", 1) for f in line.split() if "=" in f)


class Probe:
    """The probe program under Wine, its window and its event lines."""

    def __init__(self, exe, *args):
        cmd = ["wine", exe, "--x", str(WIN_X), "--y", str(WIN_Y), "--width", str(WIN_W),
               "--height", str(WIN_H), "--timeout", "60", *args]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = []  # every line so far, for the failure report
        self.q = queue.Queue()
        self.err = []
        threading.Thread(target=self._read, args=(self.proc.stdout, self.q), daemon=True).start()
        threading.Thread(target=self._read, args=(self.proc.stderr, None), daemon=True).start()
        ready = self.expect(r"^ready ", timeout=30)
        self.client = parse_point(fields(ready)["client"])
        # The window as the X server knows it, before the first move.
        run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^xprobe$"],
            timeout=10, capture_output=True)
        time.sleep(STEP)

    def _read(self, stream, q):
        for line in stream:
            line = line.rstrip("\r\n")
            if q is None:
                self.err.append(line)
            else:
                q.put(line)
        if q is not None:
            q.put(None)

    def expect(self, pattern, timeout=WAIT):
        """The next line matching pattern (lines before it are passed over)."""
        rx = re.compile(pattern)
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            try:
                line = self.q.get(timeout=max(left, 0.01))
            except queue.Empty:
                raise Failure(f"no line matching /{pattern}/ within {timeout:.0f} s")
            if line is None:
                raise Failure(f"the probe ended before a line matching /{pattern}/")
            self.lines.append(line)
            if rx.search(line):
                return line

    def drain(self, settle=STEP):
        """Lines that arrived until now (after a short settling time)."""
        time.sleep(settle)
        got = []
        while True:
            try:
                line = self.q.get_nowait()
            except queue.Empty:
                return got
            if line is None:
                return got
            self.lines.append(line)
            got.append(line)

    def command(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def screen(self, cx, cy):
        """The screen point of a client point."""
        return self.client[0] + cx, self.client[1] + cy

    def close(self):
        try:
            if self.proc.poll() is None:
                self.command("quit")
                self.proc.stdin.close()
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait(timeout=5)


# ---- Checks ----

def press_move_release(p):
    """A press, moves (one beyond the window: the capture keeps them) and a release."""
    path = [(50, 50), (90, 70), (130, 90), (400, 250), (140, 95)]
    xdo("mousemove", *p.screen(*path[0]))
    xdo("mousedown", 1)
    for pt in path[1:]:
        xdo("mousemove", *p.screen(*pt))
    xdo("mouseup", 1)
    down = p.expect(r"^down ")
    check(down.startswith(f"down 1 {path[0][0]},{path[0][1]} "), f"the press at {path[0]}: {down}")
    check(fields(down)["capture"] == "1", f"the press takes the capture: {down}")
    for pt in path[1:]:
        move = p.expect(r"^(move|up|capture) ")
        while move.startswith("move ") and move.split()[1] != f"{pt[0]},{pt[1]}":
            move = p.expect(r"^(move|up|capture) ")  # repeats of the last point are fine
        check(move.startswith(f"move {pt[0]},{pt[1]} "), f"a move to {pt}: {move}")
        check(fields(move)["cursor"] == "%d,%d" % p.screen(*pt), f"GetCursorPos during the move to {pt}: {move}")
        check(fields(move)["capture"] == "1", f"the capture holds at {pt}: {move}")
    # The release gives the capture back before the control hears of it.
    off = p.expect(r"^(capture|up) ")
    check(off == "capture off", f"the capture ends with the release: {off}")
    up = p.expect(r"^up ")
    last = path[-1]
    check(up.startswith(f"up 1 {last[0]},{last[1]} "), f"the release at {last}: {up}")
    check(fields(up)["capture"] == "0", f"no capture after the release: {up}")


def relative_drag(p):
    """64 pixels up in uneven steps, whatever the probe does with the pointer meanwhile."""
    press = (60, 120)
    xdo("mousemove", *p.screen(*press))
    xdo("mousedown", 1)
    begin = p.expect(r"^drag begin ")
    check(fields(begin)["showing"] == "0", f"the pointer is hidden during the drag: {begin}")
    centre = parse_point(fields(begin)["centre"])
    check(pointer() == centre, f"the pointer parks at the centre {centre}, not at {pointer()}")
    total = 0
    for step in (8, 8, 16, 32):
        x, y = pointer()
        xdo("mousemove", x, y - step)
        total += step
        value = p.expect(r"^value ")
        check(value == f"value {total}", f"after {total} pixels up: {value}")
        check(pointer() == centre, f"the pointer is parked again at {centre}, not at {pointer()}")
    xdo("mouseup", 1)
    end = p.expect(r"^drag end ")
    f = fields(end)
    check(end.startswith("drag end release "), f"the drag ends with the release: {end}")
    check(f["value"] == "64", f"64 pixels up accumulate 64: {end}")
    check(f["showing"] == "1", f"the pointer is shown again: {end}")
    pressed = p.screen(*press)
    check(pointer() == pressed, f"the pointer is back at the press point {pressed}, not at {pointer()}")
    p.command("cursor")
    cursor = p.expect(r"^cursor ")
    check(cursor == "cursor %d,%d showing=1" % pressed, f"the probe sees the pointer back and shown: {cursor}")


def relative_drag_picture(p, out):
    relative_drag(p)
    # The value's bar (64 pixels up from the control's bottom, less its 4-pixel margin)
    # reached the screen as the control paints it.
    bottom = CONTROL[3] - 4
    shot = screenshot_matches(p, out, "after-drag")
    check(shot[(20 + 4, bottom - 32)] == 0x20E060, "the value bar is on the screen")
    check(shot[(20 + 4, bottom - 64 - 4)] != 0x20E060, "the value bar stops at 64")


def wheel(p):
    at = (150, 90)
    xdo("mousemove", *p.screen(*at))
    for button, delta in ((4, 120), (5, -120), (5, -120), (4, 120)):
        xdo("click", button)
        line = p.expect(r"^wheel")
        check(line.startswith(f"wheel {delta} {at[0]},{at[1]} "), f"button {button} gives {delta} at {at}: {line}")


def alt_click(p):
    at = (70, 60)
    xdo("mousemove", *p.screen(*at))
    for alt in (False, True, False):
        if alt:
            xdo("keydown", "alt")
        xdo("click", 1)
        if alt:
            xdo("keyup", "alt")
        down = p.expect(r"^down ")
        up = p.expect(r"^up ")
        want = "1" if alt else "0"
        check(fields(down)["alt"] == want and fields(up)["alt"] == want,
              f"a click {'with' if alt else 'without'} Alt: {down} / {up}")


def read_rgb(path):
    """The pixels of a picture file, 3 bytes (red, green, blue) each, row by row."""
    return run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], capture_output=True).stdout


def screenshot_matches(p, out, name):
    """The window on the screen equals the probe's own picture of it, pixel for pixel."""
    os.makedirs(out, exist_ok=True)
    own = os.path.join(out, f"{name}-own.png")
    screen = os.path.join(out, f"{name}-screen.png")
    for f in (own, screen):
        if os.path.exists(f):
            os.remove(f)
    p.command("shot " + os.path.abspath(own))
    line = p.expect(r"^shot")
    check(line.startswith("shot "), f"the probe writes its picture: {line}")
    w, h = int(line.split()[2]), int(line.split()[3])
    run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, *p.client), "+repage", screen])
    a, b = read_rgb(own), read_rgb(screen)
    check(len(a) == w * h * 3 and len(b) == w * h * 3, f"both pictures are {w} x {h}")
    if a != b:
        diffs = [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
        i = diffs[0]
        raise Failure(f"{len(diffs)} of {w * h} pixels differ; first at ({i % w}, {i // w}): "
                      f"own {a[3 * i:3 * i + 3].hex()} screen {b[3 * i:3 * i + 3].hex()} "
                      f"(pictures in {out})")
    px = {}
    for i in range(w * h):
        px[(i % w, i // w)] = int.from_bytes(a[3 * i:3 * i + 3], "big")
    # Measured facts of the picture, so that two blank pictures never pass.
    check(px[(2, 2)] == 0x203040, "the root's background around the control")
    check(px[(CONTROL[0], CONTROL[1])] == 0xFFFFFF and px[(CONTROL[2] - 1, CONTROL[3] - 1)] == 0xFFFFFF,
          "the control's white frame at its corners")
    check(px[(CONTROL[0] - 1, CONTROL[1])] == 0x203040, "nothing of the control outside its bounds")
    cx, cy = (CONTROL[0] + CONTROL[2]) // 2, (CONTROL[1] + CONTROL[3]) // 2
    r = min(CONTROL[2] - CONTROL[0], CONTROL[3] - CONTROL[1]) / 4
    check(px[(int(cx + 0.75 * r), cy)] == 0xE0A020, "the ring half way between its radii")
    check(px[(cx, cy)] != 0xE0A020, "the ramp inside the ring")
    return px


def screenshot(p, out):
    screenshot_matches(p, out, "shown")


GROUPS = {
    # name: (probe arguments, check)
    "press-move-release": ((), press_move_release),
    "relative-drag": (("--relative-drag",), relative_drag_picture),
    "relative-drag-monitor": (("--relative-drag", "--drag-centre", "monitor", "--drag-clip", "inset"),
                              relative_drag),
    "wheel": ((), wheel),
    "alt-click": ((), alt_click),
    "screenshot": ((), screenshot),
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("groups", nargs="*")
    a = ap.parse_args()
    if not os.environ.get("DISPLAY", "").startswith(":8"):
        print("xinput_test: run me through tools/xvfb-run.sh (DISPLAY must be one of :80 to :89)",
              file=sys.stderr)
        return 2
    names = a.groups or list(GROUPS)
    failed = []
    for name in names:
        if name not in GROUPS:
            print(f"xinput_test: unknown group {name}; groups: {' '.join(GROUPS)}", file=sys.stderr)
            return 2
        args, fn = GROUPS[name]
        start = time.monotonic()
        p = None
        try:
            p = Probe(a.probe, *args)
            if fn in (relative_drag_picture, screenshot):
                fn(p, a.out)
            else:
                fn(p)
            p.drain(0)
            print(f"ok   {name} ({time.monotonic() - start:.1f} s)", flush=True)
        except (Failure, subprocess.SubprocessError, OSError, KeyError, ValueError) as e:
            failed.append(name)
            print(f"FAIL {name}: {e}", flush=True)
            if not isinstance(e, Failure):
                traceback.print_exc()
            if p:
                p.drain()
                print("  probe said:\n    " + "\n    ".join(p.lines[-40:]), flush=True)
                if p.err:
                    print("  probe errors:\n    " + "\n    ".join(p.err[-10:]), flush=True)
            # A button or key that the failed check left down would disturb the next group.
            for undo in (["mouseup", "1"], ["keyup", "alt"]):
                subprocess.run(["xdotool", *undo], timeout=5, stdin=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        finally:
            if p:
                p.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

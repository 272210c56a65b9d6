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
import re
import sys
import time
import traceback

from xinput_kit import (Failure, LineProgram, check, fields, on_private_display, parse_point, pointer,
                        release_everything, same_pixels, screenshot, wait_for_window, xdo, STEP)

# The probe's window: 320 x 200 at (100, 100); its control covers (16, 16)-(304, 184).
WIN_X, WIN_Y, WIN_W, WIN_H = 100, 100, 320, 200
CONTROL = (16, 16, 304, 184)


class Probe(LineProgram):
    """The probe program and its window."""

    def __init__(self, exe, *args):
        super().__init__([exe, "--x", str(WIN_X), "--y", str(WIN_Y), "--width", str(WIN_W),
                          "--height", str(WIN_H), "--timeout", "60", *args])

    def wait_ready(self):
        """Until the window is shown and ready for input."""
        ready = self.expect(r"^ready ", timeout=30)
        self.client = parse_point(fields(ready)["client"])
        wait_for_window("xprobe")  # as the X server knows it, before the first move
        time.sleep(STEP)

    def screen(self, cx, cy):
        """The screen point of a client point."""
        return self.client[0] + cx, self.client[1] + cy


# ---- Checks ----

def press_move_release(p, out):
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


def relative_drag(p, out):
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
    xdo("mousemove", 0, 0)
    check(pointer() == (0, 0), f"the pointer is free again: it reaches (0, 0), not {pointer()}")


def drag_loses_capture(p, out):
    """A drag whose capture another window takes gives the pointer back all the same."""
    press = (200, 60)
    xdo("mousemove", *p.screen(*press))
    xdo("mousedown", 1)
    p.expect(r"^drag begin ")
    x, y = pointer()
    xdo("mousemove", x, y - 8)
    check(p.expect(r"^value ") == "value 8", "the drag is under way")
    p.command("steal-capture")
    # The toolkit ends the press with a release when the capture goes (before the
    # probe's own report of the theft); either way the drag must end at once.
    end = p.expect(r"^drag end ")
    check(re.match(r"drag end (release|lost) value=8 ", end), f"the drag ends when the capture goes: {end}")
    if "capture stolen 1" not in p.lines:
        check(p.expect(r"^capture stolen") == "capture stolen 1", "another window has the capture")
    check(fields(end)["showing"] == "1", f"the pointer is shown again: {end}")
    check(pointer() == p.screen(*press), f"the pointer is back at the press point, not at {pointer()}")
    xdo("mouseup", 1)


def relative_drag_picture(p, out):
    relative_drag(p, out)
    # The value's bar (64 pixels up from the control's bottom, less its 4-pixel margin)
    # reached the screen as the control paints it.
    bottom = CONTROL[3] - 4
    shot = screenshot_matches(p, out, "after-drag")
    check(shot[(20 + 4, bottom - 32)] == 0x20E060, "the value bar is on the screen")
    check(shot[(20 + 4, bottom - 64 - 4)] != 0x20E060, "the value bar stops at 64")


def wheel(p, out):
    at = (150, 90)
    xdo("mousemove", *p.screen(*at))
    for button, delta in ((4, 120), (5, -120), (5, -120), (4, 120)):
        xdo("click", button)
        line = p.expect(r"^wheel")
        check(line.startswith(f"wheel {delta} {at[0]},{at[1]} "), f"button {button} gives {delta} at {at}: {line}")


def alt_click(p, out):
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


def screenshot_matches(p, out, name):
    """The window on the screen equals the probe's own picture of it, pixel for pixel."""
    os.makedirs(out, exist_ok=True)
    own = os.path.join(out, f"{name}-own.png")
    shown = os.path.join(out, f"{name}-screen.png")
    for f in (own, shown):
        if os.path.exists(f):
            os.remove(f)
    p.command("shot " + os.path.abspath(own))
    line = p.expect(r"^shot")
    check(line.startswith("shot "), f"the probe writes its picture: {line}")
    w, h = int(line.split()[2]), int(line.split()[3])
    screenshot(shown, *p.client, w, h)
    px = same_pixels(own, shown, w, h)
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


def shown_picture(p, out):
    screenshot_matches(p, out, "shown")


GROUPS = {
    # name: (probe arguments, check)
    "press-move-release": ((), press_move_release),
    "relative-drag": (("--relative-drag",), relative_drag_picture),
    "relative-drag-monitor": (("--relative-drag", "--drag-centre", "monitor", "--drag-clip", "inset"),
                              relative_drag),
    "drag-loses-capture": (("--relative-drag",), drag_loses_capture),
    "wheel": ((), wheel),
    "alt-click": ((), alt_click),
    "screenshot": ((), shown_picture),
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("groups", nargs="*")
    a = ap.parse_args()
    if not on_private_display():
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
            p.wait_ready()
            fn(p, a.out)
            p.drain(0)
            print(f"ok   {name} ({time.monotonic() - start:.1f} s)", flush=True)
        except Exception as e:  # every group runs, whatever one of them hit
            failed.append(name)
            print(f"FAIL {name}: {e}", flush=True)
            if not isinstance(e, Failure):
                traceback.print_exc()
            if p:
                print(p.report(), flush=True)
            release_everything()  # a button or key left down would disturb the next group
        finally:
            if p:
                p.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

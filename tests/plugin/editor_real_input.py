#!/usr/bin/env python3
"""The editor in a real window under Xvfb, driven by xdotool as a person would.

Run through tools/xvfb-run.sh (which provides DISPLAY and the X11-driver prefix):
    tools/xvfb-run.sh tests/plugin/editor_real_input.py --host build/bin/vantorhost.exe --out DIR
`vantorhost show` prints every call the plugin makes to the host; the checks read them:
a drag up on the Ratio knob sends rising values for parameter 1 and shows the hint, the
pointer comes back to where the drag began, a wheel notch steps the value, Alt-click
resets it; a right click on the Gain knob opens its menu, whose "&Reset" (clicked, or its
letter R) resets the knob and whose host items reach the host; the options button opens its menu below itself and
"Report latency" switches the report off and on again; the window on the screen equals
the editor's snapshot, and closing the window ends the host cleanly; `snapshot --menu`
pictures the editor with the Gain knob's menu open. Pictures of the open knob menu are
left in the output folder.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xinput"))
from xinput_kit import (STEP, Failure, LineProgram, check, pointer, release_everything, run,  # noqa: E402
                        screenshot, wait_for_window, xdo)

# Design places at 96 pixels per inch (the X11 prefix's density).
RATIO_KNOB_CENTRE = (172 + 23, 8 + 20)
GAIN_KNOB_CENTRE = (337 + 23, 8 + 20)
GAIN_START = 5  # dB, set when the host starts
OPTIONS_BUTTON = (480, 55, 480 + 11, 55 + 16)


class Host(LineProgram):
    """vantorhost show under Wine and the lines it prints; the editor's screen place."""

    def __init__(self, exe):
        super().__init__([exe, "show", "--set", f"Gain={GAIN_START}"])
        f = self.expect(r"^editor ", timeout=60).split()
        self.editor = tuple(int(v) for v in f[1:5])
        wait_for_window("Vantor Compressor", timeout=30)
        time.sleep(3 * STEP)
        self.drain()

    def screen(self, x, y):
        return self.editor[0] + x, self.editor[1] + y


def edits(lines, index):
    return [int(l.split()[2]) for l in lines if l.startswith(f"OnParamEdited {index} ")]


def drag_up(h):
    press = h.screen(*RATIO_KNOB_CENTRE)
    xdo("mousemove", *press)
    xdo("mousedown", 1)
    for _ in range(6):
        x, y = pointer()
        xdo("mousemove", x, y - 12)
    xdo("mouseup", 1)
    got = h.drain(3 * STEP)
    values = edits(got, 1)
    check(len(values) >= 2, f"a drag up sends several edits of parameter 1: {got}")
    check(all(b > a for a, b in zip(values, values[1:])), f"the values rise: {values}")
    check(values[0] > 10, f"the first edit is above the start value 10: {values}")
    hints = [l for l in got if l.startswith("hint ^b^aRatio: ")]
    check(hints, f"the Ratio hint is shown: {got}")
    check(hints[-1].endswith(" : 1 "), f"the hint ends with the ratio's unit: {hints[-1]}")
    # The edit reaches the host before the hint with its value (the bare hint of the knob
    # under the pointer may come before both).
    first_edit = next(i for i, l in enumerate(got) if l.startswith("OnParamEdited 1 "))
    first_hint = next(i for i, l in enumerate(got) if l.startswith("hint ^b^aRatio: "))
    check(first_edit < first_hint, f"the host hears of the edit before the hint: {got}")
    check(pointer() == press, f"the pointer is back at the press point {press}, not at {pointer()}")
    return values[-1]


def wheel_notch(h, last):
    xdo("mousemove", *h.screen(*RATIO_KNOB_CENTRE))
    xdo("click", 4)
    got = h.drain(3 * STEP)
    values = edits(got, 1)
    check(len(values) == 1, f"one wheel notch gives one edit: {got}")
    check(values[0] > last, f"a notch up raises the value from {last}: {values}")
    xdo("click", 5)
    down = edits(h.drain(3 * STEP), 1)
    check(down == [last], f"a notch down steps back to {last}: {down}")


def alt_click(h):
    xdo("mousemove", *h.screen(*RATIO_KNOB_CENTRE))
    xdo("keydown", "alt")
    xdo("click", 1)
    xdo("keyup", "alt")
    got = h.drain(3 * STEP)
    check(edits(got, 1) == [10], f"Alt-click resets Ratio to its default 10: {got}")


def read_rgb(path):
    return run(["/usr/bin/convert", path, "-depth", "8", "rgb:-"], capture_output=True).stdout


def grab(x, y, w, h):
    """The pixels of a rectangle of the screen, 3 bytes each, row by row."""
    return run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
               capture_output=True, timeout=30).stdout


def changed(before, after, w):
    """The (x, y) of the pixels that differ between two grabs of one rectangle."""
    return [((i // 3) % w, (i // 3) // w) for i in range(0, min(len(before), len(after)), 3)
            if before[i:i + 3] != after[i:i + 3]]


def wait_for_menu(rect, before, what, timeout=5.0):
    """Waits until a menu covers part of rect (screen x, y, w, h); answers the changed pixels."""
    end = time.monotonic() + timeout
    while True:
        diff = changed(before, grab(*rect), rect[2])
        # More than a hover effect: a menu is a solid block of its own colours.
        if len(diff) > 1000:
            return diff
        if time.monotonic() > end:
            raise Failure(f"no menu appeared for {what} ({len(diff)} pixels changed)")
        time.sleep(STEP)


def rest_on(x, y):
    """The pointer rests at (x, y) until hover effects have settled."""
    xdo("mousemove", x, y)
    time.sleep(1.0)


def knob_menu(h, out):
    # A click on the bare panel first: the Alt of the Alt-click may have put the frame
    # into its menu mode, which would take the next click.
    xdo("mousemove", *h.screen(250, 52))
    xdo("click", 1)
    cx, cy = h.screen(*GAIN_KNOB_CENTRE)
    # The menu opens to the right of and below the click.
    rect = (cx + 2, cy + 2, 90, 40)
    rest_on(cx, cy)
    before = grab(*rect)
    xdo("click", 3)
    wait_for_menu(rect, before, "a right click on the Gain knob")
    check(not edits(h.drain(), 2), "opening the menu changes nothing")
    os.makedirs(out, exist_ok=True)
    x, y, _, _ = h.editor
    screenshot(os.path.join(out, "editor-knob-menu.png"), x, y, 560, 220)
    # "&Reset" is the first item.
    xdo("mousemove", cx + 30, cy + 10)
    xdo("click", 1)
    got = h.drain(3 * STEP)
    check(edits(got, 2) == [0], f"Reset on the Gain knob sends its default 0 to the host: {got}")
    check(any(l.startswith("hint ^b^aGain: 0.0 dB") for l in got), f"the hint shows the reset value: {got}")
    # A host item, chosen from the keyboard: Reset, Learn MIDI CC, then Automation: read.
    rest_on(cx, cy)
    before = grab(*rect)
    xdo("click", 3)
    wait_for_menu(rect, before, "the second right click on the Gain knob")
    for key in ("Down", "Down", "Down", "Return"):
        xdo("key", key)
    got = h.drain(3 * STEP)
    check("HostCommand 0 2 1 Automation: read" in got, f"the host hears which of its items was chosen: {got}")
    check(not edits(got, 2), f"a host item changes no parameter: {got}")
    # The accelerator of "&Reset" chooses it at once.
    xdo("mousemove", cx, cy)
    xdo("click", 4)
    check(edits(h.drain(3 * STEP), 2), "a wheel notch moves Gain off its default")
    rest_on(cx, cy)
    before = grab(*rect)
    xdo("click", 3)
    wait_for_menu(rect, before, "the third right click on the Gain knob")
    xdo("key", "r")
    got = h.drain(3 * STEP)
    check(edits(got, 2) == [0], f"R in the knob menu resets Gain: {got}")


def options_menu(h):
    left, top, right, bottom = OPTIONS_BUTTON
    bx, by = h.screen((left + right) // 2, (top + bottom) // 2)
    area = (*h.screen(left - 20, top), 160, 60)  # the button and what lies below it
    for expected in (0, 64):
        rest_on(bx, by)
        before = grab(*area)
        xdo("click", 1)
        diff = wait_for_menu(area, before, "a click on the options button")
        # Below the button: the menu's top edge is the button's bottom, its left edge
        # the button's left (within the frame of the menu's shadow).
        menu = [(x, y) for x, y in diff if y >= bottom - top - 1]
        check(menu, "the options menu lies below the button")
        top_edge = min(y for _, y in menu) + top
        left_edge = min(x for x, _ in menu) + left - 20
        check(abs(top_edge - bottom) <= 3, f"the menu starts at the button's bottom {bottom}, not {top_edge}")
        check(abs(left_edge - left) <= 3, f"the menu starts at the button's left {left}, not {left_edge}")
        mx, my = h.screen(left + 30, bottom + 10)  # "Report latency", the only item
        xdo("mousemove", mx, my)
        xdo("click", 1)
        got = h.drain(3 * STEP)
        check(f"HostCommand 30 0 {expected}" in got, f"Report latency sends message 30 with {expected}: {got}")


def screenshot_equals_snapshot(h, exe, out):
    os.makedirs(out, exist_ok=True)
    snap, screen = os.path.join(out, "editor-snapshot.png"), os.path.join(out, "editor-screen.png")
    for f in (snap, screen):
        if os.path.exists(f):
            os.remove(f)
    # The pointer rests on the Ratio knob until its hover effect has settled.
    xdo("mousemove", *h.screen(*RATIO_KNOB_CENTRE))
    time.sleep(1.0)
    x, y, w, hgt = h.editor
    run(["import", "-window", "root", "-crop", f"{w}x{hgt}+{x}+{y}", "+repage", screen], timeout=30)
    # Every setting is at its default again: the snapshot of a fresh instance, with the
    # Ratio knob hovered as the pointer leaves it on the screen.
    r = subprocess.run(["wine", exe, "snapshot", "Z:" + os.path.abspath(snap).replace("/", "\\"), "--hover", "Ratio"],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, f"the snapshot command: {r.stderr.strip()}")
    a, b = read_rgb(snap), read_rgb(screen)
    check(len(a) == w * hgt * 3 and len(b) == w * hgt * 3, f"both pictures are {w} x {hgt}")
    diffs = [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
    if diffs:
        i = diffs[0]
        raise Failure(f"{len(diffs)} of {w * hgt} pixels differ; first at ({i % w}, {i // w}): "
                      f"snapshot {a[3 * i:3 * i + 3].hex()} screen {b[3 * i:3 * i + 3].hex()} (pictures in {out})")
    check(a[3 * (w + 1):3 * (w + 1) + 3].hex() == "31373b", "the panel's colour in its corner")


def menu_snapshot(exe, out):
    """vantorhost snapshot --menu: the editor with the Gain knob's menu open, from the screen."""
    plain, shot = os.path.join(out, "editor-snapshot.png"), os.path.join(out, "editor-knob-menu-snapshot.png")
    if os.path.exists(shot):
        os.remove(shot)
    r = subprocess.run(["wine", exe, "snapshot", "Z:" + os.path.abspath(shot).replace("/", "\\"), "--menu", "Gain"],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, f"snapshot --menu Gain: {r.stderr.strip()} {r.stdout.strip()}")
    size = run(["identify", "-format", "%w %h", shot], capture_output=True, text=True).stdout.split()
    w, hgt = int(size[0]), int(size[1])
    check(w >= 500 and hgt >= 105, f"the picture holds the editor: {w} x {hgt}")
    a = run(["/usr/bin/convert", shot, "-crop", "500x105+0+0", "+repage", "-depth", "8", "rgb:-"],
            capture_output=True).stdout
    b = read_rgb(plain)
    # Right of the Gain knob and below its centre lies the menu; elsewhere the editor as
    # the plain snapshot has it.
    inside = [(x, y) for x in range(386, 440) for y in range(34, 60)]
    differ = sum(1 for x, y in inside if a[3 * (y * 500 + x):3 * (y * 500 + x) + 3] != b[3 * (y * 500 + x):3 * (y * 500 + x) + 3])
    check(differ > len(inside) * 3 // 4, f"the menu covers the Gain readout: {differ} of {len(inside)} pixels differ")
    same = sum(1 for x in range(5, 160) for y in range(5, 100)
               if a[3 * (y * 500 + x):3 * (y * 500 + x) + 3] == b[3 * (y * 500 + x):3 * (y * 500 + x) + 3])
    check(same == 155 * 95, f"the Threshold and Attack knobs are as in the snapshot ({same} of {155 * 95} pixels)")


def close(h):
    xdo("mousemove", *h.screen(250, 52))
    xdo("click", 1)
    xdo("key", "alt+F4")
    try:
        h.expect(r"^closed$", timeout=10)
        h.proc.wait(timeout=20)
    except (Failure, subprocess.TimeoutExpired):
        raise Failure("closing the window does not end the host")
    check(h.proc.returncode == 0, f"the host ends with status 0, not {h.proc.returncode}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    if not os.environ.get("DISPLAY", "").startswith(":8"):
        print("editor_real_input: run me through tools/xvfb-run.sh", file=sys.stderr)
        return 2
    h = None
    failed = False
    try:
        h = Host(a.host)
        last = drag_up(h)
        print("ok   drag up on Ratio", flush=True)
        wheel_notch(h, last)
        print("ok   wheel notch", flush=True)
        alt_click(h)
        print("ok   alt-click resets", flush=True)
        knob_menu(h, a.out)
        print("ok   the knob menu resets Gain and passes a host item on", flush=True)
        options_menu(h)
        print("ok   the options menu switches the latency report", flush=True)
        screenshot_equals_snapshot(h, a.host, a.out)
        print("ok   the screen equals the snapshot", flush=True)
        close(h)
        print("ok   closing the window", flush=True)
        menu_snapshot(a.host, a.out)
        print("ok   snapshot --menu pictures the open knob menu", flush=True)
    except (Failure, subprocess.SubprocessError, OSError, ValueError) as e:
        failed = True
        print(f"FAIL {e}", flush=True)
        if h:
            print(h.report(), flush=True)
        release_everything()
    finally:
        if h and h.proc.poll() is None:
            h.proc.kill()
            h.proc.wait(timeout=10)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

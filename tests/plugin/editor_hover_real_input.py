#!/usr/bin/env python3
"""The knobs' hover effect in a real window under Xvfb, with the pointer moved by xdotool.

Run through tools/xvfb-run.sh (which provides DISPLAY and the X11-driver prefix):
    tools/xvfb-run.sh tests/plugin/editor_hover_real_input.py --host build/bin/vantorhost.exe --out DIR
The pictures to expect come from the host's snapshot, taken before the window opens: the
editor as it rests, and with the pointer over Ratio or over Threshold. The window on the
screen must settle to exactly one of them after each move: onto a knob, from knob to knob,
off a knob inside the panel, off the window, back again, and off the window after wheel
notches and after a drag and a reset (where the knob held and moved the pointer).
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xinput"))
from xinput_kit import (STEP, Failure, LineProgram, check, on_private_display, pointer, read_rgb,  # noqa: E402
                        release_everything, run, screenshot, wait_for_window, xdo)

# Design places at 96 pixels per inch (the X11 prefix's density): knob rectangles.
KNOBS = {"Threshold": (7, 8, 7 + 46, 8 + 40), "Ratio": (172, 8, 172 + 46, 8 + 40)}
PANEL_GAP = (250, 52)   # between the bevels: no control
AWAY = (900, 700)       # off the host's window
SETTLE = 4.0            # a hover fades out in about 1.5 s


def centre(knob, dx=0, dy=0):
    l, t, r, b = KNOBS[knob]
    return (l + r) // 2 + dx, (t + b) // 2 + dy


def snapshot(exe, path, *extra):
    if os.path.exists(path):
        os.remove(path)
    r = subprocess.run(["wine", exe, "snapshot", "Z:" + os.path.abspath(path).replace("/", "\\"), *extra],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, f"snapshot {' '.join(extra)}: {r.stderr.strip()}")
    return read_rgb(path)


class Host(LineProgram):
    """vantorhost show under Wine; the editor's place on the screen."""

    def __init__(self, exe):
        super().__init__([exe, "show"])
        f = self.expect(r"^editor ", timeout=60).split()
        self.editor = tuple(int(v) for v in f[1:5])
        wait_for_window("Vantor Compressor", timeout=30)
        time.sleep(3 * STEP)
        self.drain()

    def move(self, x, y):
        xdo("mousemove", self.editor[0] + x, self.editor[1] + y)

    def quit(self):
        """Alt+F4 on the window (the host reads no commands); killed if it stays."""
        if self.proc.poll() is None:
            try:
                self.move(*PANEL_GAP)
                xdo("click", 1)
                xdo("key", "alt+F4")
                self.proc.wait(timeout=20)
            except (subprocess.SubprocessError, OSError):
                self.proc.kill()
                self.proc.wait(timeout=10)


def differences(a, b, w):
    return [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]


def where(i, w):
    x, y = i % w, i // w
    inside = [k for k, (l, t, r, b) in KNOBS.items() if l <= x < r and t <= y < b]
    return f"({x}, {y}){' in ' + inside[0] if inside else ''}"


def settles_to(h, pictures, name, out, step):
    """The window's pixels become those of pictures[name] within SETTLE seconds."""
    x, y, w, hgt = h.editor
    shot = os.path.join(out, f"screen-{step}.png")
    end = time.monotonic() + SETTLE
    while True:
        screenshot(shot, x, y, w, hgt)
        shown = read_rgb(shot)
        check(len(shown) == w * hgt * 3, f"the screenshot is {w} x {hgt}")
        diffs = differences(pictures[name], shown, w)
        if not diffs:
            return
        if time.monotonic() > end:
            others = [n for n, p in pictures.items() if n != name and p == shown]
            raise Failure(f"{step}: the window does not settle to '{name}': {len(diffs)} pixels differ, first at "
                          f"{where(diffs[0], w)}" + (f"; it shows '{others[0]}'" if others else "") +
                          f" (screen {shot})")
        time.sleep(STEP)


def drag_up_and_reset(h):
    h.move(*centre("Ratio"))
    xdo("mousedown", 1)
    for _ in range(4):
        px, py = pointer()
        xdo("mousemove", px, py - 12)
    xdo("mouseup", 1)
    # A middle click resets (a lone Alt released after Alt-click puts the host's own
    # frame into its menu mode under Wine, which holds the pointer's messages).
    xdo("click", 2)
    got = h.drain(3 * STEP)
    values = [l.split()[2] for l in got if l.startswith("OnParamEdited 1 ")]
    check(len(values) >= 2 and values[-1] == "10", f"the drag edits Ratio and a middle click resets it to 10: {got}")


def wheel_up_and_down(h):
    h.move(*centre("Ratio", -4, 3))
    xdo("click", 4)
    xdo("click", 5)
    got = h.drain(3 * STEP)
    values = [l.split()[2] for l in got if l.startswith("OnParamEdited 1 ")]
    check(len(values) == 2 and values[-1] == "10", f"a notch up and one down bring Ratio back to 10: {got}")


# Each step: what is done, then the picture the window settles to.
STEPS = [
    ("onto-ratio", lambda h: h.move(*centre("Ratio")), "Ratio"),
    ("off-the-window", lambda h: xdo("mousemove", *AWAY), "rest"),
    ("back-onto-ratio", lambda h: h.move(*centre("Ratio", 3, -2)), "Ratio"),
    ("ratio-to-threshold", lambda h: h.move(*centre("Threshold")), "Threshold"),
    ("threshold-to-ratio", lambda h: h.move(*centre("Ratio", -2, 2)), "Ratio"),
    ("off-the-knob-in-the-panel", lambda h: h.move(*PANEL_GAP), "rest"),
    ("wheel-notches", wheel_up_and_down, "Ratio"),
    ("off-the-window-after-the-wheel", lambda h: xdo("mousemove", AWAY[0] - 40, AWAY[1]), "rest"),
    ("drag-and-reset", drag_up_and_reset, "Ratio"),
    ("off-the-window-after-the-drag", lambda h: xdo("mousemove", *AWAY), "rest"),
    ("threshold-from-outside", lambda h: h.move(*centre("Threshold", 2, 1)), "Threshold"),
    ("off-the-window-from-threshold", lambda h: xdo("mousemove", *AWAY), "rest"),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    if not on_private_display():
        print("editor_hover_real_input: run me through tools/xvfb-run.sh", file=sys.stderr)
        return 2
    os.makedirs(a.out, exist_ok=True)
    h = None
    failed = False
    try:
        # Taken before the window opens: a snapshot with --hover brings its own frame up
        # under the pointer.
        pictures = {"rest": snapshot(a.host, os.path.join(a.out, "snapshot-rest.png"))}
        for knob in KNOBS:
            pictures[knob] = snapshot(a.host, os.path.join(a.out, f"snapshot-{knob}.png"), "--hover", knob)
            check(pictures[knob] != pictures["rest"], f"the snapshot shows the hover over {knob}")
        xdo("mousemove", *AWAY)
        h = Host(a.host)
        settles_to(h, pictures, "rest", a.out, "start")
        for step, act, expected in STEPS:
            act(h)
            settles_to(h, pictures, expected, a.out, step)
            print(f"ok   {step}: {expected}", flush=True)
    except (Failure, subprocess.SubprocessError, OSError, ValueError) as e:
        failed = True
        print(f"FAIL {e}", flush=True)
        if h:
            print(h.report(), flush=True)
        release_everything()
    finally:
        if h:
            h.quit()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

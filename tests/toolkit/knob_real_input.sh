#!/usr/bin/env bash
# Knob drags with real input: Wine's X11 driver on the Xvfb display :95, the pointer
# driven by xdotool as a person would drive it. A plain drag of 64 pixels up on the
# Threshold knob gives 200; a fine (Ctrl) drag of 400 pixels up from near the top of the
# screen wraps the hidden pointer inside the monitor and still counts every pixel; after
# each drag the pointer is back where the press was, shown again, and no drag runs.
# Skips (and says so) where Xvfb or xdotool is missing. Uses its own prefix
# (build/wineprefix-x11), since the shared one runs headless.
#   knob_real_input.sh BUILD_DIR
set -uo pipefail
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIPPED: Xvfb or xdotool is not installed"
  exit 0
fi
export VANTOR_WINEPREFIX=$build/wineprefix-x11
source "$root/tools/wine-env.sh"
display=:95
export DISPLAY=$display
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if ! xdotool getmouselocation >/dev/null 2>&1; then
  Xvfb $display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
fi
if [[ ! -f $WINEPREFIX/.knob-x11 ]]; then
  "$root/tools/install-prefix.sh" >/dev/null || { echo "cannot make $WINEPREFIX"; exit 1; }
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$WINEPREFIX/.knob-x11"
fi
wineserver -p </dev/null >/dev/null 2>&1

done_unix=$work/done
done_win="Z:${done_unix//\//\\}"
out=$work/out
wine "$build/tests/knob_real_input_probe.exe" "$done_win" 2>/dev/null </dev/null | stdbuf -oL tr -d '\r' >"$out" &
probe=$!
for _ in $(seq 150); do grep -q '^ready' "$out" 2>/dev/null && break; sleep 0.1; done
read -r _ cx cy < <(grep '^ready' "$out")
if [[ -z ${cx:-} ]]; then
  echo "FAILED: the probe window did not come up"
  cat "$out"
  exit 1
fi
sleep 0.5
fail=0
check() {  # name expected actual
  if [[ $2 == "$3" ]]; then echo "ok: $1 = $3"; else echo "FAILED: $1: expected $2, got $3"; fail=1; fi
}
pointer() { xdotool getmouselocation | sed -E 's/x:([0-9]+) y:([0-9]+).*/\1 \2/'; }

# A plain drag, 64 pixels up in four moves.
xdotool mousemove "$cx" "$cy"; sleep 0.3
xdotool mousedown 1; sleep 0.3
for _ in 1 2 3 4; do xdotool mousemove_relative -- 0 -16; sleep 0.15; done
xdotool mouseup 1; sleep 0.4
check "value after 64 pixels up" "release -400" "$(grep '^release' "$out" | tail -1)"
check "pointer after the drag" "$cx $cy" "$(pointer)"

# A fine drag that wraps: 400 pixels up from near the top of the screen (the pointer
# comes back to the press point, so the press itself is made at the top).
xdotool mousemove "$cx" "$cy"; sleep 0.2
xdotool keydown ctrl; sleep 0.2
xdotool mousedown 1; sleep 0.3
for _ in $(seq 20); do xdotool mousemove_relative -- 0 -20; sleep 0.08; done
xdotool mouseup 1; sleep 0.3
xdotool keyup ctrl; sleep 0.3
# -400 + 400 x 50 / 64 = -87.5, to even: -88.
check "value after a fine drag of 400 pixels" "release -88" "$(grep '^release' "$out" | tail -1)"
placements=$(grep '^placements' "$out" | tail -1 | cut -d' ' -f2)
first=$(grep '^placements' "$out" | head -1 | cut -d' ' -f2)
if (( placements - first >= 2 )); then
  echo "ok: the hidden pointer wrapped ($((placements - first - 1)) times) and came back"
else
  echo "FAILED: the pointer did not wrap ($((placements - first)) placements)"
  fail=1
fi
check "pointer after the wrapping drag" "$cx $cy" "$(pointer)"

touch "$done_unix"
wait "$probe"
[[ -n ${KNOB_PROBE_VERBOSE:-} ]] && tr -d '\r' <"$out"
check "pointer shown again" "shown 0" "$(grep '^shown' "$out")"
check "no drag left running" "running 0" "$(grep '^running' "$out")"
exit $fail

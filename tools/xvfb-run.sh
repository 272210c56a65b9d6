#!/usr/bin/env bash
# Runs a command on a private X display with the X11-driver Wine prefix:
#   tools/xvfb-run.sh CMD [ARG...]
# Starts Xvfb (1024x768x24, no TCP) on the first free display of :80 to :89, starts the
# prefix's wineserver with that display, runs CMD with DISPLAY and WINEPREFIX set, then
# stops the wineserver and Xvfb, whatever happened. Exit status: CMD's; 1 with a one-line
# error when the display or the prefix is not to be had; 124 when CMD outlived
# VANTOR_XVFB_TIMEOUT seconds (default 300). VANTOR_XVFB_DISPLAYS narrows the displays
# tried (numbers of 80 to 89, e.g. "84 85"); VANTOR_XVFB_SCREEN sets the screen (default
# 1024x768x24).
#
# Nothing outlives the run: one run holds the prefix at a time (its wineserver belongs to
# the display it started on), and a watchdog outside the process tree cleans up when
# this script is killed outright (a test runner's timeout) before it could do so itself.
set -uo pipefail
export VANTOR_WINEPREFIX=$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix-x11
source "$(dirname "$0")/wine-env.sh"

if (($# == 0)); then
  echo "usage: tools/xvfb-run.sh CMD [ARG...]" >&2
  exit 2
fi
for tool in Xvfb xdpyinfo wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "xvfb-run: $tool is missing; run 'make setup' as root" >&2
    exit 1
  fi
done
if [[ ! -f $WINEPREFIX/.vantor-ready ]]; then
  echo "xvfb-run: no X11 Wine prefix at $WINEPREFIX; run 'make setup' (tools/wine-prefix.sh --x11)" >&2
  exit 1
fi

xvfb_log=$(mktemp "${TMPDIR:-/tmp}/vantor-xvfb.XXXXXX")
xvfb_pid=
display=
# Is this display answered by our own server (and not by one that won a race for it)?
ours() {
  local lock_pid
  kill -0 "$xvfb_pid" 2>/dev/null || return 1
  { read -r lock_pid <"/tmp/.X$1-lock"; } 2>/dev/null || return 1
  [[ $lock_pid == "$xvfb_pid" ]] && DISPLAY=:$1 timeout 2 xdpyinfo >/dev/null 2>&1
}
# A live server's display is passed over; a lock left by a killed one is Xvfb's to clear.
in_use() {
  local lock_pid
  { read -r lock_pid <"/tmp/.X$1-lock"; } 2>/dev/null || return 1
  [[ $lock_pid =~ ^[0-9]+$ ]] || return 0
  kill -0 "$lock_pid" 2>/dev/null
}
displays=${VANTOR_XVFB_DISPLAYS:-80 81 82 83 84 85 86 87 88 89}
for n in $displays; do
  if [[ ! $n =~ ^8[0-9]$ ]]; then
    echo "xvfb-run: VANTOR_XVFB_DISPLAYS may name only displays 80 to 89, not '$n'" >&2
    exit 2
  fi
done
for n in $displays; do
  in_use "$n" && continue
  Xvfb ":$n" -screen 0 "${VANTOR_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset </dev/null >"$xvfb_log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do  # up to about 10 s
    if ours "$n"; then
      display=$n
      break 2
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
done
if [[ -z $display ]]; then
  last=$(tail -n 1 "$xvfb_log" 2>/dev/null)
  echo "xvfb-run: cannot start Xvfb on any free display of :${displays// /, :}${last:+ (Xvfb: $last)}" >&2
  rm -f "$xvfb_log"
  exit 1
fi
rm -f "$xvfb_log"
export DISPLAY=:$display

have_lock=false
token=
cleanup() {
  [[ -n $token ]] && rm -f "$token"
  if [[ -n ${cmd_pid:-} ]]; then
    kill -TERM -- "-$cmd_pid" 2>/dev/null || kill -TERM "$cmd_pid" 2>/dev/null
    wait "$cmd_pid" 2>/dev/null
  fi
  if $have_lock; then timeout 15 wineserver -k </dev/null >/dev/null 2>&1; fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Xvfb started before the lock was taken: it does not hold the lock's descriptor.
exec 9>"$WINEPREFIX/.xvfb-run.lock"
if ! flock -w 60 9; then
  echo "xvfb-run: the X11 prefix $WINEPREFIX stayed busy for 60 s" >&2
  exit 1
fi
have_lock=true
# A server left by a run that was killed outright belongs to a display that is gone.
timeout 15 wineserver -k </dev/null >/dev/null 2>&1

# The watchdog (outside the process tree, holding the lock until it is done) cleans up
# after a run killed outright: the command's process group, the wineserver, Xvfb. It
# acts only while the token exists, which the normal path removes first.
token=$WINEPREFIX/.xvfb-run.$$
cmd_pid=
echo "$xvfb_pid" >"$token"
setsid -f bash -c '
  while kill -0 "$1" 2>/dev/null; do sleep 0.5; done
  [[ -f $2 ]] || exit 0
  read -r xvfb cmd <"$2"
  if [[ -n $cmd ]]; then kill -TERM -- "-$cmd" 2>/dev/null; fi
  WINEPREFIX=$3 timeout 15 wineserver -k
  if grep -q Xvfb "/proc/$xvfb/cmdline" 2>/dev/null; then kill "$xvfb"; fi
  rm -f "$2"
' watchdog "$$" "$token" "$WINEPREFIX" </dev/null >/dev/null 2>&1

# A warm server for the run: without it every Wine program waits for the helpers.
wineserver -p </dev/null >/dev/null 2>&1 9>&-
timeout 60 wine wineboot </dev/null >/dev/null 2>&1 9>&-

# timeout makes the command a process group of its own, which the cleanup can end.
# (The explicit standard input keeps the caller's, which a background job would lose.)
timeout --kill-after=5 "${VANTOR_XVFB_TIMEOUT:-300}" "$@" 0<&0 9>&- &
cmd_pid=$!
echo "$xvfb_pid $cmd_pid" >"$token"
wait "$cmd_pid"
rc=$?
cmd_pid=
exit $rc

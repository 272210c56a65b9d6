#!/usr/bin/env bash
# tools/xvfb-run.sh itself: the command's status and environment, a display of :80 to
# :89 only, a clear error when none is free, and nothing left behind when the command
# hangs or the run is killed outright (as a test runner's timeout kills it).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
run=$root/tools/xvfb-run.sh
prefix=$root/build/wineprefix-x11
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-xvfb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Has the process ended (gone, or a zombie nobody reaped yet)?
ended() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
  [[ -z $state || $state == Z ]]
}
# Processes whose working folder is the prefix's wineserver folder.
server_dir=$(printf 'server-%x-%x' $(stat -c '%d %i' "$prefix"))
prefix_server_running() {
  local p
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/cwd" 2>/dev/null) == */"$server_dir" ]] && ! ended "${p#/proc/}" && return 0
  done
  return 1
}
# Waits up to $1 seconds for everything of a run (pids in $work/pids) to end.
all_ended_within() {
  local deadline=$((SECONDS + $1)) p
  while ((SECONDS < deadline)); do
    local alive=false
    for p in $(cat "$work/pids" 2>/dev/null); do ended "$p" || alive=true; done
    prefix_server_running && alive=true
    $alive || return 0
    sleep 0.2
  done
  return 1
}
# A command that notes its own pid and Xvfb's, then hangs.
note_and_hang='echo "$$ $(cat /tmp/.X${DISPLAY#:}-lock)" >"$1/pids"; exec sleep 60'

# The command's status and environment; meanwhile no display is free for a second run
# limited to the busy one: a one-line error and status 1.
"$run" sh -c '[ "$WINEPREFIX" = "$1" ] || exit 90
  case $DISPLAY in :8[0-9]) ;; *) exit 91 ;; esac
  xdpyinfo >/dev/null 2>&1 || exit 92
  VANTOR_XVFB_DISPLAYS=${DISPLAY#:} "$2" true 2>"$3/err"
  echo $? >"$3/rc"
  exit 7' sh "$prefix" "$run" "$work" </dev/null
rc=$?
[[ $rc -eq 7 ]] || fail "the command's own status comes back (got $rc; 90 prefix, 91 display, 92 no server)"
if [[ $(cat "$work/rc" 2>/dev/null) != 1 || $(wc -l <"$work/err") -ne 1 ]] ||
  ! grep -q '^xvfb-run: cannot start Xvfb' "$work/err"; then
  fail "a busy display gives one error line and status 1 (status $(cat "$work/rc" 2>/dev/null)): $(cat "$work/err")"
fi
VANTOR_XVFB_DISPLAYS=0 "$run" true 2>/dev/null
[[ $? -eq 2 ]] || fail "a display outside :80 to :89 is refused"

# A hanging command ends after the timeout, with status 124, and takes everything along.
rm -f "$work/pids"
start=$SECONDS
VANTOR_XVFB_TIMEOUT=2 "$run" sh -c "$note_and_hang" sh "$work" </dev/null
rc=$?
[[ $rc -eq 124 && $((SECONDS - start)) -lt 20 ]] || fail "a hanging command is ended (status $rc after $((SECONDS - start)) s)"
all_ended_within 5 || fail "the command, Xvfb and the wineserver end with a timed-out run"

# Killed outright once its command runs (its process group, as a runner's timeout kills
# it): the watchdog cleans up.
rm -f "$work/pids"
timeout -s KILL 60 "$run" sh -c "$note_and_hang" sh "$work" </dev/null &
group=$!  # timeout leads a process group of its own
for _ in $(seq 150); do
  [[ -s $work/pids ]] && break
  sleep 0.2
done
[[ -s $work/pids ]] || fail "the run to be killed started its command"
kill -KILL -- "-$group" 2>/dev/null
wait "$group" 2>/dev/null
all_ended_within 8 || fail "the command, Xvfb and the wineserver end after the run is killed"
for _ in 1 2 3 4 5 6 7 8 9 10; do
  ls "$prefix"/.xvfb-run.[0-9]* >/dev/null 2>&1 || break
  sleep 0.2
done
ls "$prefix"/.xvfb-run.[0-9]* >/dev/null 2>&1 && fail "the watchdog's token is left behind"

((failures == 0)) && echo "ok: xvfb-run"
exit $((failures > 0))

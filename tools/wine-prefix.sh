#!/usr/bin/env bash
# Makes the private Wine prefix (once): headless graphics, no crash dialog, no
# window-manager round trips. `--force` rebuilds it. A folder that this script did not
# make is never deleted.
#   tools/wine-prefix.sh [--force]          build/wineprefix, the null graphics driver
#   tools/wine-prefix.sh --x11 [--force]    build/wineprefix-x11, the X11 driver, for the
#                                           real-input tests under Xvfb (tools/xvfb-run.sh)
# The two prefixes are alike but for the graphics driver, so that the headless one never
# changes when the X11 one is made or used.
set -euo pipefail
force=
graphics=null
for arg in "$@"; do
  case $arg in
    --force) force=--force ;;
    --x11) graphics=x11 ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done
if [[ $graphics == x11 ]]; then
  export VANTOR_WINEPREFIX=$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix-x11
fi
source "$(dirname "$0")/wine-env.sh"
if [[ $graphics == x11 ]]; then vantor_default_prefix=$VANTOR_WINEPREFIX; fi
stamp=$WINEPREFIX/.vantor-ready
owner=$WINEPREFIX/.vantor-owned
if [[ -z $force && -f $stamp ]]; then
  exit 0
fi
adopt=false
if [[ -e $WINEPREFIX && ! -f $owner ]]; then
  if [[ -z $(ls -A "$WINEPREFIX" 2>/dev/null) ]]; then
    :  # an empty folder is ours to fill
  elif [[ $WINEPREFIX == "$vantor_default_prefix" && -f $WINEPREFIX/system.reg && -z $force ]]; then
    # Wine made the build's own prefix by itself (a wine command run through
    # tools/wine-env.sh before the first set-up): keep it and finish setting it up.
    adopt=true
  else
    echo "setup: $WINEPREFIX exists and was not made by this project; not touching it" >&2
    exit 1
  fi
fi
if $adopt; then
  echo "setup: finishing the Wine prefix $WINEPREFIX"
  touch "$owner"
else
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  touch "$owner"
  echo "setup: making the Wine prefix $WINEPREFIX"
fi
wineboot -i </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
# Registry writes reach disk only when the server exits normally.
wineserver -w </dev/null >/dev/null 2>&1 || true
touch "$stamp"

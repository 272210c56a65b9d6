#!/usr/bin/env bash
# Installs what the plugin finds at run time into a Wine prefix: the companion
# libraries in the shared libraries folder, their registry record, and the fonts.
#   tools/install-prefix.sh            the build's own prefix (made when missing)
#   tools/install-prefix.sh PREFIX     an existing prefix of your own (make install WINEPREFIX=...)
#   tools/install-prefix.sh --x11      the build's X11-driver prefix (made when missing)
# Each part is a script in tools/install.d, run in name order with:
#   vantor_root, bin (build/bin), WINEPREFIX,
#   shared_dir_unix / shared_dir_win: the shared libraries folder, Unix and Windows forms.
set -euo pipefail
if [[ ${1:-} == --x11 ]]; then
  export VANTOR_WINEPREFIX=$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix-x11
fi
source "$(dirname "$0")/wine-env.sh"
if [[ ${1:-} == --x11 ]]; then
  "$vantor_root/tools/wine-prefix.sh" --x11
elif [[ -n ${1:-} ]]; then
  if [[ ! -f $1/system.reg ]]; then
    echo "install: $1 is not a Wine prefix (no system.reg); make it with wineboot first" >&2
    exit 1
  fi
  export WINEPREFIX=$(cd "$1" && pwd)
else
  "$vantor_root/tools/wine-prefix.sh"
fi
bin=$vantor_root/build/bin
shared_dir_win='C:\Program Files\Corvane\Shared'
shared_dir_unix=$WINEPREFIX/drive_c/Program\ Files/Corvane/Shared
mkdir -p "$shared_dir_unix"
for part in "$vantor_root"/tools/install.d/*.sh; do
  [[ -e $part ]] || continue
  source "$part"
done
# Registry writes reach disk when the server exits; wait for it (instant when no
# wine command ran). A persistent server (a test run in progress) never exits by
# itself, and its clients see the values anyway: the wait is bounded.
timeout 15 wineserver -w </dev/null >/dev/null 2>&1 || true

#!/usr/bin/env bash
# Runs every test: the Windows tree under Wine (with one wineserver kept warm for the
# whole run and stopped here afterwards) and the native sanitizer tree.
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
jobs=${VANTOR_JOBS:-$(nproc)}

# Companion libraries, fonts and registry values the plugin finds at run time.
if [[ -x $vantor_root/tools/install-prefix.sh ]]; then
  "$vantor_root/tools/install-prefix.sh" || exit 1
  # The same for the X11-driver prefix of the real-input tests (label xvfb).
  "$vantor_root/tools/install-prefix.sh" --x11 || exit 1
fi

wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
wine wineboot </dev/null >/dev/null 2>&1 || true

rc=0
ctest --test-dir "$vantor_root/build" -j "$jobs" --output-on-failure --no-tests=error </dev/null || rc=1
if [[ -d $vantor_root/build/native ]]; then
  ctest --test-dir "$vantor_root/build/native" -j "$jobs" --output-on-failure --no-tests=ignore </dev/null || rc=1
fi
exit $rc

#!/usr/bin/env bash
# The main job: the development host loads the built plugin and shows what it says.
# Later stages add processing a generated sound and drawing the editor to a PNG.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
bin=$vantor_root/build/bin
if [[ -x $vantor_root/tools/install-prefix.sh ]]; then "$vantor_root/tools/install-prefix.sh"; fi
# One warm server for the whole demo (already running is fine), booted once so that the
# first window does not wait on the prefix's start-up.
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
wine wineboot </dev/null >/dev/null 2>&1 || true
echo "== vantorhost info"
wine "$bin/vantorhost.exe" info </dev/null
for step in "$vantor_root"/tools/demo.d/*.sh; do
  [[ -e $step ]] || continue
  source "$step"
done

#!/usr/bin/env bash
# Installs what the plugin finds at run time into a Wine prefix (default: the build's
# own): the companion libraries in the shared libraries folder, their registry record,
# and the fonts. Each part is a script in tools/install.d, run in name order with:
#   vantor_root, bin (build/bin), WINEPREFIX,
#   shared_dir_unix / shared_dir_win: the shared libraries folder, Unix and Windows forms.
# Usable with any prefix: make install WINEPREFIX=/path/to/prefix
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
"$vantor_root/tools/wine-prefix.sh"
bin=$vantor_root/build/bin
shared_dir_win='C:\Program Files\Corvane\Shared'
shared_dir_unix=$WINEPREFIX/drive_c/Program\ Files/Corvane/Shared
mkdir -p "$shared_dir_unix"
for part in "$vantor_root"/tools/install.d/*.sh; do
  [[ -e $part ]] || continue
  source "$part"
done

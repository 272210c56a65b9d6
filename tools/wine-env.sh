# Sourced by the Wine scripts: one private prefix inside the build tree, quiet and
# without the crash dialog or the Mono/Gecko installers.
vantor_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${VANTOR_WINEPREFIX:-$vantor_root/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win32
# Wine refuses a prefix owned by another user; nothing here needs a display by default.
unset WINESERVER

# Sourced by the Wine scripts: one private prefix inside the build tree, quiet and
# without the crash dialog or the Mono/Gecko installers. A WINEPREFIX set in the
# caller's environment is deliberately not used: tests and the demo never touch a
# user's own prefix (tools/install-prefix.sh takes one explicitly).
vantor_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
vantor_default_prefix=$vantor_root/build/wineprefix
export WINEPREFIX=${VANTOR_WINEPREFIX:-$vantor_default_prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win32
unset WINESERVER

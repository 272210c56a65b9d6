#!/usr/bin/env bash
# Runs a Windows program in the private prefix; CTest uses it as the emulator.
#
# Exit status 139 means the Wine process itself died of SIGSEGV: a crash inside a
# Windows program never looks like that (Wine turns it into an exception, and an
# unhandled one exits with the exception code). Wine 8 occasionally dies so while a
# process shuts down under heavy parallel load, after the program has finished; such a
# run is repeated once, with a note. Any other status is passed on as it is.
source "$(dirname "$0")/wine-env.sh"
wine "$@"
rc=$?
if [[ $rc -eq 139 ]]; then
  echo "wine-exec: Wine itself died of SIGSEGV (status 139); running the program once more" >&2
  wine "$@"
  rc=$?
fi
exit $rc

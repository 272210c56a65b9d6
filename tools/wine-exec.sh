#!/usr/bin/env bash
# Runs a Windows program in the private prefix; CTest uses it as the emulator.
source "$(dirname "$0")/wine-env.sh"
exec wine "$@"

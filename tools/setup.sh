#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12 (amd64, as root),
# then makes the private Wine prefix. Idempotent: when everything is present it only
# checks and returns within seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Debian packages the project needs; ":i386" ones come from the foreign architecture.
packages=(
  cmake make g++ clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  libz-mingw-w64-dev
  wine wine32:i386 fonts-wine
  xvfb x11-apps x11-utils xauth imagemagick xdotool python3
  libxi6:i386 libxrandr2:i386 libxrender1:i386 libxcursor1:i386 libxinerama1:i386
  libxcomposite1:i386 libxfixes3:i386 libxxf86vm1:i386
  libstb-dev libfreetype-dev fonts-open-sans fonts-liberation2
  sox
  lv2-dev lilv-utils
)

missing=()
status=$(dpkg-query -W -f='${Package}:${Architecture} ${db:Status-Abbrev}\n' 2>/dev/null || true)
for p in "${packages[@]}"; do
  name=${p%%:*}
  arch=amd64
  [[ $p == *:* ]] && arch=${p##*:}
  # Fixed strings: package names such as g++ hold characters a pattern would read.
  if ! grep -qF -e "${name}:${arch} ii" -e "${name}:all ii" <<<"$status"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing packages: ${missing[*]}" >&2
    echo "setup: run 'make setup' as root (or install them) first" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq </dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
fi

"$here/wine-prefix.sh"
# The X11-driver twin for the real-input tests under Xvfb.
"$here/wine-prefix.sh" --x11

#!/usr/bin/env bash
# Installs the LV2 bundle of the compressor into a folder LV2 hosts search (default:
# ~/.lv2). Builds the bundle in the native tree first. The old copy is replaced only
# once the new one is complete.
#   tools/install-lv2.sh [LV2_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:-${HOME}/.lv2}
native=$root/build/native
bundle=$native/lv2-bundles/vantor-compressor.lv2

if ! cmake --build "$native" --target vantor_compressor_lv2 >/dev/null; then
  echo "install-lv2: the bundle could not be built (are Debian's lv2-dev headers installed? 'make setup')" >&2
  exit 1
fi
for f in manifest.ttl vantor-compressor.ttl vantor-compressor.so; do
  if [[ ! -f $bundle/$f ]]; then
    echo "install-lv2: $bundle/$f is missing" >&2
    exit 1
  fi
done

mkdir -p "$dest"
tmp=$(mktemp -d "$dest/.vantor-compressor.lv2.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp "$bundle"/manifest.ttl "$bundle"/vantor-compressor.ttl "$bundle"/vantor-compressor.so "$tmp"/
chmod 755 "$tmp"
rm -rf "$dest/vantor-compressor.lv2"
mv "$tmp" "$dest/vantor-compressor.lv2"
trap - EXIT
echo "installed $dest/vantor-compressor.lv2 (plugin urn:corvane:vantor-compressor)"

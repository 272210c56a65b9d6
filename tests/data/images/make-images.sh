#!/bin/bash
# Remakes the image files of this folder with the standard image tool (run by hand; the
# output is committed). Every file holds one of four 4 x 3 source pictures, written here
# as PAM files; ImageCodecTest.cpp holds the same pictures as tables.
#   tests/data/images/make-images.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/../fuzz
tool=/usr/bin/convert
[ -x $tool ] || { echo "make-images.sh: $tool is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pam() {  # name depth tupltype bytes...
  local name=$1 depth=$2 type=$3
  shift 3
  printf 'P7\nWIDTH 4\nHEIGHT 3\nDEPTH %s\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n' "$depth" "$type" >"$work/$name"
  for v in "$@"; do printf "\\x$(printf %02x "$v")"; done >>"$work/$name"
}
pam rgba.pam 4 RGB_ALPHA \
  255 0 0 255    0 255 0 255     0 0 255 255    255 255 255 255 \
  255 128 0 128  0 128 255 64    40 80 120 255  0 0 0 0 \
  200 100 50 192 17 34 51 255    255 255 0 32   128 128 128 255
pam rgb.pam 3 RGB \
  255 0 0    0 255 0    0 0 255    255 255 255 \
  255 128 0  0 128 255  40 80 120  0 0 0 \
  200 100 50 17 34 51   255 255 0  128 128 128
pam greya.pam 2 GRAYSCALE_ALPHA \
  0 255   85 255   170 255  255 255 \
  50 128  100 64   150 0    200 255 \
  30 192  60 255   90 32    255 255
pam grey.pam 1 GRAYSCALE \
  0 85 170 255  50 100 150 200  30 60 90 255

png="-define png:exclude-chunks=date,time"
image() {  # source output options...
  local src=$1 out=$2
  shift 2
  $tool "$work/$src" "$@" "$here/$out"
}
image rgba.pam bmp5-rgba32.bmp
image rgb.pam bmp5-rgb24.bmp
image rgb.pam bmp5-pal4.bmp -type Palette
image rgba.pam bmp5-argb4444.bmp -define bmp:subtype=ARGB4444
image rgb.pam bmp5-rgb565.bmp -define bmp:subtype=RGB565
# TGA: the tool marks a bottom origin but stores the rows in picture order, unless it is
# told that the picture is top-left oriented (then it marks a top origin). Flipping the
# picture first gives the usual bottom-up file.
bottom="-flip"
top="-orient TopLeft"
image rgb.pam tga-rgb24.tga $bottom
image rgb.pam tga-rgb24-top.tga $top
image rgb.pam tga-rgb24-rle.tga $bottom -compress RLE
image rgba.pam tga-rgba32.tga $bottom
image rgba.pam tga-rgba32-rle.tga $top -compress RLE
image rgb.pam tga-pal8.tga $bottom -type Palette
image rgb.pam tga-pal8-rle.tga $bottom -type Palette -compress RLE
image grey.pam tga-grey8.tga $bottom -type Grayscale
image grey.pam tga-grey8-rle.tga $top -type Grayscale -compress RLE
image rgba.pam png-pal4-trns.png $png -type PaletteAlpha
image greya.pam png-grey-alpha8.png $png -define png:color-type=4
image greya.pam png-grey-alpha16.png $png -define png:color-type=4 -define png:bit-depth=16
image rgba.pam png-rgba8.png $png -define png:color-type=6
image rgba.pam png-rgba16.png $png -define png:color-type=6 -define png:bit-depth=16
image rgb.pam png-rgb-trns.png $png -transparent 'rgb(40,80,120)' -define png:color-type=2
image grey.pam png-grey-trns.png $png -transparent 'gray(100)' -define png:color-type=0

# A few of them also seed the fuzzers.
cp "$here/bmp5-rgba32.bmp" "$here/bmp5-argb4444.bmp" "$seeds/bmp/"
cp "$here/tga-rgba32-rle.tga" "$here/tga-pal8-rle.tga" "$here/tga-grey8-rle.tga" "$seeds/tga/"
cp "$here/png-pal4-trns.png" "$here/png-grey-alpha16.png" "$here/png-rgb-trns.png" "$seeds/png/"

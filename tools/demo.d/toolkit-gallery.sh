# Toolkit gallery: bevels, labels, button shapes, frames and border flags, and every knob
# style family, at 96 and 192 pixels per inch (some pages also at 144), drawn by the
# Windows build under Wine.
echo "== toolkit gallery"
toolkit_out=$vantor_root/build/demo/toolkit
mkdir -p "$toolkit_out"
wine "$bin/toolkit_gallery.exe" "Z:${toolkit_out//\//\\}" </dev/null >/dev/null &&
  echo "toolkit pictures in $toolkit_out"

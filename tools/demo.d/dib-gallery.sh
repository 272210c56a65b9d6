# Bitmap primitives gallery: discs, rings, glows, lines, rounded rectangles, gradients
# and patterns, drawn by the Windows build under Wine.
echo "== bitmap primitives gallery"
dib_out=$vantor_root/build/demo/dib
mkdir -p "$dib_out"
wine "$vantor_root/build/tools/dib_gallery/dib_gallery.exe" "Z:${dib_out//\//\\}" </dev/null

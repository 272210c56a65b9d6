# Toolkit gallery: every corner style and every frame style of the buttons (up, a hover
# amount, down) and the border flags, at 96 and 192 pixels per inch, drawn by the Windows
# build under Wine.
echo "== toolkit gallery"
toolkit_out=$vantor_root/build/demo/toolkit
mkdir -p "$toolkit_out"
wine "$bin/toolkit_gallery.exe" "Z:${toolkit_out//\//\\}" </dev/null

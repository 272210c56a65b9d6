# Font pictures: the glyph and cursor fonts as the toolkit draws them (Windows build
# under Wine), and, when the native tree is built, our text next to FreeType's.
echo "== fonts"
fonts_out=$vantor_root/build/demo/fonts
mkdir -p "$fonts_out"
wine "$vantor_root/build/tools/cvfont/cvfont_gallery.exe" "Z:${bin//\//\\}\\Artwork\\Fonts" \
  "Z:${fonts_out//\//\\}" </dev/null && echo "glyph and cursor pictures in $fonts_out"
if [[ -x $vantor_root/build/native/bin/fontcompare ]]; then
  "$vantor_root/build/native/bin/fontcompare" --out "$fonts_out" </dev/null
fi

# Sourced by tools/install-prefix.sh. Fonts where the plugin's font presets and the
# system font table find them:
#  - the Open Sans family (Debian's fonts-open-sans) and the compiled glyph fonts
#    (CVGlyphsEx.cvfont, CVCursors.cvfont) in the shared "Artwork\Fonts" folder, under
#    the file names the presets use (OpenSans-Regular.ttf, OpenSans-CondLight.ttf, ...);
#  - Liberation Sans (fonts-liberation2), metric-compatible with Arial, copied into the
#    prefix's system fonts folder and listed in the system font table under the face
#    name "Arial", so that "Arial" captions resolve to it.
# Quick when nothing changed: files are copied only when they differ, and the registry
# is written only when the machine hive lacks the entries.
fonts_dir=$shared_dir_unix/Artwork/Fonts
mkdir -p "$fonts_dir"

copy_if_changed() {  # source, destination
  if [[ -f $1 ]] && ! cmp -s "$1" "$2"; then cp -f "$1" "$2"; fi
}

for f in /usr/share/fonts/truetype/open-sans/OpenSans-*.ttf; do
  [[ -e $f ]] || continue
  copy_if_changed "$f" "$fonts_dir/$(basename "$f")"
done
for f in "$bin"/Artwork/Fonts/*.cvfont; do
  [[ -e $f ]] || continue
  copy_if_changed "$f" "$fonts_dir/$(basename "$f")"
done

system_fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$system_fonts"
liberation=/usr/share/fonts/truetype/liberation2
declare -A arial_faces=(
  ["Arial (TrueType)"]=LiberationSans-Regular.ttf
  ["Arial Bold (TrueType)"]=LiberationSans-Bold.ttf
  ["Arial Italic (TrueType)"]=LiberationSans-Italic.ttf
  ["Arial Bold Italic (TrueType)"]=LiberationSans-BoldItalic.ttf
)
missing_entries=0
for face in "${!arial_faces[@]}"; do
  file=${arial_faces[$face]}
  copy_if_changed "$liberation/$file" "$system_fonts/$file"
  grep -qF "\"$face\"=\"$file\"" "$WINEPREFIX/system.reg" 2>/dev/null || missing_entries=1
done
if ((missing_entries)); then
  reg_file=$(mktemp --suffix=.reg)
  {
    echo 'REGEDIT4'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]'
    for face in "${!arial_faces[@]}"; do echo "\"$face\"=\"${arial_faces[$face]}\""; done
  } >"$reg_file"
  wine reg import "$(winepath -w "$reg_file" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true
  rm -f "$reg_file"
fi
unset -f copy_if_changed

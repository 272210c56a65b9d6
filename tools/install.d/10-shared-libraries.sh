# Sourced by tools/install-prefix.sh. The companion libraries go into the shared
# libraries folder, beside its "Artwork\Fonts" folder, and the machine-wide registry
# value "Shared DLLs" records the folder, as the host's installer does; the plugin
# finds its companions through that value. Quick when nothing changed: files are
# copied only when they differ and the registry is written only when the prefix's
# machine hive does not hold the value yet.
companion_dlls=(dsp_ippv2.dll ZavivUrezAvoro.dll)
for dll in "${companion_dlls[@]}"; do
  if [[ -f $bin/$dll ]] && ! cmp -s "$bin/$dll" "$shared_dir_unix/$dll"; then
    cp -f "$bin/$dll" "$shared_dir_unix/$dll"
  fi
done
mkdir -p "$shared_dir_unix/Artwork/Fonts"

shared_paths_key='HKLM\Software\Corvane\Shared\Paths'
# How the value reads in the hive file: backslashes doubled.
shared_value_line="\"Shared DLLs\"=\"${shared_dir_win//\\/\\\\}\""
if ! grep -qF "$shared_value_line" "$WINEPREFIX/system.reg" 2>/dev/null; then
  # /reg:32: the plugin is a 32-bit library, which reads the 32-bit view of the
  # machine hive in a 64-bit prefix.
  wine reg add "$shared_paths_key" /v 'Shared DLLs' /t REG_SZ /d "$shared_dir_win" /f /reg:32 \
    </dev/null >/dev/null 2>&1
fi

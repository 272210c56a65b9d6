# Sourced by tools/demo.sh: the editor's picture with the demo's settings, as a host takes
# it, at 96 pixels per inch and at 192. The plugin never scales past what the desktop's
# height allows (768 pixels allow 144), so the 192 picture is taken on a private X display
# of 1920 x 1200 when Xvfb is there. The editor with its Gain knob's menu open is pictured
# from such a display's screen (a headless run has no screen to read back).
echo "== vantorhost snapshot"
mkdir -p "$vantor_root/build/demo"
editor_state=$vantor_root/build/demo/groove-compressed.state
editor_args=()
[[ -f $editor_state ]] && editor_args=(--state "$editor_state")
wine "$bin/vantorhost.exe" snapshot "$vantor_root/build/demo/editor-96ppi.png" "${editor_args[@]}" </dev/null
if command -v Xvfb >/dev/null && [[ -f $vantor_root/build/wineprefix-x11/.vantor-ready ]]; then
  # The X11 prefix has a wineserver of its own; the demo's stays as it is.
  VANTOR_XVFB_SCREEN=1920x1200x24 "$vantor_root/tools/xvfb-run.sh" wine "$bin/vantorhost.exe" snapshot \
    "$vantor_root/build/demo/editor-192ppi.png" --ppi 192 "${editor_args[@]}" </dev/null
else
  wine "$bin/vantorhost.exe" snapshot "$vantor_root/build/demo/editor-192ppi.png" --ppi 192 "${editor_args[@]}" \
    </dev/null
fi
echo "editor:     $vantor_root/build/demo/editor-96ppi.png and editor-192ppi.png (the editor with the demo's settings)"
if command -v Xvfb >/dev/null && [[ -f $vantor_root/build/wineprefix-x11/.vantor-ready ]]; then
  "$vantor_root/tools/xvfb-run.sh" wine "$bin/vantorhost.exe" snapshot "$vantor_root/build/demo/editor-knob-menu.png" \
    --menu Gain "${editor_args[@]}" </dev/null
  echo "knob menu:  $vantor_root/build/demo/editor-knob-menu.png (the Gain knob's menu open)"
else
  echo "knob menu:  not pictured (needs Xvfb and the X11 prefix of make setup)"
fi

# Sourced by tools/demo.sh: puts a generated groove through the compressor with
# settings that are easy to hear, plots what the compressor did to it, and says where
# the files are.
demo_out=$vantor_root/build/demo
mkdir -p "$demo_out"
echo "== vantorhost generate, process"
wine "$bin/vantorhost.exe" generate "$demo_out/groove.wav" --seconds 12 </dev/null
wine "$bin/vantorhost.exe" process "$demo_out/groove.wav" "$demo_out/groove-compressed.wav" \
  --set Threshold=-24 --set Ratio=6 --set Attack=2 --set Release=120 --set Type=Medium/R --set Gain=8 \
  --save-state "$demo_out/groove-compressed.state" </dev/null
wine "$bin/vantorhost.exe" state show "$demo_out/groove-compressed.state" </dev/null
echo "input:      $demo_out/groove.wav"
echo "compressed: $demo_out/groove-compressed.wav (listen to both: the quiet intro comes up, the loud part stays below full scale)"
wine "$bin/vantorhost.exe" plot "$demo_out/groove-compressed.png" --state "$demo_out/groove-compressed.state" \
  "$demo_out/groove.wav" </dev/null
echo "plot:       $demo_out/groove-compressed.png (the static curve, the levels and the gain reduction)"

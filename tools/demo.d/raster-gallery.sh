# Rasterizer gallery: one PNG per feature, drawn by the Windows build under Wine.
echo "== rasterizer gallery"
raster_out=$vantor_root/build/demo/raster
mkdir -p "$raster_out"
wine "$vantor_root/build/tools/raster_gallery/raster_gallery.exe" "Z:${raster_out//\//\\}" </dev/null

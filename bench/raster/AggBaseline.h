// The comparison baseline of the rasterizer benchmark: the same scenes drawn with a classic
// scanline rasterizer (AGG 2.6 from Debian's libagg-dev: its cell rasterizer, scanlines and
// the premultiplied BGRA pixel format). Built where its headers exist. Natively the library
// is linked too; the Windows tree has the headers only, which cover fills of lines and
// ellipses (strokes and curves need the library's compiled parts), so there the other
// scenes print our figures alone.
#pragma once

#include <cstdint>

#include "bench/raster/BenchScenes.h"

namespace raster_bench {

class AggBaseline {
public:
  static bool Available();
  static bool Supports(const Scene& s);
  // Draws every shape of the scene into px (width x height premultiplied pixels, blue low).
  static void Draw(const Scene& s, uint32_t* px);
};

}  // namespace raster_bench

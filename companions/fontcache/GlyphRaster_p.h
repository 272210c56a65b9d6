// GlyphRaster_p.h - from a face's glyph to the coverage bitmap the cache keeps.
//
// TShape holds everything a font object's parameters decide about the look of its
// glyphs (scales, hinting, emboldening, slant, the coverage curve and the filter);
// RenderGlyph applies it to one glyph at one horizontal sub-pixel phase: the outline
// is shaped (Outline_p.h), rasterized with exact-area coverage by the shared cell
// rasterizer, passed through the coverage curve and filtered. Bitmaps are trimmed to
// their non-zero pixels, so their box is the exact ink box.
#pragma once

#include <cstdint>
#include <vector>

#include "companions/fontcache/FontCache.h"
#include "companions/fontcache/Outline_p.h"

namespace vantor::raster {
class CoverageRasterizer;
}

namespace fontcache {

class TFace;

struct TGlyphBitmap {
  // Offset of the bitmap's top-left pixel from the pen origin (y down, baseline at 0).
  int left = 0, top = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> ink;     // coverage, width x height, drawn in the text colour
  std::vector<uint8_t> effect;  // empty, or the shadow / halo plane drawn first
  bool effectBlack = false;     // the effect plane is a shadow (black), else a halo

  bool Empty() const { return width <= 0 || height <= 0; }
  size_t Bytes() const { return ink.size() + effect.size() + sizeof(*this); }
};

struct TShape {
  float scaleX = 1, scaleY = 1;        // font units to pixels
  float emboldenX = 0, emboldenY = 0;  // edge displacement in pixels
  float shear = 0;                     // x += shear * y (y up)
  int hinting = QFH_Default;
  int filter = QFF_Default;
  bool glyphFont = false;
  bool zones = false, lightZones = false;
  TVerticalZones zonesPx;
  bool integerOrigins = false;  // glyphs drawn at whole-pixel pen positions
  int phases = 4;               // sub-pixel positions per pixel otherwise
  uint8_t curve[256];           // coverage curve (sharpness and filter gamma)

  // Derives the shape from sanitized parameters and the face's metrics.
  void Setup(const TFontParams& p, const TFace& face);
  // Grid fitting applies to this glyph.
  bool GridFits(const TFace& face, uint32_t glyph) const;
};

// The shaped outline of a glyph in pixels, y up, pen at the origin (before the phase).
bool ShapeOutline(const TFace& face, uint32_t glyph, const TShape& shape, TOutline& out);

// Renders one glyph; `phase` is in 0 .. shape.phases - 1. An empty glyph gives an
// empty bitmap (true); false only for a glyph without a valid outline.
bool RenderGlyph(const TFace& face, uint32_t glyph, int phase, const TShape& shape,
                 vantor::raster::CoverageRasterizer& raster, TGlyphBitmap& out);

}  // namespace fontcache

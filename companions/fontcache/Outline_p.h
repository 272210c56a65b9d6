// Outline_p.h - glyph outlines and the operations that shape them.
//
// A glyph is loaded from its face in font units (y up, origin on the baseline at the
// pen position), scaled to pixels, and then shaped in this order, each step an
// operation here: hinting (vertical zones for text faces, grid fitting for glyph
// fonts), emboldening or thinning (every edge moved along its normal), slant. The
// result goes to the rasterizer with y flipped.
//
// Invariants: contours are closed implicitly (the last point connects to the first);
// every contour starts with an on-curve point; a quadratic segment is one control
// point followed by an on-curve point, a cubic two controls and an on-curve point.
#pragma once

#include <cstdint>
#include <vector>

namespace fontcache {

enum TPointTag : uint8_t { ptOn, ptQuad, ptCubic };

struct TOutlinePoint {
  float x, y;
  TPointTag tag;
};

struct TBox {
  float left = 0, top = 0, right = 0, bottom = 0;  // x0, y0, x1, y1 (in the outline's own axes)
  bool Empty() const { return !(right > left) || !(bottom > top); }
};

class TOutline {
public:
  std::vector<TOutlinePoint> points;
  std::vector<uint32_t> contourEnds;  // index one past the last point of each contour

  void Clear() { points.clear(); contourEnds.clear(); }
  bool Empty() const { return points.empty(); }

  // Building (used by the face loaders). MoveTo starts a contour; Close ends it and
  // drops a final on-curve point equal to the first.
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void QuadTo(float cx, float cy, float x, float y);
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void Close();

  // x' = a x + b y + e, y' = c x + d y + f.
  void Transform(float a, float b, float c, float d, float e, float f);
  void Translate(float dx, float dy) { Transform(1, 0, 0, 1, dx, dy); }

  // Bounding box of all points (controls included, so it contains the curves).
  TBox ControlBox() const;
  // Twice the signed area of the control polygons (y up: negative for clockwise).
  double SignedArea2() const;

  // Moves every edge outward (positive) or inward (negative) by sx pixels horizontally
  // and sy vertically; holes shrink as the filled parts grow. Corners follow their
  // bisector, limited to four times the strength for very sharp angles.
  void Embolden(float sx, float sy);

  // y is mapped through a monotonic piecewise-linear function given by knots
  // (from[i] ascending -> to[i]); beyond the ends the nearest segment's scale applies
  // from the origin (y = 0 stays 0 when a knot is at 0).
  void MapY(const float* from, const float* to, int count);

  // Grid fitting of glyph artwork on one axis (0 = x, 1 = y): coordinates of on-curve
  // points that end axis-parallel straight edges are rounded to whole pixels (keeping
  // distinct edges at least one pixel apart); the origin stays unless an edge is near it;
  // every other coordinate is interpolated between these.
  void GridFit(int axis);
};

// Vertical hinting zones of a text face at one size, in pixels (y up).
struct TVerticalZones {
  float xHeight = 0;    // unrounded
  float capHeight = 0;
  // Builds the knots for TOutline::MapY; light keeps only the x-height.
  int Knots(bool light, float* from, float* to) const;
};

}  // namespace fontcache

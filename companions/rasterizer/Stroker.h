// Stroker: turns polylines into polygons for the non-zero fill.
//
// Everything is built from one operation, the offset of a polyline by a signed distance d
// along its left normal n = (dy, -dx) / |(dx, dy)| (for a contour running clockwise on
// screen, y down, n points outward). At a vertex the offset lines either open a gap (the
// outer side of the turn: filled by the join) or cross (the inner side: their
// intersection is used while it lies within both segments; otherwise the offset goes
// through the vertex's own point at distance `through` - for a band that straddles the
// polyline, the polyline itself - so that the pieces overlap and the non-zero rule merges
// them).
//
// A band between offsets dl > dr is the offset at dl forward plus the offset at dr
// backward: for a closed contour two polygons of opposite direction, for an open one a
// single polygon closed by the end caps. Point buffers come from the pool when there is one. A centred stroke of width w is the band
// (w/2, -w/2); the outline band of the rasterizer object is a band on one side.
#pragma once

#include <vector>

#include "companions/rasterizer/PathStorage.h"
#include "companions/rasterizer/RasterCore.h"

namespace vantor::raster {

enum class LineJoin : int { Miter = 0, Round = 2, Bevel = 3 };
enum class LineCap : int { Butt = 0, Square = 1, Round = 2 };

struct StrokeStyle {
  LineJoin join = LineJoin::Round;
  LineCap cap = LineCap::Butt;
  double miterLimit = 4;
  double tol = 1.0 / 256;  // flattening of round joins and caps, in path units
};

// +1 when the contours' total signed area is positive (clockwise on screen), else -1:
// the sign that makes a positive offset point away from the filled region.
double OutwardSign(const std::vector<Contour>& contours);

// Band between the offsets dl and dr (dl > dr) of one contour. Open contours get caps;
// `asClosed` treats them as closed.
void StrokeBand(const Contour& c, double dl, double dr, const StrokeStyle& style, bool asClosed,
                std::vector<Contour>& out, PointPool* pool = nullptr);

// The contour moved by d along its normal (a closed polygon), to be filled with
// OffsetFillRule(OutwardSign(all contours)).
void OffsetContour(const Contour& c, double d, const StrokeStyle& style, std::vector<Contour>& out,
                   PointPool* pool = nullptr);
FillRule OffsetFillRule(double outwardSign);

}  // namespace vantor::raster

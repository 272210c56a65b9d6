// Path storage and flattening: the current path of the rasterizer object as commands in
// user coordinates (lines, cubic Beziers, elliptical arcs, whole ellipses), flattened on
// demand into polylines with a bounded error.
//
// Flattening error: curves and arcs stay within `tol` of their chords. Whole ellipses use
// chords whose vertices lie slightly outside the ellipse, so that the polygon deviates by
// +-tol/2 on both sides of it and its pixel coverages stay unbiased.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "companions/rasterizer/Transform.h"

namespace vantor::raster {

struct Contour {
  std::vector<Vec2> pts;
  bool closed = false;
};

// Point buffers of contours that were drawn, handed out again for the next ones: a path
// drawn again and again allocates nothing once warm. Keeps a bounded number of buffers.
class PointPool {
public:
  std::vector<Vec2> Take();                      // empty, with capacity when one is spare
  void Put(std::vector<Vec2>&& buffer);          // keeps its memory for a later Take
  void GiveBack(std::vector<Contour>& contours);  // every contour's buffer; clears the list

private:
  std::vector<std::vector<Vec2>> spare_;
};

class PathStorage {
public:
  void Reset();
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CubicTo(double x1, double y1, double x2, double y2, double x, double y);
  // Elliptical arc from the current point to (x, y): radii, rotation of the x axis of the
  // ellipse (radians), large-arc and sweep flags (sweep 1 turns clockwise on screen).
  void ArcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y);
  // A closed ellipse; direction 1 runs clockwise on screen (y down), 0 the other way.
  void AddEllipse(double cx, double cy, double rx, double ry, int direction);
  void ClosePath();

  bool Empty() const { return cmds_.empty(); }

  // A path of whole ellipses and nothing else: calls ellipse(cx, cy, rx, ry, direction)
  // for each finite one, in order, and returns true. Any other path: false, no call.
  template <class Fn> bool ForEachEllipse(Fn&& ellipse) const {
    for (const Cmd& c : cmds_)
      if (c.op != kEllipse) return false;
    for (const Cmd& c : cmds_)
      if (std::isfinite(c.v[0]) && std::isfinite(c.v[1]) && std::isfinite(c.v[2]) && std::isfinite(c.v[3]))
        ellipse(c.v[0], c.v[1], c.v[2], c.v[3], c.flags);
    return true;
  }

  // Flattens every sub-path. `tol` is in user units. Point buffers come from the pool
  // when there is one.
  void Flatten(double tol, std::vector<Contour>& out, PointPool* pool = nullptr) const;

private:
  enum Op : uint8_t { kMove, kLine, kCubic, kArc, kEllipse, kClose };
  struct Cmd {
    Op op;
    uint8_t flags;  // arc: bit 0 large, bit 1 sweep; ellipse: direction
    double v[7];
  };
  std::vector<Cmd> cmds_;
  bool hasCurrent_ = false;
  Vec2 start_, current_;
};

// Ellipse polygon (clockwise on screen for direction 1) within tol of the ellipse.
void FlattenEllipse(double cx, double cy, double rx, double ry, int direction, double tol,
                    std::vector<Vec2>& out);

// The polygon of FlattenEllipse: vertex i is (cx + kx c_i, cy + ky s_i), with (c_0, s_0) =
// (1, 0) and (c, s) stepped to (c cs - s sn, s cs + c sn) (the same doubles whoever steps it).
struct EllipseChords {
  int n;
  double kx, ky, cs, sn;
};
EllipseChords EllipseChordsFor(double rx, double ry, int direction, double tol);

}  // namespace vantor::raster

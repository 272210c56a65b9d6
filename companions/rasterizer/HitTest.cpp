// Hit testing: the winding number of the current path around a point, computed on the
// flattened path in user coordinates (where the point is given too),
// so it answers for the shape itself, not for its pixels.
#include "companions/rasterizer/VectorRasterizer_p.h"

#include <cmath>

namespace vantor::raster {
namespace {

// Signed crossings of the upward and downward edges right of the point.
int Winding(const std::vector<Contour>& contours, Vec2 p) {
  int w = 0;
  for (const Contour& c : contours) {
    const size_t n = c.pts.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      Vec2 a = c.pts[i], b = c.pts[(i + 1) % n];
      double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      if (a.y <= p.y) {
        if (b.y > p.y && side > 0) ++w;
      } else if (b.y <= p.y && side < 0) {
        --w;
      }
    }
  }
  return w;
}

}  // namespace

bool VectorRasterizer::HitTest(double x, double y) {
  if (path_.Empty() || !std::isfinite(x) || !std::isfinite(y)) return false;
  // The path and the point share user coordinates; the transform maps both alike.
  Vec2 p{x, y};
  pool_.GiveBack(flat_);
  path_.Flatten(UserTolerance(), flat_, &pool_);
  return Winding(flat_, p) != 0;
}

}  // namespace vantor::raster

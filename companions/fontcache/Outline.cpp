/*
 * Stores a glyph outline as one flat list of tagged points plus the end index of each contour, and
 * reshapes it in place. The building calls append points, and Close turns those added since the
 * previous end into a contour; the contour-based operations see closed contours only, so the last
 * one must be closed before shaping. Embolden moves points along the normals of their neighbouring
 * edges. MapY and GridFit push one coordinate through a piecewise-linear map, whose knots come
 * from the caller (TVerticalZones::Knots builds them) or from the outline's own edges.
 */
#include "companions/fontcache/Outline_p.h"

#include <algorithm>
#include <cmath>

namespace fontcache {

void TOutline::MoveTo(float x, float y) {
  // Ends a contour left open; does nothing when no point was added since the last end.
  Close();
  points.push_back({x, y, ptOn});
}

void TOutline::LineTo(float x, float y) { points.push_back({x, y, ptOn}); }

void TOutline::QuadTo(float cx, float cy, float x, float y) {
  points.push_back({cx, cy, ptQuad});
  points.push_back({x, y, ptOn});
}

void TOutline::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  points.push_back({c1x, c1y, ptCubic});
  points.push_back({c2x, c2y, ptCubic});
  points.push_back({x, y, ptOn});
}

void TOutline::Close() {
  uint32_t start = contourEnds.empty() ? 0 : contourEnds.back();
  // An empty contour is not recorded, so contourEnds is strictly ascending.
  if (points.size() <= start) return;
  // A closing point on the start adds nothing (and would be a zero-length edge).
  if (points.size() - start > 1) {
    const TOutlinePoint& first = points[start];
    const TOutlinePoint& last = points.back();
    if (last.tag == ptOn && last.x == first.x && last.y == first.y) points.pop_back();
  }
  contourEnds.push_back(static_cast<uint32_t>(points.size()));
}

void TOutline::Transform(float a, float b, float c, float d, float e, float f) {
  for (TOutlinePoint& p : points) {
    // Both old coordinates are saved because p.x is overwritten before p.y is computed from it.
    float x = p.x, y = p.y;
    p.x = a * x + b * y + e;
    p.y = c * x + d * y + f;
  }
}

TBox TOutline::ControlBox() const {
  TBox box;
  if (points.empty()) return box;
  // Seeded from a point, since a box starting at zero would wrongly include the origin.
  box.left = box.right = points[0].x;
  box.top = box.bottom = points[0].y;
  for (const TOutlinePoint& p : points) {
    box.left = std::min(box.left, p.x);
    box.right = std::max(box.right, p.x);
    box.top = std::min(box.top, p.y);
    box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

double TOutline::SignedArea2() const {
  // Shoelace sum over each contour, including its closing edge. A counter-clockwise unit square
  // gives 2; holes run the other way and subtract.
  double area = 0;
  uint32_t start = 0;
  for (uint32_t end : contourEnds) {
    for (uint32_t i = start; i < end; ++i) {
      const TOutlinePoint& p = points[i];
      const TOutlinePoint& q = points[i + 1 < end ? i + 1 : start];
      area += double(p.x) * q.y - double(q.x) * p.y;
    }
    start = end;
  }
  return area;
}

void TOutline::Embolden(float sx, float sy) {
  if ((sx == 0 && sy == 0) || points.empty()) return;
  // Outward normal of a direction (dx, dy): left of it for clockwise outlines (y up),
  // right of it for counter-clockwise ones.
  const float side = SignedArea2() < 0 ? 1.0f : -1.0f;
  // Results go to a copy, because the normals of later points need the unmoved positions. Points
  // skipped below keep their place in it.
  std::vector<TOutlinePoint> moved(points);
  uint32_t start = 0;
  for (uint32_t end : contourEnds) {
    const uint32_t n = end - start;
    if (n >= 2) {
      for (uint32_t i = 0; i < n; ++i) {
        const TOutlinePoint& p = points[start + i];
        // Nearest distinct neighbours (zero-length edges carry no direction).
        float ux = 0, uy = 0, vx = 0, vy = 0;
        for (uint32_t k = 1; k < n; ++k) {
          const TOutlinePoint& q = points[start + (i + n - k) % n];
          ux = p.x - q.x, uy = p.y - q.y;
          if (ux != 0 || uy != 0) break;
        }
        for (uint32_t k = 1; k < n; ++k) {
          const TOutlinePoint& q = points[start + (i + k) % n];
          vx = q.x - p.x, vy = q.y - p.y;
          if (vx != 0 || vy != 0) break;
        }
        float lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
        // All the contour's points coincide, so there is no direction to move in.
        if (lu == 0 || lv == 0) continue;
        ux /= lu, uy /= lu, vx /= lv, vy /= lv;
        // Normals of the incoming and outgoing edges.
        float nux = -uy * side, nuy = ux * side;
        float nvx = -vy * side, nvy = vx * side;
        // 2 for a straight run, 1 at a right angle, near 0 for a reversal.
        float d = 1 + nux * nvx + nuy * nvy;  // 1 + cos of the turn
        float mx, my;
        if (d < 1.0f / 16) {
          // Nearly a U-turn: the bisector is undefined; push along the mean direction.
          mx = nux + nvx, my = nuy + nvy;
          float l = std::sqrt(mx * mx + my * my);
          if (l > 1e-6f) mx /= l, my /= l; else mx = nux, my = nuy;
        } else {
          // Dividing by d lengthens the bisector so that both edges move by the full amount:
          // normals (0, -1) and (1, 0) give (1, -1). The length is sqrt(2 / d), so the limit of 4
          // takes effect for d below 1/8.
          mx = (nux + nvx) / d, my = (nuy + nvy) / d;
          float l = std::sqrt(mx * mx + my * my);
          if (l > 4) mx *= 4 / l, my *= 4 / l;
        }
        moved[start + i].x = p.x + mx * sx;
        moved[start + i].y = p.y + my * sy;
      }
    }
    start = end;
  }
  points.swap(moved);
}

// The from values must be strictly ascending, or a segment divides by zero. Above the last knot
// the value is scaled from the origin: with knots 0 -> 0 and 7.4 -> 7, 9.25 becomes 8.75.
static float MapKnots(float v, const float* from, const float* to, int count) {
  if (count <= 0) return v;
  if (count == 1) return from[0] != 0 ? v * to[0] / from[0] : v + (to[0] - from[0]);
  if (v <= from[0]) {
    float k = (to[1] - to[0]) / (from[1] - from[0]);
    return to[0] + (v - from[0]) * k;
  }
  if (v >= from[count - 1]) {
    float f = from[count - 1];
    if (f != 0) return v * to[count - 1] / f;
    return v + (to[count - 1] - f);
  }
  int i = 1;
  while (i < count - 1 && v > from[i]) ++i;
  float t = (v - from[i - 1]) / (from[i] - from[i - 1]);
  return to[i - 1] + t * (to[i] - to[i - 1]);
}

void TOutline::MapY(const float* from, const float* to, int count) {
  if (count <= 0) return;
  for (TOutlinePoint& p : points) p.y = MapKnots(p.y, from, to, count);
}

void TOutline::GridFit(int axis) {
  auto coord = [axis](const TOutlinePoint& p) { return axis == 0 ? p.x : p.y; };
  auto other = [axis](const TOutlinePoint& p) { return axis == 0 ? p.y : p.x; };
  std::vector<float> edges;
  uint32_t start = 0;
  for (uint32_t end : contourEnds) {
    const uint32_t n = end - start;
    for (uint32_t i = 0; i < n && n >= 2; ++i) {
      const TOutlinePoint& p = points[start + i];
      if (p.tag != ptOn) continue;
      const TOutlinePoint& prev = points[start + (i + n - 1) % n];
      const TOutlinePoint& next = points[start + (i + 1) % n];
      const float c = coord(p);
      const float tol = 1e-3f;
      // Straight edges parallel to the other axis: both ends are edge coordinates. A
      // curve's extreme point (its controls level with it) counts too.
      bool flatBefore = std::fabs(coord(prev) - c) < tol && std::fabs(other(prev) - other(p)) > tol;
      bool flatAfter = std::fabs(coord(next) - c) < tol && std::fabs(other(next) - other(p)) > tol;
      bool straightBefore = prev.tag == ptOn, straightAfter = next.tag == ptOn;
      if ((flatBefore && straightBefore) || (flatAfter && straightAfter) ||
          (flatBefore && flatAfter))
        edges.push_back(c);
    }
    start = end;
  }
  // With no edges the axis is left alone, not even shifted.
  if (edges.empty()) return;
  // The origin (pen position, baseline, a cursor's hot spot) is a grid point by design:
  // points between it and the nearest edge keep their distance to it.
  if (std::none_of(edges.begin(), edges.end(), [](float e) { return std::fabs(e) < 0.5f; })) edges.push_back(0);
  std::sort(edges.begin(), edges.end());
  std::vector<float> from, to;
  for (float e : edges) {
    // Nearly equal edges share one knot, which also keeps the interpolation below from dividing by
    // a tiny difference.
    if (!from.empty() && e - from.back() < 1e-3f) continue;
    float r = std::round(e);
    // Edges 2.6 and 3.4 both round to 3; being 0.8 apart, the second goes to 4.
    if (!to.empty() && r <= to.back()) {
      // Distinct edges that fell on one grid line: keep a visible gap when there was one.
      r = (e - from.back() > 0.5f) ? to.back() + 1 : to.back();
      // Edges at most half a pixel apart, such as 2.7 and 3.1, do not get a second knot; the later
      // one is interpolated like other points.
      if (r == to.back()) continue;
    }
    from.push_back(e);
    to.push_back(r);
  }
  const int count = static_cast<int>(from.size());
  for (TOutlinePoint& p : points) {
    float& v = axis == 0 ? p.x : p.y;
    // Outside the knots points shift with the nearest one and are not scaled. With a single knot
    // these two branches cover all finite values, so the interpolation needs no second knot.
    if (v <= from[0]) {
      v += to[0] - from[0];
    } else if (v >= from[count - 1]) {
      v += to[count - 1] - from[count - 1];
    } else {
      int i = 1;
      while (v > from[i]) ++i;
      float t = (v - from[i - 1]) / (from[i] - from[i - 1]);
      v = to[i - 1] + t * (to[i] - to[i - 1]);
    }
  }
}

int TVerticalZones::Knots(bool light, float* from, float* to) const {
  int n = 0;
  // Too small for zones, and the negated test catches NaN as well; zero knots make MapY leave the
  // outline alone.
  if (!(xHeight > 0.5f)) return 0;
  from[n] = 0, to[n] = 0, ++n;
  // At least one pixel, so that small sizes do not flatten the lowercase letters.
  from[n] = xHeight, to[n] = std::max(1.0f, std::round(xHeight)), ++n;
  if (!light && capHeight > xHeight + 0.75f) {
    // Capitals stay at least a pixel above the x-height: 1.6 and 2.4 would both round to 2, so the
    // capital height becomes 3.
    float r = std::max(to[n - 1] + 1, std::round(capHeight));
    from[n] = capHeight, to[n] = r, ++n;
  }
  return n;
}

}  // namespace fontcache

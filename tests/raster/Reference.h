// Exact reference coverages for the rasterizer tests: the area of a polygon inside a pixel
// square (clipped polygon, shoelace formula) and of a circle inside a pixel square
// (integrated chord lengths).
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace raster_ref {

struct Pt { double x, y; };
using Poly = std::vector<Pt>;

inline Poly ClipHalf(const Poly& in, int axis, double v, bool keepLess) {
  Poly out;
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    Pt a = in[i], b = in[(i + 1) % n];
    double ca = axis ? a.y : a.x, cb = axis ? b.y : b.x;
    bool ina = keepLess ? ca <= v : ca >= v, inb = keepLess ? cb <= v : cb >= v;
    if (ina) out.push_back(a);
    if (ina != inb) {
      double t = (v - ca) / (cb - ca);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return out;
}

inline double SignedArea(const Poly& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}

// Signed area of the polygon inside the square (x, y)-(x+1, y+1).
inline double PixelArea(const Poly& p, int x, int y) {
  Poly c = ClipHalf(p, 0, x, false);
  c = ClipHalf(c, 0, x + 1, true);
  c = ClipHalf(c, 1, y, false);
  c = ClipHalf(c, 1, y + 1, true);
  return c.size() < 3 ? 0 : SignedArea(c);
}

// Non-zero coverage of a set of contours that overlap only where they cancel (holes).
inline double ContoursCoverage(const std::vector<Poly>& contours, int x, int y) {
  double s = 0;
  for (const Poly& p : contours) s += PixelArea(p, x, y);
  return std::min(1.0, std::fabs(s));
}

// Area of the disc (cx, cy, r) inside the pixel square (x, y)-(x+1, y+1).
inline double DiscPixelArea(double cx, double cy, double r, int x, int y) {
  auto inside = [&](double px, double py) { return std::hypot(px - cx, py - cy) <= r; };
  int corners = inside(x, y) + inside(x + 1, y) + inside(x, y + 1) + inside(x + 1, y + 1);
  double nx = std::clamp(cx, double(x), double(x + 1)), ny = std::clamp(cy, double(y), double(y + 1));
  if (corners == 4) return 1;
  if (corners == 0 && std::hypot(nx - cx, ny - cy) >= r) return 0;
  const int n = 20000;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    double px = x + (i + 0.5) / n, d = r * r - (px - cx) * (px - cx);
    if (d <= 0) continue;
    double h = std::sqrt(d);
    sum += std::max(0.0, std::min(y + 1.0, cy + h) - std::max(double(y), cy - h));
  }
  return sum / n;
}

inline Poly Rect(double l, double t, double r, double b) {
  return {{l, t}, {r, t}, {r, b}, {l, b}};
}

inline Poly Rotated(Poly p, double cx, double cy, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  for (Pt& q : p) {
    double dx = q.x - cx, dy = q.y - cy;
    q = {cx + dx * c - dy * s, cy + dx * s + dy * c};
  }
  return p;
}

inline Poly RegularPolygon(double cx, double cy, double r, int n, double phase = 0) {
  Poly p;
  for (int i = 0; i < n; ++i) {
    double a = phase + 2 * std::numbers::pi * i / n;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

inline Poly Reversed(Poly p) {
  std::reverse(p.begin(), p.end());
  return p;
}

}  // namespace raster_ref

// Curve flattening with a bounded distance error.
//
// A quadratic or cubic Bezier is cut into n pieces of equal parameter length and each
// piece replaced by its chord. For a curve B, the distance between a piece of parameter
// length h and its chord is at most h^2 / 8 * max|B''|; for a cubic max|B''| <= 6 D with
// D the larger second difference of the control points, for a quadratic 2 |P0 - 2P1 + P2|.
// So n = ceil(sqrt(0.75 D / tol)) (cubic) and ceil(sqrt(|d| / (4 tol))) (quadratic)
// keeps every point of the curve within tol of the polyline.
#pragma once

#include <algorithm>
#include <cmath>

namespace vantor::raster {

constexpr int kMaxCurvePieces = 4096;

inline int PiecesFor(double bound, double tol) {
  if (!(bound > 0)) return 1;
  double n = std::ceil(std::sqrt(bound / tol));
  if (!(n < kMaxCurvePieces)) return kMaxCurvePieces;  // also catches NaN
  return std::max(1, static_cast<int>(n));
}

// Calls emit(x, y) for every point after the start, ending exactly at (x3, y3).
template <class Emit>
void FlattenQuad(double x0, double y0, double x1, double y1, double x2, double y2, double tol,
                 Emit&& emit) {
  double dx = x0 - 2 * x1 + x2, dy = y0 - 2 * y1 + y2;
  int n = PiecesFor(std::sqrt(dx * dx + dy * dy) / 4, tol);
  for (int i = 1; i < n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    emit(u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2);
  }
  emit(x2, y2);
}

template <class Emit>
void FlattenCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3, double tol, Emit&& emit) {
  double ax = x0 - 2 * x1 + x2, ay = y0 - 2 * y1 + y2, bx = x1 - 2 * x2 + x3, by = y1 - 2 * y2 + y3;
  double d1 = std::sqrt(ax * ax + ay * ay), d2 = std::sqrt(bx * bx + by * by);
  int n = PiecesFor(0.75 * std::max(d1, d2), tol);
  for (int i = 1; i < n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    emit(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
  }
  emit(x3, y3);
}

// Number of chords for an arc of `sweep` radians on a circle of radius r so that the
// chords stay within tol of it (at least 1 per quarter turn is not needed: tol decides).
inline int ArcPieces(double r, double sweep, double tol) {
  sweep = std::fabs(sweep);
  if (!(r > tol) || !(sweep > 0)) return 1;
  double step = 2 * std::acos(1 - tol / r);
  double n = std::ceil(sweep / step);
  if (!(n < kMaxCurvePieces)) return kMaxCurvePieces;
  return std::max(1, static_cast<int>(n));
}

}  // namespace vantor::raster

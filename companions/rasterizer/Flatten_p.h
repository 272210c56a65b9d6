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
#include <limits>
#include <type_traits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantor::raster {

constexpr int kMaxCurvePieces = 4096;

inline int PiecesFor(double bound, double tol) {
  if (!(bound > 0)) return 1;
  double n = std::ceil(std::sqrt(bound / tol));
  if (!(n < kMaxCurvePieces)) return kMaxCurvePieces;  // also catches NaN
  return std::max(1, static_cast<int>(n));
}

// Calls emit(x, y) for every point after the start, ending exactly at (x3, y3).
// With SSE2 two points are made per register by the same operations in the same order
// (t = i / n divided, no fused products), so the doubles are those of the scalar form.
inline int QuadPieces(double x0, double y0, double x1, double y1, double x2, double y2, double tol) {
  double dx = x0 - 2 * x1 + x2, dy = y0 - 2 * y1 + y2;
  return PiecesFor(std::sqrt(dx * dx + dy * dy) / 4, tol);
}

inline int CubicPieces(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                       double tol) {
  double ax = x0 - 2 * x1 + x2, ay = y0 - 2 * y1 + y2, bx = x1 - 2 * x2 + x3, by = y1 - 2 * y2 + y3;
  double d1 = std::sqrt(ax * ax + ay * ay), d2 = std::sqrt(bx * bx + by * by);
  return PiecesFor(0.75 * std::max(d1, d2), tol);
}

#ifdef __SSE2__
// Two points, x and y each in a register (the first in the low lanes): to an emit that
// takes registers as they are, else one by one.
template <class Emit> inline void EmitPair(Emit& emit, __m128d x, __m128d y) {
  // (Asked with a requires-expression: a trait would take __m128d as a template argument,
  // whose vector attribute compilers drop with a warning.)
  if constexpr (requires(Emit& e, __m128d v) { e(v, v); }) {
    emit(x, y);
  } else {
    emit(_mm_cvtsd_f64(x), _mm_cvtsd_f64(y));
    emit(_mm_cvtsd_f64(_mm_unpackhi_pd(x, x)), _mm_cvtsd_f64(_mm_unpackhi_pd(y, y)));
  }
}
#endif

// The n points of a quadratic in n pieces (n from QuadPieces): emit(x, y) is called n times.
template <class Emit>
void FlattenQuadN(int n, double x0, double y0, double x1, double y1, double x2, double y2, Emit&& emit) {
  int i = 1;
#ifdef __SSE2__
  const __m128d vn = _mm_set1_pd(n), one = _mm_set1_pd(1), two = _mm_set1_pd(2);
  const __m128d vx0 = _mm_set1_pd(x0), vx1 = _mm_set1_pd(x1), vx2 = _mm_set1_pd(x2);
  const __m128d vy0 = _mm_set1_pd(y0), vy1 = _mm_set1_pd(y1), vy2 = _mm_set1_pd(y2);
  for (; i + 1 < n; i += 2) {
    const __m128d t = _mm_div_pd(_mm_set_pd(i + 1, i), vn), u = _mm_sub_pd(one, t);
    const __m128d a = _mm_mul_pd(u, u), b = _mm_mul_pd(_mm_mul_pd(two, u), t), c = _mm_mul_pd(t, t);
    const __m128d x = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, vx0), _mm_mul_pd(b, vx1)), _mm_mul_pd(c, vx2));
    const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, vy0), _mm_mul_pd(b, vy1)), _mm_mul_pd(c, vy2));
    EmitPair(emit, x, y);
  }
#endif
  for (; i < n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    emit(u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2);
  }
  emit(x2, y2);
}

template <class Emit>
void FlattenQuad(double x0, double y0, double x1, double y1, double x2, double y2, double tol,
                 Emit&& emit) {
  FlattenQuadN(QuadPieces(x0, y0, x1, y1, x2, y2, tol), x0, y0, x1, y1, x2, y2, emit);
}

// The n points of a cubic in n pieces (n from CubicPieces).
template <class Emit>
void FlattenCubicN(int n, double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                   Emit&& emit) {
  int i = 1;
#ifdef __SSE2__
  const __m128d vn = _mm_set1_pd(n), one = _mm_set1_pd(1), three = _mm_set1_pd(3);
  const __m128d vx0 = _mm_set1_pd(x0), vx1 = _mm_set1_pd(x1), vx2 = _mm_set1_pd(x2), vx3 = _mm_set1_pd(x3);
  const __m128d vy0 = _mm_set1_pd(y0), vy1 = _mm_set1_pd(y1), vy2 = _mm_set1_pd(y2), vy3 = _mm_set1_pd(y3);
  for (; i + 1 < n; i += 2) {
    const __m128d t = _mm_div_pd(_mm_set_pd(i + 1, i), vn), u = _mm_sub_pd(one, t);
    const __m128d u3 = _mm_mul_pd(three, u);
    const __m128d a = _mm_mul_pd(_mm_mul_pd(u, u), u), b = _mm_mul_pd(_mm_mul_pd(u3, u), t);
    const __m128d c = _mm_mul_pd(_mm_mul_pd(u3, t), t), d = _mm_mul_pd(_mm_mul_pd(t, t), t);
    const __m128d x = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, vx0), _mm_mul_pd(b, vx1)), _mm_mul_pd(c, vx2)), _mm_mul_pd(d, vx3));
    const __m128d y = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, vy0), _mm_mul_pd(b, vy1)), _mm_mul_pd(c, vy2)), _mm_mul_pd(d, vy3));
    EmitPair(emit, x, y);
  }
#endif
  for (; i < n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    emit(a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
  }
  emit(x3, y3);
}

template <class Emit>
void FlattenCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                  double y3, double tol, Emit&& emit) {
  FlattenCubicN(CubicPieces(x0, y0, x1, y1, x2, y2, x3, y3, tol), x0, y0, x1, y1, x2, y2, x3, y3, emit);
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

// ArcPieces for the many arcs of one stroke, capped at 128 pieces per half turn (past that
// the chords are finer than anything a wide stroke shows). The radii of one stroke differ
// only in their last bits, so 1 - tol / r takes one or two values: the reciprocal of the
// step angle is kept for the last two. A product instead of a division, the count can
// differ from ArcPieces' only where sweep / step lies within a unit in the last place of
// a whole number.
class ArcPieceCounter {
public:
  explicit ArcPieceCounter(double tol) : tol_(tol) {}

  int Pieces(double r, double sweep) {
    sweep = std::fabs(sweep);
    if (!(r > tol_) || !(sweep > 0)) return 1;
    const int cap = 1 + static_cast<int>(128 * sweep / 3.14159265358979323846);
    const double a = 1 - tol_ / r;
    if (a != key_[0]) {
      if (a == key_[1]) {
        std::swap(key_[0], key_[1]);
        std::swap(inv_[0], inv_[1]);
      } else {
        key_[1] = key_[0];
        inv_[1] = inv_[0];
        key_[0] = a;
        inv_[0] = 1 / (2 * std::acos(a));
      }
    }
    double n = std::ceil(sweep * inv_[0]);
    if (!(n < kMaxCurvePieces)) n = kMaxCurvePieces;
    return std::min(std::max(1, static_cast<int>(n)), cap);
  }

private:
  double tol_;
  double key_[2] = {2, 2}, inv_[2] = {0, 0};  // 1 - tol / r never reaches 2
};

// atan2(y, x) within a few units in the last place for (x, y) of length 1 (x the dot, y
// the cross product of two unit directions), without division on the way to the table:
// the smaller coordinate m of the octant picks the nearest of the angles asin(j / 64),
// the vector turned back by it leaves an angle under 0.012 for a short series.
inline double TurnAngle(double y, double x) {
  struct Entry {
    double angle, c, s;  // c, s: cos and sin of angle
  };
  static constexpr Entry kTable[47] = {
      {0, 1, 0},
      {0.015625635852736949, 0.9998779222360098, 0.015625},
      {0.031255088499495154, 0.99951159948246726, 0.03125},
      {0.046892183133281869, 0.99890076302653807, 0.046875},
      {0.062540761796491387, 0.99804496391695696, 0.062499999999999993},
      {0.078204691934754281, 0.99694357130932942, 0.078125},
      {0.093887875107516477, 0.99559577012962441, 0.09375},
      {0.1095942559105338, 0.99400055803555765, 0.109375},
      {0.1253278311680654, 0.99215674164922152, 0.125},
      {0.14109265945589389, 0.99006293202755546, 0.140625},
      {0.15689287102046121, 0.98771753932994422, 0.15625},
      {0.17273267816447335, 0.98511876663425713, 0.171875},
      {0.1886163861754041, 0.98226460284385697, 0.1875},
      {0.20454840488055165, 0.97915281461833115, 0.203125},
      {0.22053326092083333, 0.97578093724974968, 0.21875},
      {0.23657561084554291, 0.97214626439389251, 0.234375},
      {0.25268025514207865, 0.96824583655185426, 0.25},
      {0.26885215332847107, 0.96407642818139683, 0.265625},
      {0.28509644025274622, 0.9596345332990055, 0.28125},
      {0.30141844376218346, 0.95491634941234516, 0.296875},
      {0.31782370392788073, 0.94991775959816649, 0.3125},
      {0.33431799403636842, 0.94463431251199004, 0.328125},
      {0.35090734359108111, 0.93906120008229499, 0.34375},
      {0.36759806360327579, 0.93319323260244447, 0.359375},
      {0.38439677449563908, 0.92702481088695787, 0.375},
      {0.4013104369938405, 0.92054989510346474, 0.390625},
      {0.41834638644346811, 0.91376196982584035, 0.40625},
      {0.43551237106443375, 0.90665400477525049, 0.421875},
      {0.45281659474492558, 0.89921841062113494, 0.4375},
      {0.47026776508597007, 0.89144698909974451, 0.453125},
      {0.48787514754029293, 0.88333087656891063, 0.46875},
      {0.50564862665139654, 0.87486047994808869, 0.484375},
      {0.52359877559829893, 0.8660254037844386, 0.5},
      {0.54173693549820201, 0.8568143669284497, 0.515625},
      {0.56007530622658197, 0.8472151069828725, 0.53125},
      {0.57862705089909972, 0.83721427028867579, 0.546875},
      {0.59740641664535021, 0.82679728470768454, 0.5625},
      {0.61642887492170717, 0.81594821182168176, 0.578125},
      {0.63571128540130217, 0.80464957434898332, 0.59375},
      {0.65527208850094221, 0.79288215352282965, 0.609375},
      {0.67513153293703165, 0.78062474979979979, 0.625},
      {0.69531194645676808, 0.7678538984566009, 0.640625},
      {0.71583806022511121, 0.75454352922810231, 0.65625},
      {0.73673740048964387, 0.74066455590570823, 0.671875},
      {0.758040765426236, 0.72618437741389064, 0.6875},
      {0.77978281098031355, 0.71106626581142218, 0.703125},
      {0.80200277780361851, 0.6952686081652184, 0.71875}};
  // By octant (steep, backwards): a, pi - a, pi/2 - a, pi/2 + a, with pi / 2 and pi as
  // doubles and the rest, and without branches (the turns of a path come in any order).
  static constexpr double kBaseHi[4] = {0, 3.141592653589793, 1.5707963267948966, 1.5707963267948966};
  static constexpr double kBaseLo[4] = {0, 1.2246467991473532e-16, 6.123233995736766e-17, 6.123233995736766e-17};
  static constexpr double kSign[4] = {1, -1, -1, 1};
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double m = std::min(ax, ay), big = std::max(ax, ay);
  if (!(m <= 0.72)) return std::atan2(y, x);  // not of length 1, or NaN
  const Entry& e = kTable[static_cast<int>(m * 64 + 0.5)];
  const double z = (m * e.c - big * e.s) / (big * e.c + m * e.s);
  if (!(std::fabs(z) <= 0.0125)) return std::atan2(y, x);  // not of length 1
  // atan(z) with the terms in pairs (Estrin's scheme: a short chain of dependent steps),
  // cut where they drop below 1e-22.
  const double z2 = z * z, z4 = z2 * z2;
  const double a = e.angle + (z + z * z2 * ((-1.0 / 3 + z2 * (1.0 / 5)) + z4 * (-1.0 / 7 + z2 * (1.0 / 9))));
  const int octant = (ay > ax) * 2 + (x < 0);
  const double r = (kBaseHi[octant] + kSign[octant] * a) + kBaseLo[octant];
  return std::copysign(r, y);
}

// cos and sin of an angle of at most 1/2 in magnitude (the step of an arc) by their series,
// cut where the terms drop below 1e-19: within a unit in the last place of the library's.
inline void SmallSinCos(double a, double& c, double& s) {
  // Estrin's scheme: the terms in pairs, so that the chain of dependent operations is short.
  const double a2 = a * a, a4 = a2 * a2, a8 = a4 * a4;
  const double s01 = -1.0 / 6 + a2 * (1.0 / 120), s23 = -1.0 / 5040 + a2 * (1.0 / 362880);
  const double s45 = -1.0 / 39916800 + a2 * (1.0 / 6227020800), s6 = -1.0 / 1307674368000;
  s = a + a * a2 * ((s01 + a4 * s23) + a8 * (s45 + a4 * s6));
  const double c01 = -1.0 / 2 + a2 * (1.0 / 24), c23 = -1.0 / 720 + a2 * (1.0 / 40320);
  const double c45 = -1.0 / 3628800 + a2 * (1.0 / 479001600), c6 = -1.0 / 87178291200;
  c = 1 + a2 * ((c01 + a4 * c23) + a8 * (c45 + a4 * c6));
}

// cos and sin of the step of an arc: the series for the usual small steps, the library
// beyond.
inline void ArcStepRotation(double step, double& c, double& s) {
  if (std::fabs(step) <= 0.5) {
    SmallSinCos(step, c, s);
  } else {
    c = std::cos(step);
    s = std::sin(step);
  }
}

}  // namespace vantor::raster

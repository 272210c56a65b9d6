// Affine transform of the rasterizer: device = M(user).
//   x' = a x + c y + e,  y' = b x + d y + f
// Then(T) applies T after this transform (in device space), which is how Scale and
// Translate of the rasterizer object compose.
#pragma once

#include <cmath>

namespace vantor::raster {

struct Vec2 {
  double x = 0, y = 0;
};

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Affine Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static Affine Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

  // The transform "first this, then t".
  Affine Then(const Affine& t) const {
    return {t.a * a + t.c * b, t.b * a + t.d * b, t.a * c + t.c * d,
            t.b * c + t.d * d, t.a * e + t.c * f + t.e, t.b * e + t.d * f + t.f};
  }

  double Determinant() const { return a * d - b * c; }
  bool Invertible() const {
    double det = Determinant();
    return std::isfinite(det) && std::fabs(det) > 1e-12;
  }
  Affine Inverted() const {
    double det = Determinant();
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return {0, 0, 0, 0, 0, 0};
    double id = 1 / det;
    return {d * id, -b * id, -c * id, a * id, (c * f - d * e) * id, (b * e - a * f) * id};
  }
  // Largest factor by which the transform stretches a length.
  double MaxScale() const {
    double p = a * a + b * b + c * c + d * d, q = Determinant();
    double disc = std::sqrt(std::fmax(0.0, p * p / 4 - q * q));
    return std::sqrt(p / 2 + disc);
  }
};

}  // namespace vantor::raster

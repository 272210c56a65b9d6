// Paints and their span generators: a solid colour, or a gradient from a 256-entry ramp
// laid out linearly or radially (a radial one optionally stretched horizontally).
//
// A gradient keeps the affine map from device pixels to its parameter space, taken with
// the transform in force when the gradient was set. Per span the parameter of the first
// pixel centre is computed once and stepped along the row; the ramp index is the
// parameter x 255 rounded, clamped to 0..255 (constant beyond the ends).
// Ramp entries are 8-bit channel values x 128 (0..32640) in the order red, green, blue,
// alpha; an entry above 32640 saturates to full and an entry of 0xC000 or more (a
// negative 16-bit number) counts as 0, so ramps computed without clamping still work.
#pragma once

#include <cmath>
#include <cstdint>

#include "companions/rasterizer/Transform.h"

namespace vantor::raster {

enum class PaintKind : uint8_t { Solid, Linear, Radial };

struct Paint {
  PaintKind kind = PaintKind::Solid;
  uint32_t color = 0xFF000000u;        // red in bits 0-7, alpha in bits 24-31
  uint16_t ramp[256][4] = {};
  Affine toGradient;                   // device -> gradient space
  bool degenerate = false;             // zero-length or zero-radius geometry
};

// Premultiplied device pixel (blue low) of a colour with red in the low byte.
inline uint32_t PremultiplyRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  auto mul = [a](uint32_t c) {
    uint32_t x = c * a + 128;
    return (x + (x >> 8)) >> 8;
  };
  return (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

inline uint32_t PremultiplyColor(uint32_t c) {
  return PremultiplyRgba(c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24);
}

inline uint32_t DecodeRampValue(uint16_t v) {
  if (v >= 0xC000) return 0;
  if (v >= 32640) return 255;
  return (v + 64u) >> 7;
}

// The ramp as 256 premultiplied device pixels.
inline void BuildRampTable(const Paint& p, uint32_t* table) {
  for (int i = 0; i < 256; ++i)
    table[i] = PremultiplyRgba(DecodeRampValue(p.ramp[i][0]), DecodeRampValue(p.ramp[i][1]),
                               DecodeRampValue(p.ramp[i][2]), DecodeRampValue(p.ramp[i][3]));
}

inline int RampIndex(double t) {
  double i = t * 255 + 0.5;
  if (!(i > 0)) return 0;  // also NaN
  if (i >= 255) return 255;
  return static_cast<int>(i);
}

// The scalar gradient kernels (PixelPath.h), which are also the tails of the vector ones.
inline void LinearRampTail(double t, double dt, int len, const uint32_t* table, uint32_t* out) {
  for (int i = 0; i < len; ++i, t += dt) out[i] = table[RampIndex(t)];
}

inline void RadialRampTail(double gx, double gy, double dx, double dy, int len, const uint32_t* table,
                           uint32_t* out) {
  for (int i = 0; i < len; ++i, gx += dx, gy += dy) out[i] = table[RampIndex(std::sqrt(gx * gx + gy * gy))];
}

// The gradient's parameters at the centre of pixel (x, y) and their steps along the row.
struct RampStart {
  double gx, gy, dx, dy;
};

inline RampStart RampAt(const Paint& p, int x, int y) {
  const Affine& g = p.toGradient;
  const double px = x + 0.5, py = y + 0.5;
  if (p.kind == PaintKind::Linear) return {g.a * px + g.c * py + g.e, 0, g.a, 0};
  return {g.a * px + g.c * py + g.e, g.b * px + g.d * py + g.f, g.a, g.b};
}

}  // namespace vantor::raster

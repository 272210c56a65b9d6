// PixelPath: the span kernels that put coverage spans into 32-bit premultiplied pixels,
// and which vector unit runs them. Every path gives the same bytes as the scalar formulas
// of Blend_p.h (the same integer arithmetic, lane by lane); wider paths only go faster.
// The best path the processor (and its operating system) supports is chosen on first use;
// tests and benchmarks may force another one.
#pragma once

#include <cstdint>

namespace vantor::raster {

enum class PixelPath : uint8_t { Scalar, Sse2, Avx2 };

struct SpanKernels {
  // d[i] = source-over of s (premultiplied) scaled by covers[i].
  void (*blendCovers)(uint32_t* d, int len, uint32_t s, const uint8_t* covers);
  // d[i] = source-over of the premultiplied s (a plain fill when s is opaque).
  void (*blendConst)(uint32_t* d, int len, uint32_t s);
  // d[i] = source-over of s[i] scaled by covers[i] (covers null: all by cover).
  void (*blendColors)(uint32_t* d, int len, const uint32_t* s, const uint8_t* covers, uint32_t cover);
  // Gradient colours out[i] = table[RampIndex(t_i)] (Paint_p.h). Linear: t_0 = t and
  // t_i+1 = t_i + dt. Radial: t_i = sqrt(gx_i^2 + gy_i^2) with gx, gy stepped by dx, dy.
  // The parameters are stepped by repeated addition on every path, never multiplied out,
  // so that every path meets the same doubles.
  void (*linearRamp)(double t, double dt, int len, const uint32_t* table, uint32_t* out);
  void (*radialRamp)(double gx, double gy, double dx, double dy, int len, const uint32_t* table, uint32_t* out);
};

// The kernels of the path in force.
const SpanKernels& Kernels();
PixelPath ActivePixelPath();
// The widest path this processor runs.
PixelPath BestPixelPath();
// Forces a path; a path the processor lacks is refused (false, nothing changes). Not
// thread-safe: for tests and benchmarks, before drawing.
bool SetPixelPath(PixelPath path);
const char* PixelPathName(PixelPath path);

// The kernels of each path (null where the build has no such path).
const SpanKernels* ScalarKernels();
const SpanKernels* Sse2Kernels();
const SpanKernels* Avx2Kernels();

}  // namespace vantor::raster

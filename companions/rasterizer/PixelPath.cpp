// Choice of the span kernels' path, and the scalar kernels (also the tails of the vector
// ones).
#include "companions/rasterizer/PixelPath.h"

#include <algorithm>

#include "companions/rasterizer/Blend_p.h"
#include "companions/rasterizer/Paint_p.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define VANTOR_RASTER_X86 1
#endif

namespace vantor::raster {
namespace {

void ScalarBlendCovers(uint32_t* d, int len, uint32_t s, const uint8_t* covers) {
  BlendCoversTail(d, len, s, covers);
}

void ScalarBlendConst(uint32_t* d, int len, uint32_t s) { BlendConstTail(d, len, s); }

void ScalarBlendColors(uint32_t* d, int len, const uint32_t* s, const uint8_t* covers, uint32_t cover) {
  BlendColorsTail(d, len, s, covers, cover);
}

void ScalarLinearRamp(double t, double dt, int len, const uint32_t* table, uint32_t* out) {
  LinearRampTail(t, dt, len, table, out);
}

void ScalarRadialRamp(double gx, double gy, double dx, double dy, int len, const uint32_t* table, uint32_t* out) {
  RadialRampTail(gx, gy, dx, dy, len, table, out);
}

// The entries are positional, in the order of the SpanKernels members.
const SpanKernels kScalar = {ScalarBlendCovers, ScalarBlendConst, ScalarBlendColors, ScalarLinearRamp,
                             ScalarRadialRamp};

#ifdef VANTOR_RASTER_X86
// AVX2 needs the processor's flag and the operating system saving the wide registers.
bool HasAvx2() {
  unsigned a, b, c, d;
  // __get_cpuid also returns zero when the processor lacks the leaf asked for.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool osxsave = c & (1u << 27), avx = c & (1u << 28);
  // This test must come before xgetbv, which is an invalid instruction while OSXSAVE is off.
  if (!osxsave || !avx) return false;
  unsigned lo, hi;
  // Reads XCR0, the register states the system has enabled. The high half is not used, but xgetbv
  // writes it, so it has to be named as an output.
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  // Both bits must be set: lo = 7 gives 6 and passes, while lo = 3 (no YMM) gives 2 and is
  // refused.
  if ((lo & 6) != 6) return false;  // XMM and YMM state
  // __cpuid_count does not check the leaf itself, so the highest one is asked for first.
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return b & (1u << 5);
}
#endif

PixelPath Detect() {
#ifdef VANTOR_RASTER_X86
  // A build without AVX2 kernels returns null here, and the processor is not asked at all.
  if (Avx2Kernels() && HasAvx2()) return PixelPath::Avx2;
#endif
  if (Sse2Kernels()) return PixelPath::Sse2;
  return PixelPath::Scalar;
}

const SpanKernels* KernelsOf(PixelPath p) {
  switch (p) {
    case PixelPath::Avx2: return Avx2Kernels();
    case PixelPath::Sse2: return Sse2Kernels();
    default: return ScalarKernels();
  }
}

// The members are initialized in declaration order, so best has to stay first: the other two are
// computed from it. Detect only names a path whose table exists, so kernels starts out non-null.
struct Choice {
  PixelPath best = Detect();
  PixelPath active = best;
  const SpanKernels* kernels = KernelsOf(best);
};

Choice& Current() {
  // Detection runs once, on the first call, and the language guards that initialization between
  // threads. Later writes by SetPixelPath have no such guard.
  static Choice c;
  return c;
}

}  // namespace

const SpanKernels* ScalarKernels() { return &kScalar; }

const SpanKernels& Kernels() { return *Current().kernels; }
PixelPath ActivePixelPath() { return Current().active; }
PixelPath BestPixelPath() { return Current().best; }

bool SetPixelPath(PixelPath path) {
  Choice& c = Current();
  // The enum's order serves as the ranking: with best Sse2 (1), Avx2 (2) is refused and Scalar (0)
  // accepted. The null test catches a lower path that the build left out.
  if (static_cast<int>(path) > static_cast<int>(c.best) || !KernelsOf(path)) return false;
  c.active = path;
  c.kernels = KernelsOf(path);
  return true;
}

const char* PixelPathName(PixelPath path) {
  switch (path) {
    case PixelPath::Avx2: return "AVX2";
    case PixelPath::Sse2: return "SSE2";
    default: return "scalar";
  }
}

}  // namespace vantor::raster

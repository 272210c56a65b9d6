// The span kernels four pixels at a time with SSE2 (the i686 build's baseline): channels in
// 16-bit lanes, the same rounded divisions by 255 as Blend_p.h, so the bytes are the
// scalar kernels' bytes. Sources are premultiplied, so no channel sum exceeds 255 and the
// saturating pack never clips.
#include "companions/rasterizer/PixelPath.h"

#ifdef __SSE2__
#include <emmintrin.h>

#include "companions/rasterizer/Blend_p.h"
#include "companions/rasterizer/Paint_p.h"

namespace vantor::raster {
namespace {

// round(x / 255) in every 16-bit lane (lane values up to 65025): Div255Lanes's
// (t + (t >> 8)) >> 8 with t = x + 128 is 257 t >> 16, the high half of one product.
inline __m128i Div255(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Each pixel's alpha lane copied to its four lanes.
inline __m128i Alphas(__m128i px16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}

// Source-over of two widened premultiplied sources s onto two widened destinations d.
inline __m128i Over(__m128i d, __m128i s) {
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), Alphas(s));
  return _mm_add_epi16(s, Div255(_mm_mullo_epi16(d, inv)));
}

// Four coverages widened to 16-bit lanes, two pixels per register (lo: pixels 0 and 1).
inline void WidenCovers(const uint8_t* covers, __m128i& lo, __m128i& hi) {
  uint32_t four;
  __builtin_memcpy(&four, covers, 4);
  __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), _mm_setzero_si128());
  c = _mm_unpacklo_epi16(c, c);  // c0 c0 c1 c1 c2 c2 c3 c3
  lo = _mm_unpacklo_epi32(c, c);
  hi = _mm_unpackhi_epi32(c, c);
}

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Runs step(i), the new pixels i..i+3 from the current ones, over a span of four or more.
// A length that is no multiple of four ends with a step over the last four pixels,
// computed before anything is stored: the pixels it shares with the step before get the
// same values again, so no pixel goes through the scalar tail.
template <class Step> inline void Blocks(uint32_t* d, int len, Step step) {
  const bool ragged = len % 4 != 0;
  const __m128i last = ragged ? step(len - 4) : __m128i{};
  for (int i = 0; i + 4 <= len; i += 4) Store(d + i, step(i));
  if (ragged) Store(d + len - 4, last);
}

void BlendCovers(uint32_t* d, int len, uint32_t s, const uint8_t* covers) {
  if (len < 4) return BlendCoversTail(d, len, s, covers);
  const __m128i zero = _mm_setzero_si128();
  const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);
  Blocks(d, len, [&](int i) {
    __m128i clo, chi;
    WidenCovers(covers + i, clo, chi);
    const __m128i px = Load(d + i);
    const __m128i lo = Over(_mm_unpacklo_epi8(px, zero), Div255(_mm_mullo_epi16(src, clo)));
    const __m128i hi = Over(_mm_unpackhi_epi8(px, zero), Div255(_mm_mullo_epi16(src, chi)));
    return _mm_packus_epi16(lo, hi);
  });
}

// Blocks two steps (eight pixels) at a time, as BlendAvx2.cpp does with sixteen: fewer turns
// of the loop, whose count is then guessed right more often from row to row.
template <class Step> inline void Pairs(uint32_t* d, int len, Step step) {
  if (len <= 8) {
    const __m128i a = step(0), b = step(len - 4);
    Store(d, a);
    Store(d + len - 4, b);
    return;
  }
  const __m128i last0 = step(len - 8), last1 = step(len - 4);
  for (int i = 0; i + 8 <= len; i += 8) {
    const __m128i a = step(i), b = step(i + 4);
    Store(d + i, a);
    Store(d + i + 4, b);
  }
  Store(d + len - 8, last0);
  Store(d + len - 4, last1);
}

void BlendConst(uint32_t* d, int len, uint32_t s) {
  if (len < 4 || s == 0) return BlendConstTail(d, len, s);
  const __m128i src32 = _mm_set1_epi32(static_cast<int>(s));
  if ((s >> 24) == 255) {  // an opaque fill is plain stores
    for (int i = 0; i + 8 <= len; i += 8) {
      Store(d + i, src32);
      Store(d + i + 4, src32);
    }
    Store(len > 8 ? d + len - 8 : d, src32);
    Store(d + len - 4, src32);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i src = _mm_unpacklo_epi8(src32, zero);
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), Alphas(src));
  Pairs(d, len, [&](int i) {
    const __m128i px = Load(d + i);
    const __m128i lo = _mm_add_epi16(src, Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), inv)));
    const __m128i hi = _mm_add_epi16(src, Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), inv)));
    return _mm_packus_epi16(lo, hi);
  });
}

void BlendColors(uint32_t* d, int len, const uint32_t* s, const uint8_t* covers, uint32_t cover) {
  if (len < 4) return BlendColorsTail(d, len, s, covers, cover);
  const __m128i zero = _mm_setzero_si128();
  const __m128i fixed = _mm_set1_epi16(static_cast<short>(cover));
  Blocks(d, len, [&](int i) {
    const __m128i px = Load(d + i), sp = Load(s + i);
    __m128i slo = _mm_unpacklo_epi8(sp, zero), shi = _mm_unpackhi_epi8(sp, zero);
    if (covers) {
      __m128i clo, chi;
      WidenCovers(covers + i, clo, chi);
      slo = Div255(_mm_mullo_epi16(slo, clo));
      shi = Div255(_mm_mullo_epi16(shi, chi));
    } else if (cover != 255) {
      slo = Div255(_mm_mullo_epi16(slo, fixed));
      shi = Div255(_mm_mullo_epi16(shi, fixed));
    }
    return _mm_packus_epi16(Over(_mm_unpacklo_epi8(px, zero), slo), Over(_mm_unpackhi_epi8(px, zero), shi));
  });
}

// Ramp indices of two parameters: RampIndex of Paint_p.h (NaN and t <= 0 give 0, the max
// returning its second operand for NaN; the top clamps to 255, then truncation).
inline __m128i RampIndices(__m128d t) {
  __m128d i = _mm_add_pd(_mm_mul_pd(t, _mm_set1_pd(255)), _mm_set1_pd(0.5));
  i = _mm_min_pd(_mm_max_pd(i, _mm_setzero_pd()), _mm_set1_pd(255));
  return _mm_cvttpd_epi32(i);
}

inline void Lookup2(__m128i idx, const uint32_t* table, uint32_t* out) {
  out[0] = table[_mm_cvtsi128_si32(idx)];
  out[1] = table[_mm_cvtsi128_si32(_mm_srli_si128(idx, 4))];
}

// The parameters are stepped one by one into a block (the additions must stay in order),
// then the square roots and indices run two at a time.
constexpr int kBlock = 64;

void LinearRamp(double t, double dt, int len, const uint32_t* table, uint32_t* out) {
  alignas(16) double ts[kBlock];
  while (len > 0) {
    const int n = len < kBlock ? len : kBlock;
    for (int i = 0; i < n; ++i, t += dt) ts[i] = t;
    int i = 0;
    for (; i + 2 <= n; i += 2) Lookup2(RampIndices(_mm_load_pd(ts + i)), table, out + i);
    if (i < n) out[i] = table[RampIndex(ts[i])];
    out += n;
    len -= n;
  }
}

void RadialRamp(double gx, double gy, double dx, double dy, int len, const uint32_t* table, uint32_t* out) {
  alignas(16) double xs[kBlock], ys[kBlock];
  while (len > 0) {
    const int n = len < kBlock ? len : kBlock;
    for (int i = 0; i < n; ++i, gx += dx, gy += dy) {
      xs[i] = gx;
      ys[i] = gy;
    }
    int i = 0;
    for (; i + 2 <= n; i += 2) {
      const __m128d x = _mm_load_pd(xs + i), y = _mm_load_pd(ys + i);
      Lookup2(RampIndices(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)))), table, out + i);
    }
    if (i < n) out[i] = table[RampIndex(std::sqrt(xs[i] * xs[i] + ys[i] * ys[i]))];
    out += n;
    len -= n;
  }
}

const SpanKernels kSse2 = {BlendCovers, BlendConst, BlendColors, LinearRamp, RadialRamp};

}  // namespace

const SpanKernels* Sse2Kernels() { return &kSse2; }

}  // namespace vantor::raster

#else

namespace vantor::raster {
const SpanKernels* Sse2Kernels() { return nullptr; }
}  // namespace vantor::raster

#endif

// The span kernels eight pixels at a time with AVX2 (chosen at run time where the
// processor has it): the arithmetic of BlendSse2.cpp in 256-bit registers. The byte
// unpacks work inside each 128-bit half, so a register's low half holds pixels 0-1 and
// 4-5 and its high half pixels 2-3 and 6-7; the coverages are spread to match, and the
// pack puts the pixels back in order. Tails go to the SSE2 kernels: this unit calls no
// inline function of a shared header, whose one emitted copy could be this unit's.
#include "companions/rasterizer/PixelPath.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace vantor::raster {
namespace {

// round(x / 255) as in BlendSse2.cpp: the high half of (x + 128) x 257.
inline __m256i Div255(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

inline __m256i Alphas(__m256i px16) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xFF), 0xFF);
}

inline __m256i Over(__m256i d, __m256i s) {
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), Alphas(s));
  return _mm256_add_epi16(s, Div255(_mm256_mullo_epi16(d, inv)));
}

// Eight coverages as 16-bit lanes in the unpack order (lo: 0 0 0 0 1 1 1 1 | 4 .. 5 ..,
// hi: 2 .. 3 .. | 6 .. 7 ..).
inline void WidenCovers(const uint8_t* covers, __m256i& lo, __m256i& hi) {
  int64_t eight;
  __builtin_memcpy(&eight, covers, 8);
  const __m256i c = _mm256_set1_epi64x(eight);
  const char z = -128;
  lo = _mm256_shuffle_epi8(c, _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 1, z, 1, z, 1, z, 1, z,
                                               4, z, 4, z, 4, z, 4, z, 5, z, 5, z, 5, z, 5, z));
  hi = _mm256_shuffle_epi8(c, _mm256_setr_epi8(2, z, 2, z, 2, z, 2, z, 3, z, 3, z, 3, z, 3, z,
                                               6, z, 6, z, 6, z, 6, z, 7, z, 7, z, 7, z, 7, z));
}

inline __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// As in BlendSse2.cpp: the last eight pixels of a ragged span are computed first and
// stored last.
template <class Step> inline void Blocks(uint32_t* d, int len, Step step) {
  const bool ragged = len % 8 != 0;
  const __m256i last = ragged ? step(len - 8) : __m256i{};
  for (int i = 0; i + 8 <= len; i += 8) Store(d + i, step(i));
  if (ragged) Store(d + len - 8, last);
}

// Blocks two steps (sixteen pixels) at a time: a span of up to sixteen takes its first
// and last eight, longer ones end with their last sixteen, computed first and stored
// last. Fewer, longer turns of the loop: a fill's length changes little from row to row,
// so the count is guessed right more often.
template <class Step> inline void Pairs(uint32_t* d, int len, Step step) {
  if (len <= 16) {
    const __m256i a = step(0), b = step(len - 8);
    Store(d, a);
    Store(d + len - 8, b);
    return;
  }
  const __m256i last0 = step(len - 16), last1 = step(len - 8);
  for (int i = 0; i + 16 <= len; i += 16) {
    const __m256i a = step(i), b = step(i + 8);
    Store(d + i, a);
    Store(d + i + 8, b);
  }
  Store(d + len - 16, last0);
  Store(d + len - 8, last1);
}

void BlendCovers(uint32_t* d, int len, uint32_t s, const uint8_t* covers) {
  if (len < 8) return Sse2Kernels()->blendCovers(d, len, s, covers);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i src = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(s)), zero);
  Blocks(d, len, [&](int i) {
    __m256i clo, chi;
    WidenCovers(covers + i, clo, chi);
    const __m256i px = Load(d + i);
    const __m256i lo = Over(_mm256_unpacklo_epi8(px, zero), Div255(_mm256_mullo_epi16(src, clo)));
    const __m256i hi = Over(_mm256_unpackhi_epi8(px, zero), Div255(_mm256_mullo_epi16(src, chi)));
    return _mm256_packus_epi16(lo, hi);
  });
}

void BlendConst(uint32_t* d, int len, uint32_t s) {
  if (len < 8 || s == 0) return Sse2Kernels()->blendConst(d, len, s);
  const __m256i src32 = _mm256_set1_epi32(static_cast<int>(s));
  if ((s >> 24) == 255) {
    for (int i = 0; i + 16 <= len; i += 16) {
      Store(d + i, src32);
      Store(d + i + 8, src32);
    }
    Store(len > 16 ? d + len - 16 : d, src32);
    Store(d + len - 8, src32);
    return;
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i src = _mm256_unpacklo_epi8(src32, zero);
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), Alphas(src));
  Pairs(d, len, [&](int i) {
    const __m256i px = Load(d + i);
    const __m256i lo = _mm256_add_epi16(src, Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(px, zero), inv)));
    const __m256i hi = _mm256_add_epi16(src, Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(px, zero), inv)));
    return _mm256_packus_epi16(lo, hi);
  });
}

void BlendColors(uint32_t* d, int len, const uint32_t* s, const uint8_t* covers, uint32_t cover) {
  if (len < 8) return Sse2Kernels()->blendColors(d, len, s, covers, cover);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fixed = _mm256_set1_epi16(static_cast<short>(cover));
  Blocks(d, len, [&](int i) {
    const __m256i px = Load(d + i), sp = Load(s + i);
    __m256i slo = _mm256_unpacklo_epi8(sp, zero), shi = _mm256_unpackhi_epi8(sp, zero);
    if (covers) {
      __m256i clo, chi;
      WidenCovers(covers + i, clo, chi);
      slo = Div255(_mm256_mullo_epi16(slo, clo));
      shi = Div255(_mm256_mullo_epi16(shi, chi));
    } else if (cover != 255) {
      slo = Div255(_mm256_mullo_epi16(slo, fixed));
      shi = Div255(_mm256_mullo_epi16(shi, fixed));
    }
    return _mm256_packus_epi16(Over(_mm256_unpacklo_epi8(px, zero), slo), Over(_mm256_unpackhi_epi8(px, zero), shi));
  });
}

// The ramp kernels of BlendSse2.cpp four at a time.
inline __m128i RampIndices(__m256d t) {
  __m256d i = _mm256_add_pd(_mm256_mul_pd(t, _mm256_set1_pd(255)), _mm256_set1_pd(0.5));
  i = _mm256_min_pd(_mm256_max_pd(i, _mm256_setzero_pd()), _mm256_set1_pd(255));
  return _mm256_cvttpd_epi32(i);
}

inline void Lookup4(__m128i idx, const uint32_t* table, uint32_t* out) {
  out[0] = table[_mm_cvtsi128_si32(idx)];
  out[1] = table[_mm_extract_epi32(idx, 1)];
  out[2] = table[_mm_extract_epi32(idx, 2)];
  out[3] = table[_mm_extract_epi32(idx, 3)];
}

constexpr int kBlock = 64;

void LinearRamp(double t, double dt, int len, const uint32_t* table, uint32_t* out) {
  alignas(32) double ts[kBlock];
  while (len > 0) {
    const int n = len < kBlock ? len : kBlock;
    for (int i = 0; i < n; ++i, t += dt) ts[i] = t;
    int i = 0;
    for (; i + 4 <= n; i += 4) Lookup4(RampIndices(_mm256_load_pd(ts + i)), table, out + i);
    if (i < n) Sse2Kernels()->linearRamp(ts[i], dt, n - i, table, out + i);
    out += n;
    len -= n;
  }
}

void RadialRamp(double gx, double gy, double dx, double dy, int len, const uint32_t* table, uint32_t* out) {
  alignas(32) double xs[kBlock], ys[kBlock];
  while (len > 0) {
    const int n = len < kBlock ? len : kBlock;
    for (int i = 0; i < n; ++i, gx += dx, gy += dy) {
      xs[i] = gx;
      ys[i] = gy;
    }
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      const __m256d x = _mm256_load_pd(xs + i), y = _mm256_load_pd(ys + i);
      Lookup4(RampIndices(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)))), table, out + i);
    }
    if (i < n) Sse2Kernels()->radialRamp(xs[i], ys[i], dx, dy, n - i, table, out + i);
    out += n;
    len -= n;
  }
}

const SpanKernels kAvx2 = {BlendCovers, BlendConst, BlendColors, LinearRamp, RadialRamp};

}  // namespace

const SpanKernels* Avx2Kernels() { return &kAvx2; }

}  // namespace vantor::raster

#else

namespace vantor::raster {
const SpanKernels* Avx2Kernels() { return nullptr; }
}  // namespace vantor::raster

#endif

// The span kernels four pixels at a time with SSE2 (the i686 build's baseline): channels in
// 16-bit lanes, the same rounded divisions by 255 as Blend_p.h, so the bytes are the
// scalar kernels' bytes. Sources are premultiplied, so no channel sum exceeds 255 and the
// saturating pack never clips.
#include "companions/rasterizer/PixelPath.h"

#ifdef __SSE2__
#include <emmintrin.h>

#include "companions/rasterizer/Blend_p.h"

namespace vantor::raster {
namespace {

// round(x / 255) in every 16-bit lane (lane values up to 65025).
inline __m128i Div255(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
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

void BlendCovers(uint32_t* d, int len, uint32_t s, const uint8_t* covers) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    __m128i clo, chi;
    WidenCovers(covers + i, clo, chi);
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i lo = Over(_mm_unpacklo_epi8(px, zero), Div255(_mm_mullo_epi16(src, clo)));
    const __m128i hi = Over(_mm_unpackhi_epi8(px, zero), Div255(_mm_mullo_epi16(src, chi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
  BlendCoversTail(d + i, len - i, s, covers + i);
}

void BlendConst(uint32_t* d, int len, uint32_t s) {
  if ((s >> 24) == 255 || s == 0) return BlendConstTail(d, len, s);
  const __m128i zero = _mm_setzero_si128();
  const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), Alphas(src));
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i lo = _mm_add_epi16(src, Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), inv)));
    const __m128i hi = _mm_add_epi16(src, Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), inv)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
  BlendConstTail(d + i, len - i, s);
}

void BlendColors(uint32_t* d, int len, const uint32_t* s, const uint8_t* covers, uint32_t cover) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i fixed = _mm_set1_epi16(static_cast<short>(cover));
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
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
    const __m128i lo = Over(_mm_unpacklo_epi8(px, zero), slo);
    const __m128i hi = Over(_mm_unpackhi_epi8(px, zero), shi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
  BlendColorsTail(d + i, len - i, s + i, covers ? covers + i : nullptr, cover);
}

const SpanKernels kSse2 = {BlendCovers, BlendConst, BlendColors};

}  // namespace

const SpanKernels* Sse2Kernels() { return &kSse2; }

}  // namespace vantor::raster

#else

namespace vantor::raster {
const SpanKernels* Sse2Kernels() { return nullptr; }
}  // namespace vantor::raster

#endif

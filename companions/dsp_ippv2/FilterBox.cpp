// In-place box filter of three- or four-channel images.
//
// Output pixel (x, y) of the region is the mean of the mask-sized block whose cell
// (anchor.x, anchor.y) lies on (x, y), rounded to nearest with halves up. The block
// reads anchor.x columns left of the region, maskSize.width - anchor.x - 1 right of
// it, anchor.y rows above and maskSize.height - anchor.y - 1 below: the caller
// provides those border pixels. The result equals a filter of the original image,
// although the rows are overwritten as the filter goes.
//
// Hot path: per output row, running column sums over the mask height (one add and
// one subtract per byte, using a ring of the original rows still inside the window),
// then a running sum along the row over the mask width with all channels of a pixel
// in one SSE2 register, and a division by the mask area through a float reciprocal
// corrected by an exact remainder test. Memory: one ring of maskSize.height rows and
// one row of column sums, allocated per call.
#include <cstdint>
#include <cstdlib>

#include "companions/dsp_ippv2/Kernels_p.h"

namespace {

// Column sums and their updates. Sum is int32_t for small masks (then every sum is
// exact in a float as well), int64_t otherwise.
template <class Sum>
inline void AddRow(Sum* sums, const Ipp8u* row, size_t bytes) {
  size_t i = 0;
#if VANTOR_DSP_SSE2
  if constexpr (sizeof(Sum) == 4) {
    const __m128i z = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
      __m128i* s = reinterpret_cast<__m128i*>(sums + i);
      _mm_storeu_si128(s, _mm_add_epi32(_mm_loadu_si128(s), _mm_unpacklo_epi16(lo, z)));
      _mm_storeu_si128(s + 1, _mm_add_epi32(_mm_loadu_si128(s + 1), _mm_unpackhi_epi16(lo, z)));
      _mm_storeu_si128(s + 2, _mm_add_epi32(_mm_loadu_si128(s + 2), _mm_unpacklo_epi16(hi, z)));
      _mm_storeu_si128(s + 3, _mm_add_epi32(_mm_loadu_si128(s + 3), _mm_unpackhi_epi16(hi, z)));
    }
  }
#endif
  for (; i < bytes; ++i) sums[i] += row[i];
}

template <class Sum>
inline void SubRow(Sum* sums, const Ipp8u* row, size_t bytes) {
  size_t i = 0;
#if VANTOR_DSP_SSE2
  if constexpr (sizeof(Sum) == 4) {
    const __m128i z = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      __m128i lo = _mm_unpacklo_epi8(v, z), hi = _mm_unpackhi_epi8(v, z);
      __m128i* s = reinterpret_cast<__m128i*>(sums + i);
      _mm_storeu_si128(s, _mm_sub_epi32(_mm_loadu_si128(s), _mm_unpacklo_epi16(lo, z)));
      _mm_storeu_si128(s + 1, _mm_sub_epi32(_mm_loadu_si128(s + 1), _mm_unpackhi_epi16(lo, z)));
      _mm_storeu_si128(s + 2, _mm_sub_epi32(_mm_loadu_si128(s + 2), _mm_unpacklo_epi16(hi, z)));
      _mm_storeu_si128(s + 3, _mm_sub_epi32(_mm_loadu_si128(s + 3), _mm_unpackhi_epi16(hi, z)));
    }
  }
#endif
  for (; i < bytes; ++i) sums[i] -= row[i];
}

// One output row from the column sums: a running sum over the mask width.
template <class Sum>
void OutputRow(const Sum* colSum, Ipp8u* out, int width, int maskWidth, int64_t area, int n) {
  int x = 0;
  int64_t run[4] = {0, 0, 0, 0};
#if VANTOR_DSP_SSE2
  if constexpr (sizeof(Sum) == 4) {
    // One pixel's channels per register; for three channels the fourth lane holds the
    // next pixel's first sum and is never stored (the sums carry one element of slack).
    const __m128 inv = _mm_set1_ps(1.0f / static_cast<float>(2 * area));
    const __m128 area2 = _mm_set1_ps(static_cast<float>(2 * area));
    const __m128 areaF = _mm_set1_ps(static_cast<float>(area));
    const __m128 oneF = _mm_set1_ps(1.0f), zeroF = _mm_setzero_ps();
    auto column = [&](int px) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(colSum + static_cast<size_t>(px) * n));
    };
    __m128i vrun = _mm_setzero_si128();
    for (int k = 0; k < maskWidth - 1; ++k) vrun = _mm_add_epi32(vrun, column(k));
    for (; x < width; ++x) {
      vrun = _mm_add_epi32(vrun, column(x + maskWidth - 1));
      // floor((2s + area) / (2 area)): float quotient, exact remainder correction.
      __m128 s = _mm_cvtepi32_ps(vrun);
      __m128 num = _mm_add_ps(_mm_add_ps(s, s), areaF);
      __m128 q = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(num, inv)));
      __m128 e = _mm_sub_ps(num, _mm_mul_ps(q, area2));
      q = _mm_sub_ps(q, _mm_and_ps(_mm_cmplt_ps(e, zeroF), oneF));
      q = _mm_add_ps(q, _mm_and_ps(_mm_cmpge_ps(e, area2), oneF));
      __m128i r = _mm_cvttps_epi32(q);
      r = _mm_packus_epi16(_mm_packs_epi32(r, r), r);
      uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(r));
      std::memcpy(out + static_cast<size_t>(x) * n, &bytes, static_cast<size_t>(n));
      vrun = _mm_sub_epi32(vrun, column(x));
    }
    return;
  }
#endif
  for (int k = 0; k < maskWidth - 1; ++k)
    for (int c = 0; c < n; ++c) run[c] += colSum[static_cast<size_t>(k) * n + c];
  for (; x < width; ++x) {
    const Sum* add = colSum + static_cast<size_t>(x + maskWidth - 1) * n;
    const Sum* sub = colSum + static_cast<size_t>(x) * n;
    Ipp8u* o = out + static_cast<size_t>(x) * n;
    for (int c = 0; c < n; ++c) {
      run[c] += add[c];
      o[c] = static_cast<Ipp8u>((2 * run[c] + area) / (2 * area));
      run[c] -= sub[c];
    }
  }
}

template <class Sum>
IppStatus Filter(Ipp8u* image, int step, IppiSize roi, IppiSize mask, IppiPoint anchor, int n) {
  const int64_t area = static_cast<int64_t>(mask.width) * mask.height;
  // The window spans columns [-anchor.x, roi.width - anchor.x + mask.width - 1).
  const uint64_t span64 = (static_cast<uint64_t>(roi.width) + mask.width - 1) * n;
  const uint64_t ring64 = span64 * static_cast<uint64_t>(mask.height);
  if (ring64 > (SIZE_MAX >> 2) || span64 > (SIZE_MAX >> 4)) return ippStsMemAllocErr;
  const size_t spanBytes = static_cast<size_t>(span64);
  const size_t ringBytes = static_cast<size_t>(ring64);
  Ipp8u* ring = static_cast<Ipp8u*>(std::malloc(ringBytes));
  Sum* colSum = static_cast<Sum*>(std::calloc(spanBytes + 4, sizeof(Sum)));
  if (!ring || !colSum) {
    std::free(ring);
    std::free(colSum);
    return ippStsMemAllocErr;
  }
  // Window row k is image row k - anchor.y of the region's rows.
  auto source = [&](int k) {
    return dsp::Row(image, step, k - anchor.y) - static_cast<std::ptrdiff_t>(anchor.x) * n;
  };
  auto slot = [&](int k) { return ring + spanBytes * static_cast<size_t>(k % mask.height); };
  for (int k = 0; k < mask.height - 1; ++k) {
    std::memcpy(slot(k), source(k), spanBytes);
    AddRow(colSum, slot(k), spanBytes);
  }
  for (int y = 0; y < roi.height; ++y) {
    // The window's newest row lies at or below row y, so it is still original.
    const int newest = y + mask.height - 1;
    std::memcpy(slot(newest), source(newest), spanBytes);
    AddRow(colSum, slot(newest), spanBytes);
    OutputRow(colSum, dsp::Row(image, step, y), roi.width, mask.width, area, n);
    SubRow(colSum, slot(y), spanBytes);
  }
  std::free(ring);
  std::free(colSum);
  return ippStsNoErr;
}

IppStatus FilterBox(Ipp8u* image, int step, IppiSize roi, IppiSize mask, IppiPoint anchor, int n) {
  DSP_CHECK_PTR(image);
  if (step <= 0) return ippStsStepErr;
  DSP_CHECK_ROI(roi);
  if (mask.width <= 0 || mask.height <= 0) return ippStsMaskSizeErr;
  if (anchor.x < 0 || anchor.x >= mask.width || anchor.y < 0 || anchor.y >= mask.height)
    return ippStsAnchorErr;
  const int64_t area = static_cast<int64_t>(mask.width) * mask.height;
  // Up to this area every intermediate of the float division is an exact integer.
  if (area <= 32767) return Filter<int32_t>(image, step, roi, mask, anchor, n);
  return Filter<int64_t>(image, step, roi, mask, anchor, n);
}

}  // namespace

extern "C" {

IPP_EXPORT IppStatus IPP_STDCALL ippiFilterBox_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep,
                                                       IppiSize roiSize, IppiSize maskSize,
                                                       IppiPoint anchor) {
  return FilterBox(pSrcDst, srcDstStep, roiSize, maskSize, anchor, 3);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiFilterBox_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep,
                                                       IppiSize roiSize, IppiSize maskSize,
                                                       IppiPoint anchor) {
  return FilterBox(pSrcDst, srcDstStep, roiSize, maskSize, anchor, 4);
}

}  // extern "C"

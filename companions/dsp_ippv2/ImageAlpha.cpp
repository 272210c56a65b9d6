// Alpha composition with constant alphas, and premultiplication by the pixel alpha.
//
// Composition: with a1 = alpha1/255 and a2 = alpha2/255, every alpha type is
// r = wA*A + wB*B for two weights fixed by the call (see Weights); the result is that
// exact value rounded to the nearest integer, once, and saturated to 255 (only the
// plus types can exceed it). Both weights are integers over 255*255, so the exact
// value never lies on a half and rounding needs no tie rule. All channels are treated
// alike, so C4 composes the fourth channel with the same formula as the colours (for
// premultiplied pixels that is the right result alpha). The SSE2 body computes the
// same exact value with float arithmetic that is exact for these integers (all
// products stay below 2^24) and corrects the quotient with an exact remainder test.
//
// Premultiplication: c = round(c * alpha / 255) with halves rounded up, exact; the
// alpha byte stays as it is.
#include "companions/dsp_ippv2/Kernels_p.h"

namespace {

constexpr int kOne = 255 * 255;         // weight 1
constexpr int kHalf = (kOne - 1) / 2;  // rounding offset
constexpr int kMaxNumerator = 255 * kOne + kHalf;

bool Weights(int type, int a1, int a2, int& wA, int& wB) {
  const int n1 = 255 - a1, n2 = 255 - a2;
  switch (type) {
    case ippAlphaOver: wA = a1 * 255; wB = n1 * a2; return true;
    case ippAlphaIn: wA = a1 * a2; wB = 0; return true;
    case ippAlphaOut: wA = a1 * n2; wB = 0; return true;
    case ippAlphaATop: wA = a1 * a2; wB = n1 * a2; return true;
    case ippAlphaXor: wA = a1 * n2; wB = n1 * a2; return true;
    case ippAlphaPlus: wA = a1 * 255; wB = a2 * 255; return true;
    case ippAlphaOverPremul: wA = kOne; wB = n1 * 255; return true;
    case ippAlphaInPremul: wA = a2 * 255; wB = 0; return true;
    case ippAlphaOutPremul: wA = n2 * 255; wB = 0; return true;
    case ippAlphaATopPremul: wA = a2 * 255; wB = n1 * 255; return true;
    case ippAlphaXorPremul: wA = n2 * 255; wB = n1 * 255; return true;
    case ippAlphaPlusPremul: wA = kOne; wB = kOne; return true;
    default: return false;
  }
}

inline Ipp8u ComposeByte(int a, int b, int wA, int wB) {
  int m = wA * a + wB * b + kHalf;
  if (m > kMaxNumerator) m = kMaxNumerator;
  return static_cast<Ipp8u>(m / kOne);
}

#if VANTOR_DSP_SSE2
// s = wA*A + wB*B is exact in a float (both products and their sum stay below 2^24
// once s is limited to 255 * 255 * 255, above which the result saturates anyway). The
// quotient estimate is biased upwards by more than its rounding error under any
// rounding mode (at most 6e-5 against a bias of 1.5e-4), so it is the
// true quotient or one more, which one exact comparison corrects.
struct TComposer {
  __m128 wA, wB, limit, inv, bias, one, half;
  TComposer(int a, int b)
      : wA(_mm_set1_ps(static_cast<float>(a))),
        wB(_mm_set1_ps(static_cast<float>(b))),
        limit(_mm_set1_ps(static_cast<float>(255 * kOne))),
        inv(_mm_set1_ps(1.0f / kOne)),
        bias(_mm_set1_ps(static_cast<float>(kHalf) / kOne + 1.5e-4f)),
        one(_mm_set1_ps(static_cast<float>(kOne))),
        half(_mm_set1_ps(static_cast<float>(kHalf))) {}

  // Four channel values in 32-bit lanes each.
  __m128i Quad(__m128i a, __m128i b) const {
    __m128 s = _mm_add_ps(_mm_mul_ps(wA, _mm_cvtepi32_ps(a)), _mm_mul_ps(wB, _mm_cvtepi32_ps(b)));
    s = _mm_min_ps(s, limit);
    __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(s, inv), bias));
    // One too many when kOne * q > s + kHalf.
    __m128 t = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(q), one), half);
    return _mm_add_epi32(q, _mm_castps_si128(_mm_cmplt_ps(s, t)));
  }

  // Sixteen bytes.
  __m128i Block(__m128i a, __m128i b) const {
    const __m128i z = _mm_setzero_si128();
    __m128i alo = _mm_unpacklo_epi8(a, z), ahi = _mm_unpackhi_epi8(a, z);
    __m128i blo = _mm_unpacklo_epi8(b, z), bhi = _mm_unpackhi_epi8(b, z);
    __m128i r0 = Quad(_mm_unpacklo_epi16(alo, z), _mm_unpacklo_epi16(blo, z));
    __m128i r1 = Quad(_mm_unpackhi_epi16(alo, z), _mm_unpackhi_epi16(blo, z));
    __m128i r2 = Quad(_mm_unpacklo_epi16(ahi, z), _mm_unpacklo_epi16(bhi, z));
    __m128i r3 = Quad(_mm_unpackhi_epi16(ahi, z), _mm_unpackhi_epi16(bhi, z));
    return _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
  }
};
#endif

IppStatus AlphaCompC(const Ipp8u* src1, int step1, Ipp8u alpha1, const Ipp8u* src2, int step2,
                     Ipp8u alpha2, Ipp8u* dst, int dstStep, IppiSize roi, int type, int n) {
  DSP_CHECK_PTR(src1);
  DSP_CHECK_PTR(src2);
  DSP_CHECK_PTR(dst);
  DSP_CHECK_ROI(roi);
  int wA, wB;
  if (!Weights(type, alpha1, alpha2, wA, wB)) return ippStsAlphaTypeErr;
  const int bytes = roi.width * n;
#if VANTOR_DSP_SSE2
  const TComposer composer(wA, wB);
#endif
  for (int y = 0; y < roi.height; ++y) {
    const Ipp8u* a = dsp::Row(src1, step1, y);
    const Ipp8u* b = dsp::Row(src2, step2, y);
    Ipp8u* d = dsp::Row(dst, dstStep, y);
    int i = 0;
#if VANTOR_DSP_SSE2
    for (; i + 16 <= bytes; i += 16) {
      __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), composer.Block(va, vb));
    }
#endif
    for (; i < bytes; ++i) d[i] = ComposeByte(a[i], b[i], wA, wB);
  }
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IPP_EXPORT IppStatus IPP_STDCALL ippiAlphaCompC_8u_C3R(const Ipp8u* pSrc1, int src1Step,
                                                       Ipp8u alpha1, const Ipp8u* pSrc2,
                                                       int src2Step, Ipp8u alpha2, Ipp8u* pDst,
                                                       int dstStep, IppiSize roiSize,
                                                       IppiAlphaType alphaType) {
  return AlphaCompC(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize,
                    alphaType, 3);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiAlphaCompC_8u_C4R(const Ipp8u* pSrc1, int src1Step,
                                                       Ipp8u alpha1, const Ipp8u* pSrc2,
                                                       int src2Step, Ipp8u alpha2, Ipp8u* pDst,
                                                       int dstStep, IppiSize roiSize,
                                                       IppiAlphaType alphaType) {
  return AlphaCompC(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize,
                    alphaType, 4);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiAlphaPremul_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep,
                                                          IppiSize roiSize) {
  DSP_CHECK_PTR(pSrcDst);
  DSP_CHECK_ROI(roiSize);
#if VANTOR_DSP_SSE2
  const __m128i z = _mm_setzero_si128();
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i round = _mm_set1_epi16(128);
  auto premul = [&](__m128i px) {  // two pixels in 16-bit lanes
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
    a = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), alpha255);  // alpha * 255 / 255 = alpha
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(px, a), round);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
#endif
  for (int y = 0; y < roiSize.height; ++y) {
    Ipp8u* p = dsp::Row(pSrcDst, srcDstStep, y);
    int x = 0;
#if VANTOR_DSP_SSE2
    for (; x + 4 <= roiSize.width; x += 4) {
      __m128i* q = reinterpret_cast<__m128i*>(p + 4 * x);
      __m128i v = _mm_loadu_si128(q);
      __m128i lo = premul(_mm_unpacklo_epi8(v, z));
      __m128i hi = premul(_mm_unpackhi_epi8(v, z));
      _mm_storeu_si128(q, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < roiSize.width; ++x) {
      Ipp8u* px = p + 4 * x;
      const int a = px[3];
      px[0] = static_cast<Ipp8u>(dsp::Div255Round(px[0] * a));
      px[1] = static_cast<Ipp8u>(dsp::Div255Round(px[1] * a));
      px[2] = static_cast<Ipp8u>(dsp::Div255Round(px[2] * a));
    }
  }
  return ippStsNoErr;
}

}  // extern "C"

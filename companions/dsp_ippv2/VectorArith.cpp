// Float vector arithmetic, thresholds, ramps, fixed-accuracy functions and the
// float-to-integer conversion.
//
// Arithmetic follows plain IEEE single precision, element by element, so the SSE2
// bodies and their scalar tails give bit-identical results; in-place forms read each
// element before writing it. Thresholds keep NaN elements unchanged (a NaN is neither
// greater nor less than the level). The fixed-accuracy functions exceed their
// guaranteed accuracy: square roots are correctly rounded, exp and atan are
// evaluated in double precision and rounded once. Square roots of negative numbers
// give NaN with the warning ippStsDomain; exp of a finite argument that overflows
// gives +inf with the warning ippStsOverflow. VectorSlope evaluates offset + slope*n
// in double precision and rounds once, so long ramps do not drift.
#include <cmath>
#include <limits>

#include "companions/dsp_ippv2/Kernels_p.h"

namespace {

// Applies op element-wise: vop on four floats at a time, sop on the tail.
template <class VOp, class SOp>
inline void Map1(const Ipp32f* src, Ipp32f* dst, int len, VOp vop, SOp sop) {
  int i = 0;
#if VANTOR_DSP_SSE2
  for (; i + 8 <= len; i += 8) {
    __m128 a = _mm_loadu_ps(src + i);
    __m128 b = _mm_loadu_ps(src + i + 4);
    _mm_storeu_ps(dst + i, vop(a));
    _mm_storeu_ps(dst + i + 4, vop(b));
  }
  for (; i + 4 <= len; i += 4) _mm_storeu_ps(dst + i, vop(_mm_loadu_ps(src + i)));
#else
  (void)vop;
#endif
  for (; i < len; ++i) dst[i] = sop(src[i]);
}

template <class VOp, class SOp>
inline void Map2(const Ipp32f* a, const Ipp32f* b, Ipp32f* dst, int len, VOp vop, SOp sop) {
  int i = 0;
#if VANTOR_DSP_SSE2
  for (; i + 4 <= len; i += 4)
    _mm_storeu_ps(dst + i, vop(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
#else
  (void)vop;
#endif
  for (; i < len; ++i) dst[i] = sop(a[i], b[i]);
}

#if VANTOR_DSP_SSE2
// x > level ? level : x, keeping NaN.
inline __m128 ClampAbove(__m128 x, __m128 level) {
  __m128 m = _mm_cmpgt_ps(x, level);
  return _mm_or_ps(_mm_and_ps(m, level), _mm_andnot_ps(m, x));
}
inline __m128 ClampBelow(__m128 x, __m128 level) {
  __m128 m = _mm_cmplt_ps(x, level);
  return _mm_or_ps(_mm_and_ps(m, level), _mm_andnot_ps(m, x));
}
#endif

IppStatus AddC(const Ipp32f* src, Ipp32f val, Ipp32f* dst, int len) {
  DSP_CHECK_PTR(src);
  DSP_CHECK_PTR(dst);
  DSP_CHECK_LEN(len);
#if VANTOR_DSP_SSE2
  __m128 v = _mm_set1_ps(val);
#endif
  Map1(src, dst, len,
#if VANTOR_DSP_SSE2
       [v](__m128 a) { return _mm_add_ps(a, v); },
#else
       0,
#endif
       [val](float a) { return a + val; });
  return ippStsNoErr;
}

IppStatus MulC(const Ipp32f* src, Ipp32f val, Ipp32f* dst, int len) {
  DSP_CHECK_PTR(src);
  DSP_CHECK_PTR(dst);
  DSP_CHECK_LEN(len);
#if VANTOR_DSP_SSE2
  __m128 v = _mm_set1_ps(val);
#endif
  Map1(src, dst, len,
#if VANTOR_DSP_SSE2
       [v](__m128 a) { return _mm_mul_ps(a, v); },
#else
       0,
#endif
       [val](float a) { return a * val; });
  return ippStsNoErr;
}

IppStatus SubCRev(const Ipp32f* src, Ipp32f val, Ipp32f* dst, int len) {
  DSP_CHECK_PTR(src);
  DSP_CHECK_PTR(dst);
  DSP_CHECK_LEN(len);
#if VANTOR_DSP_SSE2
  __m128 v = _mm_set1_ps(val);
#endif
  Map1(src, dst, len,
#if VANTOR_DSP_SSE2
       [v](__m128 a) { return _mm_sub_ps(v, a); },
#else
       0,
#endif
       [val](float a) { return val - a; });
  return ippStsNoErr;
}

IppStatus Sqr(const Ipp32f* src, Ipp32f* dst, int len) {
  DSP_CHECK_PTR(src);
  DSP_CHECK_PTR(dst);
  DSP_CHECK_LEN(len);
  Map1(src, dst, len,
#if VANTOR_DSP_SSE2
       [](__m128 a) { return _mm_mul_ps(a, a); },
#else
       0,
#endif
       [](float a) { return a * a; });
  return ippStsNoErr;
}

IppStatus Sqrt(const Ipp32f* src, Ipp32f* dst, int len) {
  DSP_CHECK_PTR(src);
  DSP_CHECK_PTR(dst);
  DSP_CHECK_LEN(len);
  // Each element is read once, before its result is stored: src may equal dst.
  bool negative = false;
  int i = 0;
#if VANTOR_DSP_SSE2
  const __m128 zero = _mm_setzero_ps();
  __m128 below = zero;
  for (; i + 4 <= len; i += 4) {
    __m128 x = _mm_loadu_ps(src + i);
    below = _mm_or_ps(below, _mm_cmplt_ps(x, zero));
    _mm_storeu_ps(dst + i, _mm_sqrt_ps(x));
  }
  negative = _mm_movemask_ps(below) != 0;
#endif
  for (; i < len; ++i) {
    float x = src[i];
    negative |= x < 0.0f;
    dst[i] = std::sqrt(x);
  }
  return negative ? ippStsDomain : ippStsNoErr;
}

IppStatus Threshold(const Ipp32f* src, Ipp32f* dst, int len, Ipp32f level, bool greater) {
  DSP_CHECK_PTR(src);
  DSP_CHECK_PTR(dst);
  DSP_CHECK_LEN(len);
#if VANTOR_DSP_SSE2
  __m128 l = _mm_set1_ps(level);
#endif
  if (greater)
    Map1(src, dst, len,
#if VANTOR_DSP_SSE2
         [l](__m128 a) { return ClampAbove(a, l); },
#else
         0,
#endif
         [level](float a) { return a > level ? level : a; });
  else
    Map1(src, dst, len,
#if VANTOR_DSP_SSE2
         [l](__m128 a) { return ClampBelow(a, l); },
#else
         0,
#endif
         [level](float a) { return a < level ? level : a; });
  return ippStsNoErr;
}

// Rounds a double to an integer value by the given mode, without touching the
// processor's rounding mode.
inline double RoundBy(double x, IppRoundMode mode) {
  switch (mode) {
    case ippRndZero:
      return std::trunc(x);
    case ippRndFinancial: {  // half away from zero
      double r = std::floor(std::fabs(x) + 0.5);
      return std::copysign(r, x);
    }
    default: {  // nearest, ties to even
      double f = std::floor(x);
      double d = x - f;
      if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
      return f;
    }
  }
}

}  // namespace

extern "C" {

IPP_EXPORT IppStatus IPP_STDCALL ippsAddC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst,
                                              int len) {
  return AddC(pSrc, val, pDst, len);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsAddC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  return AddC(pSrcDst, val, pSrcDst, len);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsMulC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst,
                                              int len) {
  return MulC(pSrc, val, pDst, len);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  return MulC(pSrcDst, val, pSrcDst, len);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsSubCRev_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst,
                                                 int len) {
  return SubCRev(pSrc, val, pDst, len);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsSubCRev_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
  return SubCRev(pSrcDst, val, pSrcDst, len);
}

IPP_EXPORT IppStatus IPP_STDCALL ippsSub_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pSrcDst);
  DSP_CHECK_LEN(len);
  Map2(pSrc, pSrcDst, pSrcDst, len,
#if VANTOR_DSP_SSE2
       [](__m128 a, __m128 b) { return _mm_sub_ps(b, a); },
#else
       0,
#endif
       [](float a, float b) { return b - a; });
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsMul_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2,
                                             Ipp32f* pDst, int len) {
  DSP_CHECK_PTR(pSrc1);
  DSP_CHECK_PTR(pSrc2);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  Map2(pSrc1, pSrc2, pDst, len,
#if VANTOR_DSP_SSE2
       [](__m128 a, __m128 b) { return _mm_mul_ps(a, b); },
#else
       0,
#endif
       [](float a, float b) { return a * b; });
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
  return ippsMul_32f(pSrc, pSrcDst, pSrcDst, len);
}

IPP_EXPORT IppStatus IPP_STDCALL ippsSqr_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
  return Sqr(pSrc, pDst, len);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsSqr_32f_I(Ipp32f* pSrcDst, int len) {
  return Sqr(pSrcDst, pSrcDst, len);
}

IPP_EXPORT IppStatus IPP_STDCALL ippsSqrt_32f_A11(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
  return Sqrt(pSrc, pDst, len);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsSqrt_32f_A21(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
  return Sqrt(pSrc, pDst, len);
}

IPP_EXPORT IppStatus IPP_STDCALL ippsExp_32f_A11(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  bool overflow = false;
  for (int i = 0; i < len; ++i) {
    float x = pSrc[i];
    float r = static_cast<float>(std::exp(static_cast<double>(x)));
    overflow |= std::isinf(r) && std::isfinite(x);
    pDst[i] = r;
  }
  return overflow ? ippStsOverflow : ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsAtan_32f_A11(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  for (int i = 0; i < len; ++i)
    pDst[i] = static_cast<float>(std::atan(static_cast<double>(pSrc[i])));
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsVectorSlope_32f(Ipp32f* pDst, int len, Ipp32f offset,
                                                     Ipp32f slope) {
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  const double o = offset, s = slope;
  int i = 0;
#if VANTOR_DSP_SSE2
  const __m128d vo = _mm_set1_pd(o), vs = _mm_set1_pd(s), step = _mm_set1_pd(4.0);
  __m128d n01 = _mm_set_pd(1.0, 0.0), n23 = _mm_set_pd(3.0, 2.0);
  for (; i + 4 <= len; i += 4) {
    __m128 lo = _mm_cvtpd_ps(_mm_add_pd(vo, _mm_mul_pd(vs, n01)));
    __m128 hi = _mm_cvtpd_ps(_mm_add_pd(vo, _mm_mul_pd(vs, n23)));
    _mm_storeu_ps(pDst + i, _mm_movelh_ps(lo, hi));
    n01 = _mm_add_pd(n01, step);
    n23 = _mm_add_pd(n23, step);
  }
#endif
  for (; i < len; ++i) pDst[i] = static_cast<float>(o + s * static_cast<double>(i));
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsThreshold_GT_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len,
                                                      Ipp32f level) {
  return Threshold(pSrc, pDst, len, level, true);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsThreshold_GT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
  return Threshold(pSrcDst, pSrcDst, len, level, true);
}
IPP_EXPORT IppStatus IPP_STDCALL ippsThreshold_LT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
  return Threshold(pSrcDst, pSrcDst, len, level, false);
}

IPP_EXPORT IppStatus IPP_STDCALL ippsThreshold_GT_32s_I(Ipp32s* pSrcDst, int len, Ipp32s level) {
  DSP_CHECK_PTR(pSrcDst);
  DSP_CHECK_LEN(len);
  int i = 0;
#if VANTOR_DSP_SSE2
  const __m128i l = _mm_set1_epi32(level);
  for (; i + 4 <= len; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(pSrcDst + i);
    __m128i x = _mm_loadu_si128(p);
    __m128i m = _mm_cmpgt_epi32(x, l);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(m, l), _mm_andnot_si128(m, x)));
  }
#endif
  for (; i < len; ++i)
    if (pSrcDst[i] > level) pSrcDst[i] = level;
  return ippStsNoErr;
}

// The value times 2^-scaleFactor, rounded by rndMode (ippRndNear: ties to even;
// ippRndZero: toward zero; ippRndFinancial: ties away from zero), saturated to the
// 32-bit range. NaN converts to 0. Other modes answer ippStsRoundModeNotSupportedErr.
IPP_EXPORT IppStatus IPP_STDCALL ippsConvert_32f32s_Sfs(const Ipp32f* pSrc, Ipp32s* pDst, int len,
                                                        IppRoundMode rndMode, int scaleFactor) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  if (rndMode != ippRndZero && rndMode != ippRndNear && rndMode != ippRndFinancial)
    return ippStsRoundModeNotSupportedErr;
  // 2^-sf is exact in double for every useful sf; beyond +-1100 every finite float
  // becomes 0 or saturates, which the clamped exponent gives as well.
  int sf = scaleFactor < -1100 ? -1100 : (scaleFactor > 1100 ? 1100 : scaleFactor);
  for (int i = 0; i < len; ++i) {
    float x = pSrc[i];
    if (std::isnan(x)) {
      pDst[i] = 0;
      continue;
    }
    double v = RoundBy(std::ldexp(static_cast<double>(x), -sf), rndMode);
    if (v >= 2147483647.0)
      pDst[i] = std::numeric_limits<Ipp32s>::max();
    else if (v <= -2147483648.0)
      pDst[i] = std::numeric_limits<Ipp32s>::min();
    else
      pDst[i] = static_cast<Ipp32s>(v);
  }
  return ippStsNoErr;
}

}  // extern "C"

// Vector copy, move, fill, zero and the in-place OR with a constant.
//
// ippsCopy tolerates overlapping source and destination and then behaves like
// ippsMove (the result is the source as it was before the call), so no caller can
// get a half-copied block from an overlap it did not notice. The copies go through
// the C library's block move, which already uses the widest stores of the machine.
#include "companions/dsp_ippv2/Kernels_p.h"

extern "C" {

IPP_EXPORT IppStatus IPP_STDCALL ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  std::memmove(pDst, pSrc, static_cast<size_t>(len) * sizeof(Ipp32f));
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsCopy_32s(const Ipp32s* pSrc, Ipp32s* pDst, int len) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  std::memmove(pDst, pSrc, static_cast<size_t>(len) * sizeof(Ipp32s));
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsMove_8u(const Ipp8u* pSrc, Ipp8u* pDst, int len) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  std::memmove(pDst, pSrc, static_cast<size_t>(len));
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsZero_8u(Ipp8u* pDst, int len) {
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  std::memset(pDst, 0, static_cast<size_t>(len));
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) {
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  int i = 0;
#if VANTOR_DSP_SSE2
  const __m128i v = _mm_set1_epi32(val);
  for (; i + 8 <= len; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i + 4), v);
  }
#endif
  for (; i < len; ++i) pDst[i] = val;
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsSet_64s(Ipp64s val, Ipp64s* pDst, int len) {
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_LEN(len);
  int i = 0;
#if VANTOR_DSP_SSE2
  const __m128i v = _mm_set1_epi64x(val);
  for (; i + 4 <= len; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i + 2), v);
  }
#endif
  // 64-bit elements may sit on 4-byte boundaries in 32-bit programs.
  for (; i < len; ++i) std::memcpy(pDst + i, &val, sizeof val);
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippsOrC_32u_I(Ipp32u val, Ipp32u* pSrcDst, int len) {
  DSP_CHECK_PTR(pSrcDst);
  DSP_CHECK_LEN(len);
  int i = 0;
#if VANTOR_DSP_SSE2
  const __m128i v = _mm_set1_epi32(static_cast<int>(val));
  for (; i + 4 <= len; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(pSrcDst + i);
    _mm_storeu_si128(p, _mm_or_si128(_mm_loadu_si128(p), v));
  }
#endif
  for (; i < len; ++i) pSrcDst[i] |= val;
  return ippStsNoErr;
}

}  // extern "C"

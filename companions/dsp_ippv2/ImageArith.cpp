// In-place image arithmetic with a constant per channel and integer result scaling:
// p = saturate(round((p op value) * 2^-scaleFactor)), rounding to nearest with ties
// to even, saturating to 0..255; op is +, - (p - value) or *.
//
// Each channel's result depends only on its own byte, so the routines build one
// 256-entry table per channel and look every byte up; with scaleFactor 0, adding and
// subtracting use saturating SSE2 byte arithmetic directly. No step check is made
// (steps may be negative).
#include "companions/dsp_ippv2/Kernels_p.h"

namespace {

enum class Op { Add, Sub, Mul };

void BuildTable(Ipp8u* table, int value, Op op, int sf) {
  for (int p = 0; p < 256; ++p) {
    int64_t x = op == Op::Add ? p + value : (op == Op::Sub ? p - value : p * value);
    int64_t r = dsp::ScaleRoundEven(x, sf);
    table[p] = static_cast<Ipp8u>(r < 0 ? 0 : (r > 255 ? 255 : r));
  }
}

#if VANTOR_DSP_SSE2
// Saturating add or subtract of a repeating n-byte constant, 48 bytes per step.
int SaturatingRow(Ipp8u* p, int bytes, const Ipp8u* value, int n, bool add) {
  alignas(16) Ipp8u pattern[48];
  for (int k = 0; k < 48; ++k) pattern[k] = value[k % n];
  const __m128i v0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
  const __m128i v1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16));
  const __m128i v2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 32));
  int i = 0;
  for (; i + 48 <= bytes; i += 48) {
    __m128i* q = reinterpret_cast<__m128i*>(p + i);
    __m128i a = _mm_loadu_si128(q), b = _mm_loadu_si128(q + 1), c = _mm_loadu_si128(q + 2);
    if (add) {
      a = _mm_adds_epu8(a, v0);
      b = _mm_adds_epu8(b, v1);
      c = _mm_adds_epu8(c, v2);
    } else {
      a = _mm_subs_epu8(a, v0);
      b = _mm_subs_epu8(b, v1);
      c = _mm_subs_epu8(c, v2);
    }
    _mm_storeu_si128(q, a);
    _mm_storeu_si128(q + 1, b);
    _mm_storeu_si128(q + 2, c);
  }
  return i;  // bytes done; a multiple of 48, so the tail starts at channel 0
}
#endif

IppStatus ArithC(const Ipp8u* value, Ipp8u* image, int step, IppiSize roi, int sf, Op op, int n) {
  DSP_CHECK_PTR(value);
  DSP_CHECK_PTR(image);
  DSP_CHECK_ROI(roi);
  Ipp8u v[4];
  std::memcpy(v, value, static_cast<size_t>(n));
  Ipp8u table[4][256];
  for (int c = 0; c < n; ++c) BuildTable(table[c], v[c], op, sf);
  const int bytes = roi.width * n;
  for (int y = 0; y < roi.height; ++y) {
    Ipp8u* p = dsp::Row(image, step, y);
    int i = 0;
#if VANTOR_DSP_SSE2
    if (sf == 0 && op != Op::Mul) i = SaturatingRow(p, bytes, v, n, op == Op::Add);
#endif
    if (n == 3) {
      for (; i < bytes; i += 3) {
        p[i] = table[0][p[i]];
        p[i + 1] = table[1][p[i + 1]];
        p[i + 2] = table[2][p[i + 2]];
      }
    } else {
      for (; i < bytes; i += 4) {
        p[i] = table[0][p[i]];
        p[i + 1] = table[1][p[i + 1]];
        p[i + 2] = table[2][p[i + 2]];
        p[i + 3] = table[3][p[i + 3]];
      }
    }
  }
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IPP_EXPORT IppStatus IPP_STDCALL ippiAddC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst,
                                                     int srcDstStep, IppiSize roiSize,
                                                     int scaleFactor) {
  return ArithC(value, pSrcDst, srcDstStep, roiSize, scaleFactor, Op::Add, 3);
}
IPP_EXPORT IppStatus IPP_STDCALL ippiAddC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst,
                                                     int srcDstStep, IppiSize roiSize,
                                                     int scaleFactor) {
  return ArithC(value, pSrcDst, srcDstStep, roiSize, scaleFactor, Op::Add, 4);
}
IPP_EXPORT IppStatus IPP_STDCALL ippiSubC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst,
                                                     int srcDstStep, IppiSize roiSize,
                                                     int scaleFactor) {
  return ArithC(value, pSrcDst, srcDstStep, roiSize, scaleFactor, Op::Sub, 3);
}
IPP_EXPORT IppStatus IPP_STDCALL ippiSubC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst,
                                                     int srcDstStep, IppiSize roiSize,
                                                     int scaleFactor) {
  return ArithC(value, pSrcDst, srcDstStep, roiSize, scaleFactor, Op::Sub, 4);
}
IPP_EXPORT IppStatus IPP_STDCALL ippiMulC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst,
                                                     int srcDstStep, IppiSize roiSize,
                                                     int scaleFactor) {
  return ArithC(value, pSrcDst, srcDstStep, roiSize, scaleFactor, Op::Mul, 3);
}

}  // extern "C"

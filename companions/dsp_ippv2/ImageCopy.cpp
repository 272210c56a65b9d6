// Image fills, copies between channel layouts, and copies that add a border.
//
// pSrc and pDst point at the first pixel of the region of interest; steps are the
// byte distances between rows and may be negative (bottom-up images) where the
// routine does not document a step check. Layout choices:
//  - C3AC4R writes the three colour bytes of each destination pixel and leaves its
//    fourth byte as it was; AC4C3R drops the fourth source byte.
//  - C1C4R writes one channel of a four-channel image: pDst points at that channel's
//    byte of the first pixel, and each source byte goes to every fourth byte.
//  - CopyManaged gives the same pixels for every flag combination; the flags only
//    ask for cache behaviour.
//  - The border copies place the source block at (leftBorderWidth, topBorderHeight)
//    of the destination block; the right and bottom borders take the rest. Constant
//    borders are filled with value[]; replicated borders repeat the nearest edge
//    pixel of the source block (corners take the corner pixel).
// Rows are moved with the C library's block move, so a region may overlap itself
// within a row.
#include "companions/dsp_ippv2/Kernels_p.h"

namespace {

// Stores count pixels of n bytes (3 or 4) with the value's bytes.
void FillPixels(Ipp8u* dst, int count, const Ipp8u* value, int n) {
  int i = 0;
#if VANTOR_DSP_SSE2
  if (count >= 16) {
    // 48 bytes hold 16 pixels of three bytes or 12 of four: a whole number of pixels.
    alignas(16) Ipp8u pattern[48];
    for (int k = 0; k < 48; ++k) pattern[k] = value[k % n];
    const int perBlock = 48 / n;
    const __m128i p0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
    const __m128i p1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16));
    const __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 32));
    for (; i + perBlock <= count; i += perBlock) {
      Ipp8u* d = dst + static_cast<size_t>(i) * n;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), p0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), p1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), p2);
    }
  }
#endif
  for (; i < count; ++i) std::memcpy(dst + static_cast<size_t>(i) * n, value, static_cast<size_t>(n));
}

IppStatus CopyRows(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, int n) {
  DSP_CHECK_PTR(src);
  DSP_CHECK_PTR(dst);
  DSP_CHECK_ROI(roi);
  const size_t bytes = static_cast<size_t>(roi.width) * n;
  for (int y = 0; y < roi.height; ++y)
    std::memmove(dsp::Row(dst, dstStep, y), dsp::Row(src, srcStep, y), bytes);
  return ippStsNoErr;
}

template <bool Replicate>
IppStatus CopyBorder(const Ipp8u* src, int srcStep, IppiSize srcRoi, Ipp8u* dst, int dstStep,
                     IppiSize dstRoi, int top, int left, const Ipp8u* value, int n) {
  DSP_CHECK_PTR(src);
  DSP_CHECK_PTR(dst);
  if (!Replicate) DSP_CHECK_PTR(value);
  DSP_CHECK_ROI(srcRoi);
  DSP_CHECK_ROI(dstRoi);
  if (top < 0 || left < 0) return ippStsSizeErr;
  if (dstRoi.width - left < srcRoi.width || dstRoi.height - top < srcRoi.height)
    return ippStsSizeErr;
  if (srcStep <= 0 || dstStep <= 0) return ippStsStepErr;
  const int right = dstRoi.width - srcRoi.width - left;
  const int bottom = dstRoi.height - srcRoi.height - top;
  const size_t rowBytes = static_cast<size_t>(srcRoi.width) * n;
  Ipp8u constant[4] = {};  // a copy: value may lie inside the destination
  if (!Replicate) std::memcpy(constant, value, static_cast<size_t>(n));
  for (int y = 0; y < dstRoi.height; ++y) {
    Ipp8u* d = dsp::Row(dst, dstStep, y);
    const bool inside = y >= top && y < dstRoi.height - bottom;
    if (!Replicate && !inside) {
      FillPixels(d, dstRoi.width, constant, n);
      continue;
    }
    int sy = y - top;
    sy = sy < 0 ? 0 : (sy >= srcRoi.height ? srcRoi.height - 1 : sy);
    const Ipp8u* s = dsp::Row(src, srcStep, sy);
    const Ipp8u* leftValue = Replicate ? s : constant;
    const Ipp8u* rightValue = Replicate ? s + rowBytes - n : constant;
    FillPixels(d, left, leftValue, n);
    std::memmove(d + static_cast<size_t>(left) * n, s, rowBytes);
    FillPixels(d + static_cast<size_t>(left) * n + rowBytes, right, rightValue, n);
  }
  return ippStsNoErr;
}

// Copies the first Channels bytes of every pixel between layouts with other pixel sizes;
// the destination's other bytes (alpha of a four-channel image) are left as they are.
template <int SrcPixel, int DstPixel, int Channels>
IppStatus CopyPixelChannels(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                            IppiSize roiSize) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_ROI(roiSize);
  for (int y = 0; y < roiSize.height; ++y) {
    const Ipp8u* s = dsp::Row(pSrc, srcStep, y);
    Ipp8u* d = dsp::Row(pDst, dstStep, y);
    for (int x = 0; x < roiSize.width; ++x, s += SrcPixel, d += DstPixel)
      for (int c = 0; c < Channels; ++c) d[c] = s[c];
  }
  return ippStsNoErr;
}

}  // namespace

extern "C" {

IPP_EXPORT IppStatus IPP_STDCALL ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep,
                                                IppiSize roiSize) {
  DSP_CHECK_PTR(value);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_ROI(roiSize);
  const Ipp8u v[3] = {value[0], value[1], value[2]};  // value may lie inside the image
  for (int y = 0; y < roiSize.height; ++y)
    FillPixels(dsp::Row(pDst, dstStep, y), roiSize.width, v, 3);
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                                 int dstStep, IppiSize roiSize) {
  return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 3);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                                 int dstStep, IppiSize roiSize) {
  return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 4);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopyManaged_8u_C1R(const Ipp8u* pSrc, int srcStep,
                                                        Ipp8u* pDst, int dstStep,
                                                        IppiSize roiSize, int flags) {
  (void)flags;
  return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 1);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                                    int dstStep, IppiSize roiSize) {
  return CopyPixelChannels<3, 4, 3>(pSrc, srcStep, pDst, dstStep, roiSize);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                                    int dstStep, IppiSize roiSize) {
  return CopyPixelChannels<4, 3, 3>(pSrc, srcStep, pDst, dstStep, roiSize);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopy_8u_C1C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                                   int dstStep, IppiSize roiSize) {
  return CopyPixelChannels<1, 4, 1>(pSrc, srcStep, pDst, dstStep, roiSize);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopyConstBorder_8u_C3R(const Ipp8u* pSrc, int srcStep,
                                                            IppiSize srcRoiSize, Ipp8u* pDst,
                                                            int dstStep, IppiSize dstRoiSize,
                                                            int topBorderHeight,
                                                            int leftBorderWidth,
                                                            const Ipp8u value[3]) {
  return CopyBorder<false>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight,
                           leftBorderWidth, value, 3);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopyConstBorder_8u_C4R(const Ipp8u* pSrc, int srcStep,
                                                            IppiSize srcRoiSize, Ipp8u* pDst,
                                                            int dstStep, IppiSize dstRoiSize,
                                                            int topBorderHeight,
                                                            int leftBorderWidth,
                                                            const Ipp8u value[4]) {
  return CopyBorder<false>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight,
                           leftBorderWidth, value, 4);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopyReplicateBorder_8u_C3R(const Ipp8u* pSrc, int srcStep,
                                                                IppiSize srcRoiSize, Ipp8u* pDst,
                                                                int dstStep, IppiSize dstRoiSize,
                                                                int topBorderHeight,
                                                                int leftBorderWidth) {
  return CopyBorder<true>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight,
                          leftBorderWidth, nullptr, 3);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiCopyReplicateBorder_8u_C4R(const Ipp8u* pSrc, int srcStep,
                                                                IppiSize srcRoiSize, Ipp8u* pDst,
                                                                int dstStep, IppiSize dstRoiSize,
                                                                int topBorderHeight,
                                                                int leftBorderWidth) {
  return CopyBorder<true>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight,
                          leftBorderWidth, nullptr, 4);
}

}  // extern "C"

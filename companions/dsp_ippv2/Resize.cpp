// Square-pixel resize of 8-bit images with one, three or four channels, and the size
// query of its work buffer.
//
// Geometry. Pixel i covers [i, i + 1). A source point X maps to X' = xFactor * X +
// xShift (likewise for y). The source region is srcROI clipped to the image; it maps
// to [X0, X1) in the destination, which is clipped to dstROI. A destination pixel is
// written when its centre lies inside [X0, X1); with IPPI_SMOOTH_EDGE or
// IPPI_SUBPIXEL_EDGE (both mean the same here) every pixel that the mapped region
// touches is written, and a partly covered one becomes coverage * sample + (1 -
// coverage) * its old value. Destination pixel j samples the source at
// u = (j + 0.5 - xShift) / xFactor - 0.5 in pixel-centre coordinates; source pixels
// outside the region repeat the region's edge pixels.
//
// Interpolation (the standard constants):
//  - IPPI_INTER_NN: the source pixel that contains the mapped centre.
//  - IPPI_INTER_LINEAR: the two nearest pixels per axis.
//  - IPPI_INTER_CUBIC: cubic convolution with a = -0.5 (the interpolating
//    Catmull-Rom cubic, equal to CUBIC2P_CATMULLROM); CUBIC2P_BSPLINE (B 1, C 0) and
//    CUBIC2P_B05C03 (B 1/2, C 3/10) are the Mitchell-Netravali cubics with those B, C.
//  - IPPI_INTER_LANCZOS: three-lobed Lanczos (six taps per axis).
//  - IPPI_INTER_SUPER: the exact area average of the destination pixel's footprint,
//    for reduction and enlargement alike.
//  - IPPI_ANTIALIASING with LINEAR, the cubics or LANCZOS: on an axis that shrinks, the
//    kernel is widened by 1 / factor. With NN or SUPER it has no meaning: the resize is
//    done and the warning ippStsNoAntialiasing is returned.
// Weights are normalized to sum 1, so a uniform image stays uniform in every mode.
// Results are rounded to nearest (halves up) and saturated to 0..255; the routine
// runs with round-to-nearest whatever the caller's modes are.
//
// Arguments: factors outside 1e-10 .. 1e10 (and non-finite ones) are refused with
// ippStsResizeFactorErr, non-finite shifts with ippStsBadArgErr; a source region
// outside the image gives the warning ippStsWrongIntersectROI; destination pixels
// left of or above the image origin are never written; a mapped region that misses
// the destination region writes nothing.
//
// Hot path: separable, vertical pass first. For each destination row the weighted
// sum of its source rows is formed for the needed source columns in a float row
// (SSE2, four bytes per step), then each destination pixel is the weighted sum of
// its columns of that row (one SSE2 register per pixel for three and four channels).
// Nearest neighbour copies bytes without arithmetic. The work buffer holds the tap
// tables of both axes and the float row; ippiResizeGetBufSize bounds them from the
// two regions alone, for any factors.
#include <cmath>
#include <cstdint>

#include "companions/dsp_ippv2/Kernels_p.h"

namespace {

constexpr int kEdgeFlags = IPPI_SMOOTH_EDGE | IPPI_SUBPIXEL_EDGE;
constexpr int kAllFlags = kEdgeFlags | IPPI_ANTIALIASING;
constexpr double kMaxRadius = 3.0;  // Lanczos

struct TTap {  // the taps of one destination pixel on one axis
  int Start;   // first source index (inside the source region)
  int Count;
  int Weights;     // offset of the first weight in the axis's weight array
  float Coverage;  // 1 inside, less on a smoothed edge
};

// Per-axis tap-table capacity for any factor (see the bound in AxisTaps).
int64_t MaxWeights(int64_t srcLen, int64_t dstLen) {
  return static_cast<int64_t>(2 * kMaxRadius + 2) * dstLen +
         static_cast<int64_t>(8 * kMaxRadius + 2) * srcLen + 16;
}

size_t Align16(size_t v) { return (v + 15) & ~size_t(15); }

struct TLayout {
  size_t TapsX, TapsY, WeightsX, WeightsY, Row, Total;
};

TLayout Layout(int64_t srcW, int64_t srcH, int64_t dstW, int64_t dstH, int n) {
  TLayout l{};
  size_t at = 0;
  l.TapsX = at;
  at += Align16(static_cast<size_t>(dstW) * sizeof(TTap));
  l.TapsY = at;
  at += Align16(static_cast<size_t>(dstH) * sizeof(TTap));
  l.WeightsX = at;
  at += Align16(static_cast<size_t>(MaxWeights(srcW, dstW)) * sizeof(float));
  l.WeightsY = at;
  at += Align16(static_cast<size_t>(MaxWeights(srcH, dstH)) * sizeof(float));
  l.Row = at;
  at += Align16((static_cast<size_t>(srcW) * n + 4) * sizeof(float));
  l.Total = at + 16;  // room to align the caller's pointer
  return l;
}

// Total in 64 bits, to reject sizes that do not fit an int.
int64_t LayoutTotal64(int64_t srcW, int64_t srcH, int64_t dstW, int64_t dstH, int n) {
  auto a16 = [](int64_t v) { return (v + 15) & ~int64_t(15); };
  return a16(dstW * int64_t(sizeof(TTap))) + a16(dstH * int64_t(sizeof(TTap))) +
         a16(MaxWeights(srcW, dstW) * 4) + a16(MaxWeights(srcH, dstH) * 4) +
         a16((srcW * n + 4) * 4) + 16;
}

bool ValidInterpolation(int interpolation) {
  if (interpolation & ~(kAllFlags | 0xFF)) return false;
  switch (interpolation & 0xFF) {
    case IPPI_INTER_NN:
    case IPPI_INTER_LINEAR:
    case IPPI_INTER_CUBIC:
    case IPPI_INTER_CUBIC2P_BSPLINE:
    case IPPI_INTER_CUBIC2P_CATMULLROM:
    case IPPI_INTER_CUBIC2P_B05C03:
    case IPPI_INTER_SUPER:
    case IPPI_INTER_LANCZOS:
      return true;
    default:
      return false;
  }
}

double Cubic(double x, double B, double C) {
  x = std::fabs(x);
  if (x < 1)
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  return 0;
}

double Lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-12) return 1;
  if (x >= 3) return 0;
  const double pi = 3.14159265358979323846;
  return 3 * std::sin(pi * x) * std::sin(pi * x / 3) / (pi * pi * x * x);
}

struct TKernel {
  int Mode;
  double Radius;
  double Eval(double x) const {
    switch (Mode) {
      case IPPI_INTER_LINEAR: {
        double a = std::fabs(x);
        return a < 1 ? 1 - a : 0;
      }
      case IPPI_INTER_CUBIC:
      case IPPI_INTER_CUBIC2P_CATMULLROM:
        return Cubic(x, 0, 0.5);
      case IPPI_INTER_CUBIC2P_BSPLINE:
        return Cubic(x, 1, 0);
      case IPPI_INTER_CUBIC2P_B05C03:
        return Cubic(x, 0.5, 0.3);
      case IPPI_INTER_LANCZOS:
        return Lanczos3(x);
      default:
        return 0;
    }
  }
};

TKernel KernelFor(int mode) {
  switch (mode) {
    case IPPI_INTER_LINEAR: return {mode, 1};
    case IPPI_INTER_LANCZOS: return {mode, 3};
    case IPPI_INTER_NN:
    case IPPI_INTER_SUPER: return {mode, 0.5};
    default: return {mode, 2};
  }
}

// One axis: which destination pixels are written and the taps of each.
struct TAxis {
  int First = 0, Count = 0;  // destination pixels [First, First + Count)
  TTap* Taps = nullptr;
  float* Weights = nullptr;
  int UsedLo = 0, UsedHi = 0;  // source indices any tap reads, [UsedLo, UsedHi]
};

// Fills the axis: which destination pixels are written and their taps. Taps beyond
// the region fold onto its edge pixels, so every pixel's taps are contiguous inside
// it. The weight count stays within MaxWeights: with a factor f >= 1 a pixel has at
// most 2R + 1 taps; when shrinking, at most min(L, 2R / f + 1) for about f * L + 3
// written pixels (L the region length), which is at most (8R + 1) L + 3 in all.
bool AxisTaps(TAxis& ax, int s0, int s1, int d0, int d1, double f, double shift, int mode,
              bool antialias, bool smooth, TTap* taps, float* weights, int64_t weightCap) {
  const double X0 = s0 * f + shift, X1 = s1 * f + shift;
  double lo = smooth ? std::floor(X0) : std::ceil(X0 - 0.5);
  double hi = smooth ? std::ceil(X1) : std::ceil(X1 - 0.5);  // exclusive
  lo = lo < d0 ? d0 : lo;
  hi = hi > d1 ? d1 : hi;
  if (!(hi > lo)) return false;
  ax.First = static_cast<int>(lo);
  ax.Count = static_cast<int>(hi - lo);
  ax.Taps = taps;
  ax.Weights = weights;
  ax.UsedLo = s1;
  ax.UsedHi = s0 - 1;
  const TKernel kernel = KernelFor(mode);
  const double length = s1 - s0;
  // Widening stops where the kernel spans the region plus its radius on each side:
  // shrinking further than that (to below about a pixel) weighs the region as at
  // that limit.
  double scale = (antialias && f < 1) ? f : 1.0;
  if (scale < kernel.Radius / (length + 2 * kernel.Radius))
    scale = kernel.Radius / (length + 2 * kernel.Radius);
  const double support = kernel.Radius / scale;
  int64_t used = 0;
  for (int p = 0; p < ax.Count; ++p) {
    const int j = ax.First + p;
    TTap& tap = taps[p];
    const double cover = std::fmin(j + 1.0, X1) - std::fmax(static_cast<double>(j), X0);
    tap.Coverage = (!smooth || cover >= 1) ? 1.0f : static_cast<float>(cover < 0 ? 0 : cover);
    tap.Weights = static_cast<int>(used);
    float* out = weights + used;
    if (mode == IPPI_INTER_NN) {
      double i = std::floor((j + 0.5 - shift) / f);
      i = i < s0 ? s0 : (i > s1 - 1 ? s1 - 1 : i);
      tap.Start = static_cast<int>(i);
      tap.Count = 1;
      if (used + 1 > weightCap) return false;
      out[0] = 1;
    } else if (mode == IPPI_INTER_SUPER) {
      // The footprint [a, b) in source edge coordinates; the first and last region
      // pixels extend to infinity, which replicates them beyond the edges.
      const double a = (j - shift) / f, b = (j + 1 - shift) / f;
      double first = std::floor(a), last = std::ceil(b) - 1;
      first = first < s0 ? s0 : (first > s1 - 1 ? s1 - 1 : first);
      last = last > s1 - 1 ? s1 - 1 : (last < s0 ? s0 : last);
      if (last < first) last = first;
      tap.Start = static_cast<int>(first);
      tap.Count = static_cast<int>(last - first) + 1;
      if (used + tap.Count > weightCap) return false;
      const double len = b - a;
      for (int k = 0; k < tap.Count; ++k) {
        const int i = tap.Start + k;
        const double c0 = i == s0 ? -INFINITY : i, c1 = i == s1 - 1 ? INFINITY : i + 1.0;
        const double ov = std::fmin(b, c1) - std::fmax(a, c0);
        out[k] = static_cast<float>(ov > 0 ? ov / len : 0);
      }
    } else {
      double u = (j + 0.5 - shift) / f - 0.5;
      // Far beyond an edge everything folds onto the edge pixel: keep u near it.
      u = u < s0 - support - 1 ? s0 - support - 1 : (u > s1 + support ? s1 + support : u);
      const double rawFirst = std::floor(u - support) + 1, rawLast = std::ceil(u + support) - 1;
      const int64_t rlo = static_cast<int64_t>(rawFirst);
      const int64_t k = static_cast<int64_t>(rawLast - rawFirst) + 1;
      int64_t a0 = rlo < s0 ? s0 : rlo, b0 = rlo + k - 1 >= s1 ? s1 - 1 : rlo + k - 1;
      if (a0 > b0) a0 = b0 = (rlo >= s1 ? s1 - 1 : s0);  // all of it beyond one edge
      tap.Start = static_cast<int>(a0);
      tap.Count = static_cast<int>(b0 - a0 + 1);
      if (used + tap.Count > weightCap) return false;
      double sum = 0;
      for (int64_t i = 0; i < k; ++i) sum += kernel.Eval((rlo + i - u) * scale);
      if (sum == 0) sum = 1;
      for (int i = 0; i < tap.Count; ++i) out[i] = 0;
      for (int64_t i = 0; i < k; ++i) {
        int64_t idx = rlo + i;
        idx = idx < a0 ? a0 : (idx > b0 ? b0 : idx);
        out[idx - a0] += static_cast<float>(kernel.Eval((rlo + i - u) * scale) / sum);
      }
    }
    used += tap.Count;
    if (tap.Start < ax.UsedLo) ax.UsedLo = tap.Start;
    if (tap.Start + tap.Count - 1 > ax.UsedHi) ax.UsedHi = tap.Start + tap.Count - 1;
  }
  return true;
}

inline Ipp8u ToByte(float v) {
  v = v < 0 ? 0 : (v > 255 ? 255 : v);
  return static_cast<Ipp8u>(static_cast<int>(v + 0.5f));
}

inline Ipp8u Blend(float sample, Ipp8u old, float cover) {
  return ToByte(cover * sample + (1 - cover) * old);
}

// Vertical pass: row[(x - lo) * n + c] = sum of w[k] * source row k, columns lo..hi.
void VerticalPass(const Ipp8u* src, int srcStep, const TTap& tap, const float* w, int lo, int hi,
                  int n, float* row) {
  const int count = (hi - lo + 1) * n;
  const Ipp8u* first = dsp::Row(src, srcStep, tap.Start) + static_cast<size_t>(lo) * n;
  int i = 0;
#if VANTOR_DSP_SSE2
  const __m128i z = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < tap.Count; ++k) {
      const Ipp8u* s = dsp::Row(first, srcStep, k) + i;
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      __m128i lo16 = _mm_unpacklo_epi8(v, z), hi16 = _mm_unpackhi_epi8(v, z);
      const __m128 wk = _mm_set1_ps(w[k]);
      a0 = _mm_add_ps(a0, _mm_mul_ps(wk, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo16, z))));
      a1 = _mm_add_ps(a1, _mm_mul_ps(wk, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo16, z))));
      a2 = _mm_add_ps(a2, _mm_mul_ps(wk, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi16, z))));
      a3 = _mm_add_ps(a3, _mm_mul_ps(wk, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi16, z))));
    }
    _mm_storeu_ps(row + i, a0);
    _mm_storeu_ps(row + i + 4, a1);
    _mm_storeu_ps(row + i + 8, a2);
    _mm_storeu_ps(row + i + 12, a3);
  }
#endif
  for (; i < count; ++i) {
    float acc = 0;
    for (int k = 0; k < tap.Count; ++k) acc += w[k] * dsp::Row(first, srcStep, k)[i];
    row[i] = acc;
  }
  row[count] = 0;  // slack read by three-channel pixels
}

// Horizontal pass of one destination row.
void HorizontalPass(const float* row, int lo, const TAxis& ax, int n, Ipp8u* out, float coverY) {
  for (int p = 0; p < ax.Count; ++p) {
    const TTap& tap = ax.Taps[p];
    const float* w = ax.Weights + tap.Weights;
    const float* s = row + static_cast<size_t>(tap.Start - lo) * n;
    Ipp8u* o = out + static_cast<size_t>(p) * n;
    const float cover = tap.Coverage * coverY;
    float v[4];
#if VANTOR_DSP_SSE2
    if (n >= 3) {
      __m128 acc = _mm_setzero_ps();
      for (int k = 0; k < tap.Count; ++k)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(s + k * n)));
      _mm_storeu_ps(v, acc);
    } else
#endif
    {
      for (int c = 0; c < n; ++c) {
        float acc = 0;
        for (int k = 0; k < tap.Count; ++k) acc += w[k] * s[k * n + c];
        v[c] = acc;
      }
    }
    if (cover >= 1) {
      for (int c = 0; c < n; ++c) o[c] = ToByte(v[c]);
    } else {
      for (int c = 0; c < n; ++c) o[c] = Blend(v[c], o[c], cover);
    }
  }
}

IppStatus Resize(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst,
                 int dstStep, IppiRect dstROI, double xFactor, double yFactor, double xShift,
                 double yShift, int interpolation, Ipp8u* pBuffer, int n) {
  DSP_CHECK_PTR(pSrc);
  DSP_CHECK_PTR(pDst);
  DSP_CHECK_PTR(pBuffer);
  DSP_CHECK_ROI(srcSize);
  if (srcROI.width <= 0 || srcROI.height <= 0 || dstROI.width <= 0 || dstROI.height <= 0)
    return ippStsSizeErr;
  // Factors beyond 1e-10 .. 1e10 are refused as well: their footprints leave the
  // range where the tap arithmetic is exact.
  if (!(xFactor >= 1e-10 && xFactor <= 1e10) || !(yFactor >= 1e-10 && yFactor <= 1e10))
    return ippStsResizeFactorErr;
  if (!ValidInterpolation(interpolation)) return ippStsInterpolationErr;
  if (!std::isfinite(xShift) || !std::isfinite(yShift)) return ippStsBadArgErr;
  const dsp::TNearestRounding nearest;  // weights and sums must not follow the caller's modes
  const int mode = interpolation & 0xFF;
  const bool smooth = (interpolation & kEdgeFlags) != 0;
  bool antialias = (interpolation & IPPI_ANTIALIASING) != 0;
  IppStatus status = ippStsNoErr;
  if (antialias && (mode == IPPI_INTER_NN || mode == IPPI_INTER_SUPER)) {
    antialias = false;
    status = ippStsNoAntialiasing;
  }

  // The source region inside the image.
  const int64_t sx0 = srcROI.x < 0 ? 0 : srcROI.x, sy0 = srcROI.y < 0 ? 0 : srcROI.y;
  int64_t sx1 = static_cast<int64_t>(srcROI.x) + srcROI.width;
  int64_t sy1 = static_cast<int64_t>(srcROI.y) + srcROI.height;
  sx1 = sx1 > srcSize.width ? srcSize.width : sx1;
  sy1 = sy1 > srcSize.height ? srcSize.height : sy1;
  if (sx1 <= sx0 || sy1 <= sy0) return ippStsWrongIntersectROI;
  // The destination region: pixels left of or above the image origin do not exist.
  const int64_t dx0 = dstROI.x < 0 ? 0 : dstROI.x, dy0 = dstROI.y < 0 ? 0 : dstROI.y;
  const int64_t dx1 = static_cast<int64_t>(dstROI.x) + dstROI.width;
  const int64_t dy1 = static_cast<int64_t>(dstROI.y) + dstROI.height;
  if (dx1 <= dx0 || dy1 <= dy0) return status;

  // The buffer was sized for the caller's regions, which contain the clipped ones.
  const TLayout l = Layout(srcROI.width, srcROI.height, dstROI.width, dstROI.height, n);
  Ipp8u* base = reinterpret_cast<Ipp8u*>((reinterpret_cast<uintptr_t>(pBuffer) + 15) & ~uintptr_t(15));
  TTap* tapsX = reinterpret_cast<TTap*>(base + l.TapsX);
  TTap* tapsY = reinterpret_cast<TTap*>(base + l.TapsY);
  float* weightsX = reinterpret_cast<float*>(base + l.WeightsX);
  float* weightsY = reinterpret_cast<float*>(base + l.WeightsY);
  float* row = reinterpret_cast<float*>(base + l.Row);

  TAxis ax, ay;
  if (!AxisTaps(ax, static_cast<int>(sx0), static_cast<int>(sx1), static_cast<int>(dx0),
                static_cast<int>(dx1), xFactor, xShift, mode, antialias, smooth, tapsX, weightsX,
                MaxWeights(srcROI.width, dstROI.width)))
    return status;
  if (!AxisTaps(ay, static_cast<int>(sy0), static_cast<int>(sy1), static_cast<int>(dy0),
                static_cast<int>(dy1), yFactor, yShift, mode, antialias, smooth, tapsY, weightsY,
                MaxWeights(srcROI.height, dstROI.height)))
    return status;

  for (int q = 0; q < ay.Count; ++q) {
    const TTap& ty = ay.Taps[q];
    Ipp8u* out = dsp::Row(pDst, dstStep, ay.First + q) + static_cast<size_t>(ax.First) * n;
    if (mode == IPPI_INTER_NN && ty.Coverage >= 1) {
      const Ipp8u* s = dsp::Row(pSrc, srcStep, ty.Start);
      for (int p = 0; p < ax.Count; ++p) {
        const TTap& tx = ax.Taps[p];
        const Ipp8u* px = s + static_cast<size_t>(tx.Start) * n;
        Ipp8u* o = out + static_cast<size_t>(p) * n;
        if (tx.Coverage >= 1) {
          for (int c = 0; c < n; ++c) o[c] = px[c];
        } else {
          for (int c = 0; c < n; ++c) o[c] = Blend(px[c], o[c], tx.Coverage);
        }
      }
      continue;
    }
    VerticalPass(pSrc, srcStep, ty, ay.Weights + ty.Weights, ax.UsedLo, ax.UsedHi, n, row);
    HorizontalPass(row, ax.UsedLo, ax, n, out, ty.Coverage);
  }
  return status;
}

}  // namespace

extern "C" {

// The size covers the tap tables of both axes for any factor and one float row of
// the source region; it does not depend on the interpolation mode.
IPP_EXPORT IppStatus IPP_STDCALL ippiResizeGetBufSize(IppiRect srcROI, IppiRect dstROI,
                                                      int nChannel, int interpolation,
                                                      int* pSize) {
  DSP_CHECK_PTR(pSize);
  if (srcROI.width <= 0 || srcROI.height <= 0 || dstROI.width <= 0 || dstROI.height <= 0)
    return ippStsSizeErr;
  if (nChannel != 1 && nChannel != 3 && nChannel != 4) return ippStsNumChannelsErr;
  if (!ValidInterpolation(interpolation)) return ippStsInterpolationErr;
  const int64_t total =
      LayoutTotal64(srcROI.width, srcROI.height, dstROI.width, dstROI.height, nChannel);
  if (total > 0x7FFFFFFF) return ippStsSizeErr;
  *pSize = static_cast<int>(total);
  const int mode = interpolation & 0xFF;
  if ((interpolation & IPPI_ANTIALIASING) && (mode == IPPI_INTER_NN || mode == IPPI_INTER_SUPER))
    return ippStsNoAntialiasing;
  return ippStsNoErr;
}

IPP_EXPORT IppStatus IPP_STDCALL ippiResizeSqrPixel_8u_C1R(
    const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst, int dstStep,
    IppiRect dstROI, double xFactor, double yFactor, double xShift, double yShift,
    int interpolation, Ipp8u* pBuffer) {
  return Resize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift,
                yShift, interpolation, pBuffer, 1);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiResizeSqrPixel_8u_C3R(
    const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst, int dstStep,
    IppiRect dstROI, double xFactor, double yFactor, double xShift, double yShift,
    int interpolation, Ipp8u* pBuffer) {
  return Resize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift,
                yShift, interpolation, pBuffer, 3);
}

IPP_EXPORT IppStatus IPP_STDCALL ippiResizeSqrPixel_8u_C4R(
    const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI, Ipp8u* pDst, int dstStep,
    IppiRect dstROI, double xFactor, double yFactor, double xShift, double yShift,
    int interpolation, Ipp8u* pBuffer) {
  return Resize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift,
                yShift, interpolation, pBuffer, 4);
}

}  // extern "C"

/*
 * Computes copies, fills, blends, filters and resizes of 8-bit interleaved pixels, and two float
 * row operations, one element at a time. The functions are independent and keep no state; the
 * caller owns the buffers and must size them, as nothing is checked here. Steps are in bytes, so
 * rows may be wider than their pixels. Integer rounding is spelled out in each pixel formula,
 * because the results are compared with the library's byte for byte or within one level.
 */
#include "bench/dsp/ScalarLoops.h"

#include <cmath>
#include <cstring>

namespace dspbench {

void ScalarCopyC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int w, int h) {
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(src + static_cast<intptr_t>(y) * srcStep);
    uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<intptr_t>(y) * dstStep);
    for (int x = 0; x < w; ++x) d[x] = s[x];
  }
}

void ScalarSetC3(const uint8_t value[3], uint8_t* dst, int step, int w, int h) {
  for (int y = 0; y < h; ++y) {
    uint8_t* d = dst + static_cast<intptr_t>(y) * step;
    for (int x = 0; x < w; ++x, d += 3) {
      d[0] = value[0];
      d[1] = value[1];
      d[2] = value[2];
    }
  }
}

void ScalarOverPremulC4(const uint8_t* a, const uint8_t* b, uint8_t* dst, int step, int w, int h,
                        int alpha1) {
  // A + (1 - alpha1) B, rounded once: (65025 A + 255 (255 - alpha1) B + 32512) / 65025.
  const int wB = (255 - alpha1) * 255;
  for (int y = 0; y < h; ++y) {
    const uint8_t* pa = a + static_cast<intptr_t>(y) * step;
    const uint8_t* pb = b + static_cast<intptr_t>(y) * step;
    uint8_t* d = dst + static_cast<intptr_t>(y) * step;
    for (int i = 0; i < w * 4; ++i) {
      // With alpha1 = 180, A = 100 and B = 200 the sum is 10360012, which divides to 159. The
      // largest possible sum, about 33.2 million, fits an int.
      int m = 65025 * pa[i] + wB * pb[i] + 32512;
      int r = m / 65025;
      // A is not scaled by alpha1, so the sum can pass 255: A = B = 255 at 180 gives 330.
      d[i] = static_cast<uint8_t>(r > 255 ? 255 : r);
    }
  }
}

void ScalarPremulAC4(uint8_t* p, int step, int w, int h) {
  for (int y = 0; y < h; ++y) {
    uint8_t* px = p + static_cast<intptr_t>(y) * step;
    for (int x = 0; x < w; ++x, px += 4) {
      const int a = px[3];
      for (int c = 0; c < 3; ++c) {
        // Divides by 255 with rounding, using shifts only: 200 at alpha 128 gives t = 25728, then
        // (25728 + 100) >> 8 = 100. Alpha itself is left as it was.
        int t = px[c] * a + 128;
        px[c] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
      }
    }
  }
}

// src and dst must be separate buffers: written in place, later pixels would average results
// instead of source values.
void ScalarBoxC4(const uint8_t* src, uint8_t* dst, int step, int w, int h, int mw, int mh) {
  const int ax = (mw - 1) / 2, ay = (mh - 1) / 2, area = mw * mh;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int j = 0; j < mh; ++j) {
          const uint8_t* row = src + static_cast<intptr_t>(y + j - ay) * step;
          for (int i = 0; i < mw; ++i) sum += row[(x + i - ax) * 4 + c];
        }
        // Rounds to nearest in integers: with area 9 a sum of 13 gives 35 / 18 = 1, and 14 gives
        // 37 / 18 = 2.
        dst[static_cast<intptr_t>(y) * step + x * 4 + c] = static_cast<uint8_t>((2 * sum + area) / (2 * area));
      }
}

void ScalarLinearResizeC4(const uint8_t* src, int sw, int sh, int srcStep, uint8_t* dst, int dw,
                          int dh, int dstStep, double fx, double fy) {
  for (int y = 0; y < dh; ++y) {
    // Maps pixel centres: at fy = 2 row 0 falls on v = -0.25. floor makes y0 = -1 and ty = 0.75,
    // where a plain cast would give 0 and a negative weight. Both neighbours then clamp to row 0,
    // which repeats the edge.
    double v = (y + 0.5) / fy - 0.5;
    int y0 = static_cast<int>(std::floor(v));
    float ty = static_cast<float>(v - y0);
    int ya = y0 < 0 ? 0 : (y0 >= sh ? sh - 1 : y0);
    int yb = y0 + 1 < 0 ? 0 : (y0 + 1 >= sh ? sh - 1 : y0 + 1);
    for (int x = 0; x < dw; ++x) {
      double u = (x + 0.5) / fx - 0.5;
      int x0 = static_cast<int>(std::floor(u));
      float tx = static_cast<float>(u - x0);
      int xa = x0 < 0 ? 0 : (x0 >= sw ? sw - 1 : x0);
      int xb = x0 + 1 < 0 ? 0 : (x0 + 1 >= sw ? sw - 1 : x0 + 1);
      for (int c = 0; c < 4; ++c) {
        float p00 = src[static_cast<intptr_t>(ya) * srcStep + xa * 4 + c];
        float p01 = src[static_cast<intptr_t>(ya) * srcStep + xb * 4 + c];
        float p10 = src[static_cast<intptr_t>(yb) * srcStep + xa * 4 + c];
        float p11 = src[static_cast<intptr_t>(yb) * srcStep + xb * 4 + c];
        float top = p00 + (p01 - p00) * tx, bottom = p10 + (p11 - p10) * tx;
        float r = top + (bottom - top) * ty;
        r = r < 0 ? 0 : (r > 255 ? 255 : r);
        // After the clamp, adding 0.5 and truncating rounds to nearest; 255 becomes 255.5 and
        // still stores 255.
        dst[static_cast<intptr_t>(y) * dstStep + x * 4 + c] = static_cast<uint8_t>(r + 0.5f);
      }
    }
  }
}

void ScalarMulC(const float* src, float c, float* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i] * c;
}

void ScalarSqrt(const float* src, float* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = std::sqrt(src[i]);
}

}  // namespace dspbench

/*
 * Works through 32-bit pixels one channel at a time, in place or from a source to a destination,
 * as the slow side of the comparisons in dib_bench. Rows are found from a byte stride, so padding
 * behind the pixels stays untouched, and nothing is kept between calls. The caller provides the
 * buffers; the two enlargements need a destination of twice the width and height. Apart from the
 * cubic, dib_bench compares the results byte for byte, so a change of rounding here shows up there
 * as differing pixels.
 */
#include "bench/graphics/PlainLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/PixelScalar.h"

namespace vantor::dibbench {

void PlainFill(uint8_t* Bits, int Width, int Height, ptrdiff_t Stride, uint32_t Color, int Weight) {
  for (int y = 0; y < Height; ++y) {
    uint8_t* p = Bits + y * Stride;
    for (int x = 0; x < Width; ++x, p += 4)
      for (int c = 0; c < 4; ++c) {
        const int cv = (Color >> (8 * c)) & 0xFF;
        // Alpha is mixed like the colours, and the shift truncates: 100 under colour byte 32 at
        // weight 100 gives (15600 + 3200) >> 8 = 73.
        p[c] = Weight >= 256 ? static_cast<uint8_t>(cv) : static_cast<uint8_t>((p[c] * (256 - Weight) + cv * Weight) >> 8);
      }
  }
}

void PlainAlphaBlend(const uint8_t* Src, uint8_t* Dst, int Width, int Height, ptrdiff_t SrcStride,
                     ptrdiff_t DstStride, int Weight) {
  for (int y = 0; y < Height; ++y) {
    const uint8_t* s = Src + y * SrcStride;
    uint8_t* d = Dst + y * DstStride;
    for (int x = 0; x < Width; ++x, s += 4, d += 4) {
      uint8_t t[4];
      // All four channels are scaled before any is blended, because each blend needs the scaled
      // alpha, which is computed last.
      for (int c = 0; c < 4; ++c) t[c] = Weight >= 256 ? s[c] : px::Weigh(s[c], Weight);
      for (int c = 0; c < 4; ++c) d[c] = px::Over(t[c], d[c], t[3]);
    }
  }
}

void PlainCopy(const uint8_t* Src, uint8_t* Dst, int Width, int Height, ptrdiff_t SrcStride, ptrdiff_t DstStride) {
  for (int y = 0; y < Height; ++y) {
    const uint8_t* s = Src + y * SrcStride;
    uint8_t* d = Dst + y * DstStride;
    for (int i = 0; i < 4 * Width; ++i) d[i] = s[i];
  }
}

void PlainPremultiply(uint8_t* Bits, int Width, int Height, ptrdiff_t Stride) {
  for (int y = 0; y < Height; ++y) {
    uint8_t* p = Bits + y * Stride;
    // Works in place and leaves alpha alone, so a second call on the same pixels darkens them
    // again.
    for (int x = 0; x < Width; ++x, p += 4)
      for (int c = 0; c < 3; ++c) p[c] = px::Premultiply(p[c], p[3]);
  }
}

void PlainDouble(const uint8_t* Src, uint8_t* Dst, int Width, int Height, ptrdiff_t SrcStride, ptrdiff_t DstStride) {
  for (int y = 0; y < 2 * Height; ++y) {
    const uint8_t* s = Src + (y / 2) * SrcStride;
    uint8_t* d = Dst + y * DstStride;
    for (int x = 0; x < 2 * Width; ++x)
      for (int c = 0; c < 4; ++c) d[4 * x + c] = s[4 * (x / 2) + c];
  }
}

void PlainCubicDouble(const uint8_t* Src, uint8_t* Dst, int Width, int Height, ptrdiff_t SrcStride,
                      ptrdiff_t DstStride) {
  // Output pixel j samples the source at (j + 0.5) / 2 - 0.5: phases 0.75 and 0.25.
  auto weights = [](double t, double w[4]) {
    const double a = -0.5;
    // Distances from the sample point to its four neighbours, i0 - 1 to i0 + 2, with t the
    // fraction past i0. For t = 0.25 the weights are about -0.070, 0.867, 0.227 and -0.023, which
    // add up to 1.
    const double d[4] = {1 + t, t, 1 - t, 2 - t};
    for (int k = 0; k < 4; ++k) {
      const double x = d[k];
      w[k] = x <= 1 ? (a + 2) * x * x * x - (a + 3) * x * x + 1 : a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    }
  };
  // Holds the horizontal pass: doubled width, original height. Floats keep values below 0 or above
  // 255 for the vertical pass.
  std::vector<float> rows(static_cast<size_t>(2 * Width) * 4 * Height);
  for (int y = 0; y < Height; ++y)
    for (int j = 0; j < 2 * Width; ++j) {
      const double pos = (j + 0.5) / 2 - 0.5;
      // floor and not a plain cast: output 0 lies at -0.25, which must give i0 = -1 and t = 0.75.
      // Its neighbours -2 to 1 are then clamped to 0, 0, 0, 1.
      const int i0 = static_cast<int>(std::floor(pos));
      double w[4];
      weights(pos - i0, w);
      for (int c = 0; c < 4; ++c) {
        double v = 0;
        for (int k = 0; k < 4; ++k) v += w[k] * Src[y * SrcStride + 4 * std::clamp(i0 - 1 + k, 0, Width - 1) + c];
        rows[(static_cast<size_t>(y) * 2 * Width + j) * 4 + c] = static_cast<float>(v);
      }
    }
  for (int i = 0; i < 2 * Height; ++i) {
    const double pos = (i + 0.5) / 2 - 0.5;
    const int i0 = static_cast<int>(std::floor(pos));
    double w[4];
    weights(pos - i0, w);
    uint8_t* d = Dst + i * DstStride;
    for (int j = 0; j < 2 * Width * 4; ++j) {
      double v = 0;
      for (int k = 0; k < 4; ++k) v += w[k] * rows[static_cast<size_t>(std::clamp(i0 - 1 + k, 0, Height - 1)) * 2 * Width * 4 + j];
      // Negative weights can overshoot at sharp edges, so the value is clamped before it is
      // narrowed to a byte.
      d[j] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
}

}  // namespace vantor::dibbench

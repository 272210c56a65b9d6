/*
 * Composites 8-bit coverage into 4-byte pixels stored as b, g, r, alpha. A TPaint maps coverage to
 * alpha through a table, BlendMask clips the mask and blends pixel by pixel, and BlendBar builds
 * one row of coverage and sends it through BlendMask for each line, so both share clipping and
 * rounding.
 */
#include "companions/fontcache/Blend_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace fontcache {
namespace {

// x / 255 rounded, exact for 0 .. 255 x 255.
inline uint32_t Div255(uint32_t x) {
  // The largest input, 65025, becomes 65153; adding 254 gives 65407, and the shift returns 255.
  x += 128;
  return (x + (x >> 8)) >> 8;
}

inline void BlendPixel(uint8_t* p, uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
  const uint32_t inv = 255 - a;
  p[0] = uint8_t(Div255(b * a + p[0] * inv));
  p[1] = uint8_t(Div255(g * a + p[1] * inv));
  p[2] = uint8_t(Div255(r * a + p[2] * inv));
  p[3] = uint8_t(Div255(255 * a + p[3] * inv));
}

}  // namespace

TPaint::TPaint(uint32_t bgr, int opacity) {
  opacity = std::clamp(opacity, 0, 1024);
  b = bgr & 0xFF, g = (bgr >> 8) & 0xFF, r = (bgr >> 16) & 0xFF;
  solid = 0xFF000000u | (bgr & 0xFFFFFF);
  // Coverage 255 at opacity 128 gives (32640 + 128) >> 8 = 128; above 256 the product can pass
  // 255, hence the limit.
  for (int c = 0; c < 256; ++c) alpha[c] = uint8_t(std::min(255, (c * opacity + 128) >> 8));
}

void BlendMask(uint8_t* pixels, int32_t stride, const TClip& clip, const uint8_t* mask, int w, int h,
               int x, int y, const TPaint& paint) {
  if (!pixels || !mask) return;
  const int x0 = std::max(x, clip.left), x1 = std::min(x + w, clip.right);
  const int y0 = std::max(y, clip.top), y1 = std::min(y + h, clip.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  const uint8_t* lut = paint.alpha;
  const uint32_t b = paint.b, g = paint.g, r = paint.r, solid = paint.solid;
  for (int yy = y0; yy < y1; ++yy) {
    // Mask rows are packed w bytes apart, and the part cut off by the clip is skipped here.
    const uint8_t* m = mask + size_t(yy - y) * w + (x0 - x);
    uint8_t* p = pixels + ptrdiff_t(yy) * stride + ptrdiff_t(x0) * 4;
    for (int xx = x0; xx < x1; ++xx, ++m, p += 4) {
      const uint32_t a = lut[*m];
      if (a == 0) continue;
      if (a == 255) {
        std::memcpy(p, &solid, 4);
        continue;
      }
      BlendPixel(p, b, g, r, a);
    }
  }
}

void BlendBar(uint8_t* pixels, int32_t stride, const TClip& clip, double x0, double x1, int y, int h,
              const TPaint& paint) {
  // Written as a negation so that a NaN end is rejected too.
  if (!(x1 > x0) || h <= 0) return;
  const int ix0 = int(std::floor(x0)), ix1 = int(std::ceil(x1));
  const int w = ix1 - ix0;
  if (w <= 0 || w > 1 << 20) return;
  uint8_t row[256];
  const int cw = std::min(w, 256);
  for (int i = 0; i < cw; ++i) {
    // Each cell gets the length of its overlap with the bar: 2.25 to 4.5 covers cells 2, 3 and 4
    // with 0.75, 1 and 0.5, stored as 191, 255 and 128.
    double l = std::max(x0, double(ix0 + i)), r = std::min(x1, double(ix0 + i + 1));
    row[i] = uint8_t(std::lround(std::clamp(r - l, 0.0, 1.0) * 255));
  }
  for (int yy = y; yy < y + h; ++yy) BlendMask(pixels, stride, clip, row, cw, 1, ix0, yy, paint);
}

}  // namespace fontcache

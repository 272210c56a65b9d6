// Blend_p.h - coverage masks composited into premultiplied 32-bit pixels.
//
// One formula everywhere: with a = coverage x opacity / 256 (limited to 255) and the
// colour's channels c, every channel d of the target becomes
//   d' = (c x a + d x (255 - a)) / 255   (alpha: c = 255), rounded,
// so a fully covered opaque pixel is exactly the colour and zero coverage leaves the
// target untouched. Rows of zero coverage are skipped a pixel at a time; opaque
// coverage stores the colour directly.
#pragma once

#include <cstdint>

namespace fontcache {

struct TClip {
  int left, top, right, bottom;  // right/bottom exclusive
};

// A colour at an opacity (256 = opaque, up to 1024), prepared once per request.
struct TPaint {
  TPaint(uint32_t bgr, int opacity);
  uint32_t b, g, r, solid;
  uint8_t alpha[256];  // coverage -> alpha
};

// Composites a w x h mask whose top-left lands on target pixel (x, y).
void BlendMask(uint8_t* pixels, int32_t stride, const TClip& clip, const uint8_t* mask, int w, int h,
               int x, int y, const TPaint& paint);

// A horizontal bar from x0 to x1 (fractional ends get partial coverage), rows y .. y + h - 1.
void BlendBar(uint8_t* pixels, int32_t stride, const TClip& clip, double x0, double x1, int y, int h,
              const TPaint& paint);

}  // namespace fontcache

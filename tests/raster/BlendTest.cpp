// The premultiplied source-over formula, exhaustively over byte values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "companions/rasterizer/Blend_p.h"
#include "companions/rasterizer/Paint_p.h"

using namespace vantor::raster;

namespace {

uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
uint32_t Ch(uint32_t p, int i) { return (p >> (8 * i)) & 255; }

TEST(Blend, SourceOverRoundsEveryChannelExactly) {
  // Every (source alpha, destination byte) pair, with the source channel at 0, half and
  // full of its alpha: result = s + round(d x (255 - sa) / 255).
  for (uint32_t sa = 0; sa < 256; ++sa)
    for (uint32_t d = 0; d < 256; ++d) {
      const uint32_t sc[3] = {0, sa / 2, sa};
      uint32_t s = Pack(sa, sc[2], sc[1], sc[0]), dst = Pack(d, d, d, d);
      uint32_t out = dst;
      BlendPixel(&out, s, 255);
      for (int i = 0; i < 4; ++i) {
        uint32_t si = i == 3 ? sa : sc[i];
        uint32_t want = si + static_cast<uint32_t>(std::lround(d * (255.0 - sa) / 255.0));
        ASSERT_EQ(Ch(out, i), want) << "sa=" << sa << " d=" << d << " channel " << i;
      }
    }
}

TEST(Blend, CoverageScalesTheSourceExactly) {
  for (uint32_t c = 0; c < 256; ++c)
    for (uint32_t cover = 0; cover < 256; ++cover) {
      uint32_t s = ScalePixel(Pack(c, c, c, c), cover);
      uint32_t want = static_cast<uint32_t>(std::lround(c * cover / 255.0));
      ASSERT_EQ(s, Pack(want, want, want, want)) << c << " x " << cover;
    }
}

TEST(Blend, TransparentStaysTransparentOpaqueStaysOpaqueAndPremultipliedStaysValid) {
  std::mt19937 rng(11);
  for (int i = 0; i < 200000; ++i) {
    uint32_t sa = rng() & 255, da = rng() & 255, cover = rng() & 255;
    auto premul = [&](uint32_t a) { return Pack(a, rng() % (a + 1), rng() % (a + 1), rng() % (a + 1)); };
    uint32_t s = premul(sa), d = premul(da), out = d;
    BlendPixel(&out, s, cover);
    if (sa == 0 || cover == 0) {
      ASSERT_EQ(out, d);
    }
    if (sa == 255 && cover == 255) {
      ASSERT_EQ(out, s);
    }
    if (da == 255) {
      ASSERT_EQ(out >> 24, 255u);
    }
    for (int c = 0; c < 3; ++c) ASSERT_LE(Ch(out, c), out >> 24) << "channel above alpha";
    // The run blenders agree with the pixel blender.
    uint32_t runOut = d, colorOut = d;
    uint8_t cov = static_cast<uint8_t>(cover);
    BlendSolidRun(&runOut, 1, s, nullptr, cover);
    BlendColorRun(&colorOut, 1, &s, &cov, 0);
    ASSERT_EQ(runOut, out);
    ASSERT_EQ(colorOut, out);
  }
}

TEST(Blend, DivisionBy255AsOneHighHalfProductIsExact) {
  // The vector kernels divide as mulhi(x + 128, 257): the same as Div255Lanes for every
  // product of two bytes, in both lanes.
  for (uint32_t x = 0; x <= 255 * 255; ++x) {
    const uint32_t high = ((x + 128) * 257) >> 16;
    ASSERT_EQ(Div255Lanes(x | (x << 16)), high | (high << 16)) << x;
    ASSERT_EQ(high, static_cast<uint32_t>(std::lround(x / 255.0))) << x;
  }
}

TEST(Blend, ColoursArePremultipliedWithRounding) {
  EXPECT_EQ(PremultiplyColor(0xFF0080FFu), 0xFFFF8000u);  // red in the low byte in, blue low out
  EXPECT_EQ(PremultiplyColor(0x80FFFFFFu), 0x80808080u);
  EXPECT_EQ(PremultiplyColor(0x00FFFFFFu), 0u);
  EXPECT_EQ(PremultiplyRgba(255, 100, 3, 127), Pack(127, 127, 50, 1));
}

}  // namespace

// Rounded rectangles, the ordered-dither gradient, the pattern fills and the gradient
// ramps on plain surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <random>
#include <cstring>
#include <set>

#include "graphics/DIBVector.h"
#include "tests/vector/VectorSurface.h"

namespace vantor {
namespace {

using testvec::kFull;
using testvec::TPixels;
using testvec::TWeightMap;

TEST(FillRoundRect, FillsTheBodyAndRoundsOnlyTheChosenCorners) {
  TWeightMap m(40, 30);
  FillRoundRect(m.View, {5, 5, 35, 25}, 6, kFull, 256, true, false, true, false);
  EXPECT_EQ(m.W(20, 15), 256);
  EXPECT_EQ(m.W(5, 15), 256);
  EXPECT_EQ(m.W(20, 5), 256);
  EXPECT_LT(m.W(5, 5), 64);     // rounded top-left
  EXPECT_EQ(m.W(34, 5), 256);   // square top-right
  EXPECT_LT(m.W(5, 24), 64);    // rounded bottom-left
  EXPECT_EQ(m.W(34, 24), 256);  // square bottom-right
  EXPECT_EQ(m.W(4, 15), 0);
  EXPECT_EQ(m.W(35, 15), 0);
  // The rounded corners mirror each other.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(m.W(5 + x, 5 + y), m.W(5 + x, 24 - y)) << x << "," << y;
}

TEST(FillRoundRect, RadiusIsLimitedToHalfTheSmallerSide) {
  TWeightMap big(40, 30), half(40, 30);
  FillRoundRect(big.View, {5, 5, 35, 17}, 50, kFull, 256, true, true, true, true);
  FillRoundRect(half.View, {5, 5, 35, 17}, 6, kFull, 256, true, true, true, true);
  EXPECT_EQ(big.Pixels, half.Pixels);
  TWeightMap none(10, 10);
  FillRoundRect(none.View, {5, 5, 5, 9}, 2, kFull, 256, true, true, true, true);
  FillRoundRect(none.View, {1, 1, 9, 9}, 2, kFull, 0, true, true, true, true);
  for (uint32_t p : none.Pixels) ASSERT_EQ(p, 0u);
}

TEST(FillRoundRect, PartialWeightBlendsEveryPixelOnce) {
  TPixels p(40, 30);
  FillRoundRect(p.View, {5, 5, 35, 25}, 5, 0xFFFFFFFF, 128, true, true, true, true);
  EXPECT_EQ(p.At(20, 15), 0x7F7F7F7Fu);
  EXPECT_EQ(p.At(5, 15), 0x7F7F7F7Fu);
  EXPECT_EQ(p.At(20, 5), 0x7F7F7F7Fu);
  EXPECT_EQ(p.At(10, 10), 0x7F7F7F7Fu);  // where a corner meets the bands
}

TEST(FrameRoundRect, BandsAroundAnUntouchedMiddle) {
  struct TCase {
    int Radius, Thickness;
    bool Round;
  };
  for (const TCase c : {TCase{6, 2, true}, TCase{6, 2, false}, TCase{0, 3, false}, TCase{2, 4, true}, TCase{2, 4, false}}) {
    TPixels p(40, 30);
    FrameRoundRect(p.View, {5, 5, 35, 25}, c.Radius, 0x40404040, 128, c.Thickness, c.Round, c.Round, c.Round, c.Round);
    const int T = c.Thickness;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inRect = x >= 5 && x < 35 && y >= 5 && y < 25;
        const bool inHole = x >= 5 + T && x < 35 - T && y >= 5 + T && y < 25 - T;
        const bool inCorner = (x < 5 + c.Radius || x >= 35 - c.Radius) && (y < 5 + c.Radius || y >= 25 - c.Radius);
        const uint32_t v = p.At(x, y);
        if (!inRect || (inHole && !(c.Round && inCorner))) ASSERT_EQ(v, 0u) << x << "," << y << " r " << c.Radius << " t " << T;
        // Bands are blended once: never twice (0x30) where they meet.
        else if (!(c.Round && inCorner)) ASSERT_EQ(v, 0x20202020u) << x << "," << y << " r " << c.Radius << " t " << T;
        else ASSERT_LE(v & 255, 0x20u);
      }
  }
  TPixels line(10, 10);
  FrameRoundRect(line.View, {2, 4, 8, 5}, 3, 0xFFFFFFFF, 256, 2, true, true, true, true);
  EXPECT_EQ(line.At(2, 4), 0xFFFFFFFFu);
  EXPECT_EQ(line.At(7, 4), 0xFFFFFFFFu);
}

TEST(GradientFill, EndRowsCarryTheEndColours) {
  TPixels p(8, 10);
  GradientFill(p.View, {0, 0, 8, 10}, 0xFF000000, 0, 256, 0xFF90C0F0);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(p.At(x, 0), 0xFF000000u);
    EXPECT_EQ(p.At(x, 9), 0xFF90C0F0u);
  }
  // Starting a row above: the first row is already one step in, the last not yet there.
  TPixels above(8, 10);
  GradientFill(above.View, {0, 0, 8, 10}, 0xFF000000, gfFromAbove, 256, 0xFFB0B0B0);
  EXPECT_NEAR(above.Byte(0, 0, 0), 0xB0 / 11.0, 1);
  EXPECT_NEAR(above.Byte(0, 9, 0), 0xB0 * 10 / 11.0, 1);
  EXPECT_EQ(GradientColorAt({0, 0, 8, 10}, 0xFF000000, gfFromAbove, 0xFFB0B0B0, 9) & 255, 160u);
}

// A colour of 8 at odd weights 2m + 1 is (2m + 1) / 32 of a step: exactly m of the 16
// thresholds of each 4 x 4 block round it up, in every channel, whatever the phase.
TEST(GradientFill, TheDitherSpreadsSixteenThresholdsOverEachBlock) {
  for (int m = 0; m < 16; ++m) {
    TPixels p(12, 8);
    GradientFill(p.View, {1, 2, 12, 8}, 0x08080808, 0, 2 * m + 1, 0x08080808);
    for (int k = 0; k < 4; ++k) {
      for (int by = 2; by + 4 <= 8; by += 1)
        for (int bx = 1; bx + 4 <= 12; bx += 3) {
          int ones = 0;
          for (int y = by; y < by + 4; ++y)
            for (int x = bx; x < bx + 4; ++x) {
              ASSERT_LE(p.Byte(x, y, k), 1);
              ones += p.Byte(x, y, k);
            }
          ASSERT_EQ(ones, m) << "channel " << k << " block " << bx << "," << by;
        }
    }
    // Channels use shifted patterns, so that grey does not dither into one grid.
    if (m == 8) {
      int differ = 0;
      for (int y = 2; y < 8; ++y)
        for (int x = 1; x < 12; ++x) differ += p.Byte(x, y, 0) != p.Byte(x, y, 1);
      EXPECT_GT(differ, 0);
    }
  }
}

TEST(GradientFill, PatternPhaseModesAndClip) {
  TPixels p(16, 8);
  p.View.SetPatternOrigin(3, 3);
  GradientFill(p.View, {0, 0, 16, 8}, 0x08080808, 0, 7, 0x08080808);
  EXPECT_EQ(p.View.PatternX(), 0);  // the rectangle's own phase, cleared afterwards
  TPixels kept(16, 8);
  kept.View.SetPatternOrigin(3, 3);
  GradientFill(kept.View, {0, 0, 16, 8}, 0x08080808, gfKeepPattern, 7, 0x08080808);
  EXPECT_EQ(kept.View.PatternX(), 3);
  EXPECT_NE(p.Pixels, kept.Pixels);
  // A clipped fill gives the pixels of the unclipped one inside the clip.
  TPixels clipped(16, 8);
  clipped.View.SetClipRect({5, 1, 11, 7});
  GradientFill(clipped.View, {0, 0, 16, 8}, 0x08080808, 0, 7, 0x08080808);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(clipped.At(x, y), (x >= 5 && x < 11 && y >= 1 && y < 7) ? p.At(x, y) : 0u) << x << "," << y;
  // Add and subtract saturate; the channel mode leaves the row alone.
  TPixels add(4, 4, 0xF0F0F0F0), sub(4, 4, 0x10101010), chan(4, 4, 0x55555555);
  add.View.SetPixelMode(pmAdd);
  sub.View.SetPixelMode(pmSubtract);
  chan.View.SetPixelMode(pmChannel);
  for (TPixels* q : {&add, &sub, &chan}) GradientFill(q->View, {0, 0, 4, 4}, 0x40404040, 0, 256, 0x40404040);
  EXPECT_EQ(add.At(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(sub.At(2, 2), 0u);
  EXPECT_EQ(chan.At(2, 2), 0x55555555u);
}

// The dithered value of one pixel, written out pixel by pixel as the fill defines it.
// The dithered value of one pixel, written out pixel by pixel as the fill defines it.
// Where float arithmetic runs on the x87 unit the fill has always carried the position
// and the channel value in extended precision until the value is stored as a float, and
// multiplied by the weight exactly.
uint32_t DitheredPixel(const TRect& R, uint32_t Top, int Flags, uint32_t Bottom, int Weight, int X, int Y,
                       int PatternX, int PatternY) {
#if FLT_EVAL_METHOD == 2
  using TReal = long double;
#else
  using TReal = float;
#endif
  TReal t;
  if (Flags & gfFromAbove) {
    t = static_cast<TReal>(Y - (R.Top - 1)) / std::max(R.Bottom - R.Top + 1, 1);
  } else {
    const int rows = R.Bottom - R.Top;
    t = static_cast<TReal>(Y - R.Top) / (rows < 3 ? 1 : rows - 1);
  }
  if (Flags & gfSquared) t = t * t;
  static constexpr double kStep[4] = {0.25, 0.0, 0.75, 0.5};
  const float scale = std::min(Weight, 256) / 256.0f;
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const float top = static_cast<float>((Top >> (8 * k)) & 255), bottom = static_cast<float>((Bottom >> (8 * k)) & 255);
    const float c = static_cast<float>(top + (static_cast<TReal>(bottom) - top) * t);
#if FLT_EVAL_METHOD == 2
    const double scaled = static_cast<double>(c) * scale;
#else
    const double scaled = c * scale;
#endif
    const int p = (Y - PatternY + k) & 3;
    const double v = scaled + p / 16.0 - 0.49999997 + kStep[(X - PatternX + 2 * p) & 3];
    out |= static_cast<uint32_t>(std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255)) << (8 * k);
  }
  return out;
}

// Many fills against the per-pixel definition: odd sizes, flags, weights, pattern phases
// and clips, ramps steep and flat, rising and falling.
TEST(GradientFill, EveryPixelIsTheDitheredValueOfItsRowAndColumn) {
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n = 0; n < 2000; ++n) {
    TPixels p(23, 37);
    const TRect r{pick(-5, 10), pick(-5, 20), pick(11, 28), pick(21, 42)};
    const uint32_t top = static_cast<uint32_t>(rng()), bottom = static_cast<uint32_t>(rng());
    const int flags = pick(0, 7), weight = n % 3 == 0 ? 256 : pick(1, 256);
    const int px = pick(-9, 9), py = pick(-9, 9);
    p.View.SetPatternOrigin(px, py);
    p.View.SetClipRect({pick(0, 8), pick(0, 8), pick(9, 23), pick(9, 37)});
    const TRect clip = p.View.GetClipRect();
    GradientFill(p.View, r, top, flags, 256, bottom);
    TPixels w(23, 37);
    w.View.SetPatternOrigin(px, py);
    GradientFill(w.View, r, top, flags, weight, bottom);
    const int phaseX = (flags & gfKeepPattern) ? px : r.Left, phaseY = (flags & gfKeepPattern) ? py : r.Top;
    for (int y = 0; y < 37; ++y)
      for (int x = 0; x < 23; ++x) {
        const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        const bool shown = inside && x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
        ASSERT_EQ(p.At(x, y), shown ? DitheredPixel(r, top, flags, bottom, 256, x, y, phaseX, phaseY) : 0u)
            << "fill " << n << " at " << x << "," << y;
        // Below full weight the pattern is added to the cleared destination.
        if (weight < 256 && inside)
          ASSERT_EQ(w.At(x, y), DitheredPixel(r, top, flags, bottom, weight, x, y, phaseX, phaseY))
              << "fill " << n << " at " << x << "," << y;
      }
  }
}

TEST(GradientFill, BlendsPartialWeightsOnTwentyFourBits) {
  std::vector<uint8_t> bytes(4 * 12 * 3, 200);
  TDIBView v(bytes.data(), 12, 4, 24, 36);
  GradientFill(v, {0, 0, 12, 4}, 0x00000000, 0, 128, 0x00000000);
  EXPECT_EQ(bytes[0], 100);  // d x (256 - 128) / 256 + 0
  EXPECT_EQ(bytes[35], 100);
}

TEST(PatternFill, KindsOfFourByFourPatterns) {
  const TDIBColor A = 1, B = 2, C = 3;
  auto render = [&](int kind, int patternX) {
    TPixels p(8, 8);
    p.View.SetPatternOrigin(patternX, 0);
    PatternFill(p.View, {0, 0, 8, 8}, A, kind, B, C);
    return p.Pixels;
  };
  auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[y * 8 + x]; };
  const auto checker = render(0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(at(checker, x, y), ((x + y) & 1) ? C : A);
  const auto hatch = render(1, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(at(hatch, x, y), (std::array<TDIBColor, 4>{A, B, C, B})[(x + y) & 3]);
  const char* tiles[3] = {"3212232312322323", "1211232112111111", "1111132112211111"};
  for (int kind = 2; kind <= 4; ++kind) {
    const auto t = render(kind, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(at(t, x, y), static_cast<TDIBColor>(tiles[kind - 2][(y & 3) * 4 + (x & 3)] - '0')) << kind;
  }
  for (uint32_t p : render(5, 0)) ASSERT_EQ(p, 0u);
  // The phase follows the pattern origin.
  EXPECT_EQ(at(render(2, 1), 1, 0), 3u);
}

TEST(GradientRamps, EntriesOfTheShapesAndFlags) {
  TGradientRamp r;
  WriteGradient(r, 0xFF000000, 0xFFFFFFFF, 0, 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(r[i][0], i * 128);
    ASSERT_EQ(r[i][2], i * 128);
    ASSERT_EQ(r[i][3], 255 * 128);
  }
  WriteGradient(r, 0xFF000000, 0xFFFFFFFF, 0, 1);
  EXPECT_NEAR(r[128][0], 18456, 2);
  EXPECT_EQ(r[0][0], 0);
  EXPECT_EQ(r[255][1], 32640);
  // Shapes bend the middle but keep the ends.
  for (float shape : {0.5f, -0.5f, 1.0f}) {
    for (int flags : {0, 2}) {
      WriteGradient(r, 0, 0x00FFFFFF, shape, flags);
      EXPECT_EQ(r[0][0], 0);
      EXPECT_EQ(r[255][0], 32640);
      if (shape > 0) EXPECT_LT(r[128][0], 128 * 128) << shape << " " << flags;
      if (shape < 0) EXPECT_GT(r[128][0], 128 * 128) << shape << " " << flags;
    }
  }
}

TEST(GradientRamps, ThreeColoursAndShades) {
  TGradientRamp r;
  WriteGradient3(r, 0x000000, 0x0000FF, 0x00FF00, 128, 0, 0, 0);
  EXPECT_EQ(r[0][0], 0);
  EXPECT_EQ(r[127][0], 255 * 128);
  EXPECT_EQ(r[128][0], 255 * 128);
  EXPECT_EQ(r[255][0], 0);
  EXPECT_EQ(r[255][1], 255 * 128);

  WriteShadeGradient(r, 0x80406080, 0, -40, 48, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(r[i][3], 0x80 * 128) << "alpha stays in entry " << i;
  EXPECT_EQ(r[0][0], (0x80 - 40) * 128);
  EXPECT_EQ(r[255][1], (0x60 + 48) * 128);
  // Offsets are not clamped in the ramp.
  WriteShadeGradient(r, 0xFF101010, 0, -40, 250, 0);
  EXPECT_EQ(static_cast<int16_t>(r[0][0]), -24 * 128);
  EXPECT_GE(r[255][0], 32640);  // beyond full: the rasterizer reads it as full

  WriteShadeGradientFrom(r, 0xFF808080, 100, 0, 32, 1);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(std::memcmp(r[i], r[100], sizeof r[100]), 0) << i;
  EXPECT_EQ(r[100][0], 128 * 128);
  EXPECT_EQ(r[255][0], 160 * 128);
  EXPECT_LT(r[178][0], 144 * 128);  // the exponential ramp starts slowly
}

}  // namespace
}  // namespace vantor

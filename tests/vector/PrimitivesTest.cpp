// Discs, rings, glows, lines and the angular ring on plain surfaces: the pixel facts of
// their edges, the large-disc span method against the per-pixel coverage, clipping, the
// accessors they go through and the additive grey row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "graphics/DIBVector.h"
#include "tests/vector/VectorSurface.h"

namespace vantor {
namespace {

using testvec::DiscCoverage;
using testvec::kFull;
using testvec::TPixels;
using testvec::TWeightMap;

TEST(FillDisc, RadiusThreeCoversAtMostSevenBySevenWithAFullCentre) {
  TWeightMap m(20, 20);
  FillDisc(m.View, kFull, 10, 10, 3, 0, 1);
  EXPECT_EQ(m.W(10, 10), 256);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const double d = std::hypot(x - 10, y - 10);
      if (d >= 3) EXPECT_EQ(m.W(x, y), 0) << x << "," << y;
      if (m.W(x, y) > 0) {
        EXPECT_LE(std::abs(x - 10), 3);
        EXPECT_LE(std::abs(y - 10), 3);
      }
    }
}

TEST(FillDisc, InnerRadiusOneIsADiscAndAboveOneARing) {
  TWeightMap disc(20, 20), ring(20, 20);
  FillDisc(disc.View, kFull, 10, 10, 6, 1, 1);
  FillDisc(ring.View, kFull, 10, 10, 6, 1.5f, 1);
  EXPECT_EQ(disc.W(10, 10), 256);
  EXPECT_EQ(ring.W(10, 10), 0);
  EXPECT_EQ(ring.W(13, 10), 256);
}

// Every pixel of the box against the per-pixel coverage (alpha 1, so the covered middle
// that the large-disc method fills as a rectangle reads 256 as well).
void ExpectCoverage(float CX, float CY, float R, float r) {
  const int size = static_cast<int>(2 * (R + 4) + CX - std::floor(CX));
  TWeightMap m(size + 8, size + 8);
  FillDisc(m.View, kFull, CX, CY, R, r, 1);
  int worst = 0;
  for (int y = 0; y < m.View.Height(); ++y)
    for (int x = 0; x < m.View.Width(); ++x) {
      const double d2 = (x - CX) * (x - CX) + (y - CY) * (y - CY);
      const int want = static_cast<int>(std::lround(256 * DiscCoverage(d2, R, r)));
      worst = std::max(worst, std::abs(m.W(x, y) - want));
    }
  EXPECT_LE(worst, 1) << "R " << R << " r " << r << " at " << CX << "," << CY;
}

TEST(FillDisc, EveryMethodGivesThePerPixelCoverage) {
  struct TCase {
    float CX, CY, R, r;
  };
  const TCase cases[] = {
      {20.0f, 20.0f, 10.0f, 0.0f},    // small disc
      {20.3f, 19.6f, 12.5f, 6.0f},    // small ring
      {45.0f, 45.0f, 40.0f, 0.0f},    // large disc: rectangle spans
      {45.7f, 44.2f, 33.3f, 0.0f},    // large disc off the grid
      {45.0f, 45.0f, 40.0f, 35.0f},   // thin large ring: two spans per row
      {45.4f, 45.9f, 30.0f, 25.0f},   // thin large ring off the grid
      {45.0f, 45.0f, 40.0f, 20.0f},   // thick large ring: per pixel
      {30.5f, 30.5f, 16.5f, 0.5f},    // large but with a tiny hole: per pixel
  };
  for (const TCase& c : cases) ExpectCoverage(c.CX, c.CY, c.R, c.r);
}

TEST(FillDisc, StaysInsideTheClipAndMatchesTheUnclippedPixels) {
  TWeightMap whole(100, 100), clipped(100, 100);
  FillDisc(whole.View, kFull, 50, 50, 30, 0, 1);
  clipped.View.SetClipRect({40, 25, 63, 90});
  FillDisc(clipped.View, kFull, 50, 50, 30, 0, 1);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 40 && x < 63 && y >= 25 && y < 90;
      ASSERT_EQ(clipped.W(x, y), inside ? whole.W(x, y) : 0) << x << "," << y;
    }
}

TEST(FillDisc, NothingForEmptyArguments) {
  TWeightMap m(20, 20);
  FillDisc(m.View, kFull, 10, 10, 0, 0, 1);
  FillDisc(m.View, kFull, 10, 10, 5, 0, 0);
  FillDisc(m.View, kFull, 10, 10, -5, 0, 1);
  FillDisc(m.View, kFull, 10, 10, NAN, 0, 1);
  FillDisc(m.View, kFull, 1.0e30f, 10, 5, 0, 1);
  FillDisc(m.View, kFull, 10, 10, 5, 7, 1);  // hole larger than the disc
  m.View.SetClipRect({});
  FillDisc(m.View, kFull, 10, 10, 5, 0, 1);
  for (uint32_t p : m.Pixels) ASSERT_EQ(p, 0u);
}

TEST(FillDisc, BlendsWithHalfAlphaInEveryPixelMode) {
  TPixels normal(20, 20, 0xFF000000), add(20, 20, 0x10101010);
  FillDisc(normal.View, 0xFFFFFFFF, 10, 10, 5, 0, 0.5f);
  add.View.SetPixelMode(pmAdd);
  FillDisc(add.View, 0x40404040, 10, 10, 5, 0, 0.5f);
  EXPECT_EQ(normal.At(10, 10), 0xFF7F7F7Fu);  // 0 + 255 x 128 / 256 per colour channel
  EXPECT_EQ(add.At(10, 10), 0x30303030u);     // 16 + 64 x 128 / 256
  EXPECT_EQ(add.At(0, 0), 0x10101010u);
}

TEST(FillDisc, AdditiveGreyRowEqualsTheAccessorPath) {
  // A grey colour takes the row routine; a colour one step off grey takes the accessor.
  TPixels grey(60, 60, 0x20304050), near(60, 60, 0x20304050);
  grey.View.SetPixelMode(pmAdd);
  near.View.SetPixelMode(pmAdd);
  FillGlow(grey.View, 0x80808080, 30, 30, 25, 0, 0.7f, 16);
  FillGlow(near.View, 0x80808081, 30, 30, 25, 0, 0.7f, 16);
  FillAngularRing(grey.View, 0x60606060, 3, 0.1f, 0.2f, 1, 0.3f, 4, 0.6f, 20, 5, 30.4f, 29.8f);
  FillAngularRing(near.View, 0x60606061, 3, 0.1f, 0.2f, 1, 0.3f, 4, 0.6f, 20, 5, 30.4f, 29.8f);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      for (int k = 1; k < 4; ++k) ASSERT_EQ(grey.Byte(x, y, k), near.Byte(x, y, k)) << x << "," << y;
}

TEST(FillSoftRing, RisesFromTheInnerRadiusToTheEdge) {
  TWeightMap m(60, 60), steep(60, 60);
  FillSoftRing(m.View, kFull, 30, 30, 20, 8, 1, false);
  FillSoftRing(steep.View, kFull, 30, 30, 20, 8, 1, true);
  for (int d = 0; d <= 8; ++d) {
    EXPECT_EQ(m.W(30 + d, 30), 0) << d;
    EXPECT_EQ(steep.W(30 + d, 30), 0) << "the hole of a steep ring stays empty, " << d;
  }
  for (int d = 9; d < 19; ++d) {
    const double t = (d - 8) / 12.0;
    EXPECT_NEAR(m.W(30 + d, 30), 256 * t, 1) << d;
    EXPECT_NEAR(steep.W(30 + d, 30), 256 * t * t * t * t, 1) << d;
  }
  EXPECT_EQ(m.W(50, 30), 0);  // the outer edge
  EXPECT_EQ(m.W(30 - 19, 30), m.W(30 + 19, 30));
}

TEST(FillGlow, FallsFromOneAtTheInnerRadiusToNothingAtTheOuter) {
  struct TCase {
    float Curve;
  };
  for (float k : {0.0f, 1.0f, 16.0f, -0.5f}) {
    TWeightMap m(60, 60);
    FillGlow(m.View, kFull, 30, 30, 24, 6, 1, k);
    EXPECT_EQ(m.W(36, 30), 256) << k;
    EXPECT_EQ(m.W(54, 30), 0) << k;
    EXPECT_EQ(m.W(30 + 4, 30), 0) << "inside the inner mask, curve " << k;
    for (int d = 7; d < 24; ++d) {
      const double u = (24.0 - d) / 18.0;
      const double want = k == 0 ? u : (std::pow(1 + k, u) - 1) / k;
      EXPECT_NEAR(m.W(30 + d, 30), 256 * want, 1) << "curve " << k << " distance " << d;
    }
  }
  TWeightMap none(20, 20);
  FillGlow(none.View, kFull, 10, 10, 5, 5, 1, 4);
  FillGlow(none.View, kFull, 10, 10, 8, 2, 1, -1);
  for (uint32_t p : none.Pixels) ASSERT_EQ(p, 0u);
}

// Glows anywhere on the grid, thin and thick, with and without a hole, against the
// profile in double precision: every pixel within one step of it, none left out (the
// glow computes only the ring between its radii) and nothing outside the ring.
TEST(FillGlow, EveryPixelFollowsTheProfileOnRandomGlows) {
  std::mt19937 rng(3);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int n = 0; n < 120; ++n) {
    const float cx = uniform(25, 35), cy = uniform(25, 35), R = uniform(1.5f, 24);
    const float r = n % 4 == 0 ? 0.0f : uniform(0, R - 0.25f);
    const float k = n % 3 == 0 ? 0.0f : uniform(-0.9f, 20);
    TWeightMap m(60, 60);
    FillGlow(m.View, kFull, cx, cy, R, r, 1, k);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const double d = std::hypot(x - static_cast<double>(cx), y - static_cast<double>(cy));
        const double mask = std::clamp(d - (r - 1.0), 0.0, 1.0);
        const double u = (R - d) / (R - r);
        const double v = k == 0 ? u : std::expm1(std::log1p(static_cast<double>(k)) * u) / k;
        const double want = 256 * mask * std::clamp(v, 0.0, 1.0);
        ASSERT_NEAR(m.W(x, y), want, 1.01) << "glow " << n << " at " << x << "," << y;
        if (d >= R || d <= r - 1) ASSERT_EQ(m.W(x, y), 0) << "glow " << n << " at " << x << "," << y;
      }
  }
}

TEST(FillEllipseGlow, ReachesRadiusAcrossAndRadiusTimesYScaleDown) {
  TWeightMap m(80, 40);
  FillEllipseGlow(m.View, kFull, 40, 20, 30, 0.5f, 1, 5);
  EXPECT_EQ(m.W(40, 20), 256);
  EXPECT_EQ(m.W(70, 20), 0);
  EXPECT_EQ(m.W(40, 35), 0);
  EXPECT_GT(m.W(40, 34), 0);
  EXPECT_GT(m.W(69, 20), 0);
  // The same fraction of the way out gives the same weight on both axes.
  EXPECT_EQ(m.W(40 + 12, 20), m.W(40, 20 + 6));
  EXPECT_EQ(m.W(40 - 12, 20), m.W(40, 20 - 6));
  EXPECT_NEAR(m.W(55, 20), 256 * (std::pow(6.0, 0.5) - 1) / 5, 1);
}

TEST(DrawLine, ThickSegmentWithRoundEndsAndTrims) {
  TWeightMap m(40, 20);
  DrawLine(m.View, kFull, 0, 1, 2, 5, 10, 25, 10);
  EXPECT_EQ(m.W(15, 10), 256);
  EXPECT_EQ(m.W(15, 11), 256);
  EXPECT_EQ(m.W(15, 12), 0);
  EXPECT_EQ(m.W(4, 10), 256);  // one pixel beyond the end: inside the round cap
  EXPECT_EQ(m.W(3, 10), 0);
  EXPECT_NEAR(m.W(4, 11), 256 * (2 - std::sqrt(2.0)), 1);
  EXPECT_EQ(m.W(4, 11), m.W(26, 9));

  TWeightMap trimmed(40, 20);
  DrawLine(trimmed.View, kFull, LineTrims(0, 255), 1, 2, 5, 10, 25, 10);
  EXPECT_EQ(trimmed.W(4, 10), 256);
  EXPECT_EQ(trimmed.W(25, 10), 0);  // the end moved in by the half width
  EXPECT_EQ(trimmed.W(24, 10), 256);

  TWeightMap halfAlpha(40, 20);
  DrawLine(halfAlpha.View, kFull, 0, 0.5f, 2, 5, 10, 25, 10);
  EXPECT_EQ(halfAlpha.W(15, 10), 128);
}

TEST(DrawLine, TrimsNeverPassTheMiddleAndAPointIsADot) {
  TWeightMap m(40, 20);
  DrawLine(m.View, kFull, LineTrims(255, 255), 1, 10, 15, 10, 17, 10);
  EXPECT_EQ(m.W(16, 10), 256);  // both ends meet in the middle
  EXPECT_EQ(m.W(26, 10), 256 - 256);
  TWeightMap dot(20, 20);
  DrawLine(dot.View, kFull, 0, 1, 3, 10, 10, 10, 10);
  EXPECT_EQ(dot.W(10, 10), 256);
  EXPECT_EQ(dot.W(12, 10), 256);
  EXPECT_EQ(dot.W(13, 10), 0);
  EXPECT_EQ(dot.W(10, 8), dot.W(8, 10));
}

TEST(DrawLine, EveryPixelGetsItsDistanceToTheSegment) {
  struct TCase {
    float X1, Y1, X2, Y2, HalfWidth;
  };
  const TCase cases[] = {
      {5.2f, 3.7f, 50.1f, 55.3f, 1.5f},   // diagonal
      {30.0f, 2.0f, 33.0f, 58.0f, 2.25f},  // steep
      {50.0f, 50.0f, 4.0f, 47.5f, 0.75f},  // shallow, drawn backwards
      {10.0f, 40.0f, 55.0f, 10.0f, 4.0f},  // wide, rising
  };
  for (const TCase& c : cases) {
    TWeightMap m(60, 60);
    DrawLine(m.View, kFull, 0, 1, c.HalfWidth, c.X1, c.Y1, c.X2, c.Y2);
    const double ex = c.X2 - c.X1, ey = c.Y2 - c.Y1, l2 = ex * ex + ey * ey;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const double t = std::clamp(((x - c.X1) * ex + (y - c.Y1) * ey) / l2, 0.0, 1.0);
        const double d = std::hypot(x - c.X1 - t * ex, y - c.Y1 - t * ey);
        const double want = std::clamp(256 * (c.HalfWidth - d), 0.0, 256.0);
        ASSERT_NEAR(m.W(x, y), want, 1.01) << x << "," << y << " line from " << c.X1 << "," << c.Y1;
      }
  }
}

TEST(FillAngularRing, ATriangleWaveAroundTheCentre) {
  TWeightMap m(60, 60);
  FillAngularRing(m.View, kFull, 1, 0, 0, 0, 0, arLinear, 1, 25, 0, 30, 30);
  EXPECT_NEAR(m.W(30, 15), 256, 2);  // top: the wave's crest
  EXPECT_NEAR(m.W(30, 45), 0, 2);    // bottom: its trough
  EXPECT_NEAR(m.W(45, 30), 128, 2);  // the sides: halfway
  EXPECT_NEAR(m.W(15, 30), 128, 2);
  // Two cycles repeat after half a turn.
  TWeightMap two(60, 60);
  FillAngularRing(two.View, kFull, 2, 0, 0, 0, 0.4f, 0, 1, 25, 0, 30, 30);
  for (int y = 8; y < 53; ++y)
    for (int x = 8; x < 53; ++x) ASSERT_NEAR(two.W(x, y), two.W(60 - x, 60 - y), 2) << x << "," << y;
}

TEST(FillAngularRing, FlagsAndContrastShapeTheWave) {
  struct TCase {
    int Flags;
    float Contrast;
    double Side;  // expected weight / 256 on the right side, where the linear wave is 0.5
  };
  const TCase cases[] = {
      {arLinear, 0, 0.5},
      {0, 0, 0.25},
      {arLinear | arSquare, 0, 0.25},
      {arLinear | arSmooth, 0, 0.5625},
      {arLinear, 0.25f, 0.75},
      {arLinear, -0.25f, 1.0 / 3},
  };
  for (const TCase& c : cases) {
    TWeightMap m(60, 60);
    FillAngularRing(m.View, kFull, 1, c.Contrast, 0, 0, 0, c.Flags, 1, 25, 0, 30, 30);
    EXPECT_NEAR(m.W(50, 30), 256 * c.Side, 3) << "flags " << c.Flags << " contrast " << c.Contrast;
  }
  // The centre fade removes the wave near the centre; the ring keeps its hole.
  TWeightMap fade(60, 60);
  FillAngularRing(fade.View, kFull, 1, 0, 0, 0, 0, arLinear | arCentreFade, 1, 25, 10, 30, 30);
  EXPECT_EQ(fade.W(30, 30), 0);
  EXPECT_EQ(fade.W(30, 22), 0);
  EXPECT_NEAR(fade.W(30, 15), 256 * (1 - 0.16), 3);
  // Weights never exceed 256, even with a lift.
  TWeightMap lifted(60, 60);
  FillAngularRing(lifted.View, kFull, 3, 0.9f, 0, 0, 0, arLinear, 1, 25, 0, 30, 30);
  for (uint32_t p : lifted.Pixels) ASSERT_LE(p, 256u);
}

}  // namespace
}  // namespace vantor

// The coverage core: exact-area coverage against analytic references, fill rules, shared
// edges, clipping and hostile coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "companions/rasterizer/PixelPath.h"
#include "companions/rasterizer/RasterCore.h"
#include "tests/raster/Reference.h"

using namespace vantor::raster;
using raster_ref::Poly;

namespace {

constexpr int W = 64, H = 64;
// "Within 1/256": the 8-bit coverage may differ from 255 x the exact area by < 256/255 / ... ~1 step.
constexpr double kTol = 255.0 / 256.0;

struct Mask {
  std::vector<uint8_t> px = std::vector<uint8_t>(W * H, 0);
  int At(int x, int y) const { return px[y * W + x]; }
};

Mask Render(const std::vector<Poly>& contours, FillRule rule = FillRule::NonZero,
            CoverageRasterizer* use = nullptr) {
  CoverageRasterizer local;
  CoverageRasterizer& r = use ? *use : local;
  r.Reset();
  for (const Poly& p : contours) {
    r.MoveTo(p[0].x, p[0].y);
    for (size_t i = 1; i < p.size(); ++i) r.LineTo(p[i].x, p[i].y);
    r.Close();
  }
  Mask m;
  r.RenderMask(rule, m.px.data(), W, H, W);
  return m;
}

// Largest difference (in 8-bit steps) between the mask and 255 x the exact coverage.
double WorstError(const Mask& m, const std::vector<Poly>& contours, std::string* where = nullptr) {
  double worst = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double ref = 255 * raster_ref::ContoursCoverage(contours, x, y);
      double e = std::fabs(m.At(x, y) - ref);
      if (e > worst) {
        worst = e;
        if (where) *where = std::to_string(x) + "," + std::to_string(y) + " got " +
                            std::to_string(m.At(x, y)) + " want " + std::to_string(ref);
      }
    }
  return worst;
}

struct ShapeCase {
  const char* name;
  std::vector<Poly> contours;
};

std::vector<ShapeCase> ShapeCases() {
  using namespace raster_ref;
  std::vector<ShapeCase> v;
  v.push_back({"pixel-aligned square", {Rect(10, 10, 30, 20)}});
  v.push_back({"fractional rectangle", {Rect(10.3, 5.75, 40.6, 9.1)}});
  v.push_back({"thin sliver", {Rect(3.2, 2.0, 60.9, 2.1)}});
  v.push_back({"hair-thin vertical", {Rect(20.45, 1.5, 20.55, 60.5)}});
  for (double deg : {1.0, 7.5, 30.0, 45.0, 63.0, 89.5})
    v.push_back({"rotated rectangle", {Rotated(Rect(12.3, 22.7, 50.1, 38.9), 31.2, 30.8, deg * std::numbers::pi / 180)}});
  v.push_back({"rotated thin stroke", {Rotated(Rect(5, 31.25, 59, 32.75), 32, 32, 0.37)}});
  v.push_back({"triangle", {{{3.3, 60.1}, {31.7, 2.2}, {60.4, 48.9}}}});
  v.push_back({"fine circle polygon", {RegularPolygon(32.1, 31.7, 25.3, 720)}});
  v.push_back({"small circle polygon", {RegularPolygon(10.5, 10.5, 2.2, 90, 0.1)}});
  v.push_back({"ring with hole", {RegularPolygon(32, 32, 28, 400), Reversed(RegularPolygon(32.4, 31.3, 17.6, 300))}});
  v.push_back({"square with square hole", {Rect(4, 4, 60, 60), Reversed(Rect(20.5, 20.5, 40.25, 44.75))}});
  v.push_back({"partly outside the mask", {Rotated(Rect(-20, -10, 50, 30), 0, 0, 0.3)}});
  return v;
}

TEST(RasterCore, CoverageMatchesExactAreaOnTestShapes) {
  CoverageRasterizer r;  // one rasterizer reused: Reset must leave nothing behind
  for (const ShapeCase& c : ShapeCases()) {
    for (bool reversed : {false, true}) {
      std::vector<Poly> contours = c.contours;
      if (reversed)
        for (Poly& p : contours) p = raster_ref::Reversed(p);
      std::string where;
      double err = WorstError(Render(contours, FillRule::NonZero, &r), contours, &where);
      EXPECT_LE(err, kTol) << c.name << (reversed ? " (reversed)" : "") << " at " << where;
    }
  }
}

TEST(RasterCore, AdjacentShapesSharingAnEdgeAddUpToFullCoverage) {
  // A square cut by a zig-zag into two shapes; each pixel's coverages add up to the
  // square's (a full pixel inside), so nothing shows through the seam.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-6, 6);
  Poly cut;
  for (int i = 0; i <= 12; ++i) cut.push_back({8 + i * 4.0 + jitter(rng) * 0.3, 32 + jitter(rng)});
  Poly top = {{8, 8}, {56, 8}}, bottom = {{56, 56}, {8, 56}};
  for (auto it = cut.rbegin(); it != cut.rend(); ++it) top.push_back(*it);
  for (const auto& p : cut) bottom.push_back(p);
  // Both shapes hold the cut's end points, so they share the edge exactly.
  top[1] = {cut.back().x, 8};
  top[0] = {cut.front().x, 8};
  bottom[0] = {cut.back().x, 56};
  bottom[1] = {cut.front().x, 56};
  Mask a = Render({top}), b = Render({bottom});
  Mask whole = Render({raster_ref::Rect(cut.front().x, 8, cut.back().x, 56)});
  int worst = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) worst = std::max(worst, std::abs(a.At(x, y) + b.At(x, y) - whole.At(x, y)));
  EXPECT_LE(worst, 1);
  // In one path with the non-zero rule the shared edge vanishes altogether.
  Mask both = Render({top, bottom});
  for (int y = 9; y < 55; ++y)
    for (int x = 9; x < 55; ++x) ASSERT_EQ(both.At(x, y), 255) << x << "," << y;
}

TEST(RasterCore, FillRulesAndWinding) {
  using namespace raster_ref;
  // Pentagram: the centre has winding 2.
  Poly star;
  for (int i = 0; i < 5; ++i) {
    double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    star.push_back({32 + 28 * std::cos(a), 32 + 28 * std::sin(a)});
  }
  struct Case { const char* name; std::vector<Poly> contours; FillRule rule; int centre; int rimX, rimY; };
  const Case cases[] = {
      {"star non-zero", {star}, FillRule::NonZero, 255, 32, 10},
      {"star even-odd", {star}, FillRule::EvenOdd, 0, 32, 10},
      {"same direction overlap non-zero", {Rect(10, 10, 50, 50), Rect(20, 20, 40, 40)}, FillRule::NonZero, 255, 12, 12},
      {"same direction overlap even-odd", {Rect(10, 10, 50, 50), Rect(20, 20, 40, 40)}, FillRule::EvenOdd, 0, 12, 12},
      {"opposite direction cuts a hole", {Rect(10, 10, 50, 50), Reversed(Rect(20, 20, 40, 40))}, FillRule::NonZero, 0, 12, 12},
      {"triple overlap even-odd", {Rect(10, 10, 50, 50), Rect(15, 15, 45, 45), Rect(20, 20, 40, 40)}, FillRule::EvenOdd, 255, 12, 12},
  };
  for (const Case& c : cases) {
    Mask m = Render(c.contours, c.rule);
    EXPECT_EQ(m.At(32, 32), c.centre) << c.name;
    EXPECT_EQ(m.At(c.rimX, c.rimY), 255) << c.name;  // a point of winding 1
  }
  // One-sign rules: a clockwise contour (on screen) winds negatively.
  struct SignCase { std::vector<Poly> contours; FillRule rule; int centre, rim; };
  const SignCase signs[] = {
      {{Rect(10, 10, 50, 50)}, FillRule::Negative, 255, 255},
      {{Rect(10, 10, 50, 50)}, FillRule::Positive, 0, 0},
      {{Reversed(Rect(10, 10, 50, 50))}, FillRule::Positive, 255, 255},
      {{Rect(10, 10, 50, 50), Reversed(Rect(5, 5, 55, 55))}, FillRule::Positive, 0, 0},  // winding 0 inside
      {{Rect(10, 10, 50, 50), Reversed(Rect(5, 5, 55, 55))}, FillRule::NonZero, 0, 0},
      {{Reversed(Rect(10, 10, 50, 50)), Reversed(Rect(20, 20, 40, 40))}, FillRule::Positive, 255, 255},
  };
  for (const SignCase& c : signs) {
    Mask m = Render(c.contours, c.rule);
    EXPECT_EQ(m.At(32, 32), c.centre) << static_cast<int>(c.rule);
    EXPECT_EQ(m.At(12, 12), c.rim) << static_cast<int>(c.rule);
  }
  // Half-covered pixels under even-odd: a winding-2 region's edge pixel folds back.
  Mask eo = Render({Rect(10, 10, 50, 50), Rect(20.5, 20, 40, 40)}, FillRule::EvenOdd);
  EXPECT_EQ(eo.At(20, 30), 128);
}

TEST(RasterCore, ClipBoxBoundsOutputAndKeepsWindingFromOutside) {
  CoverageRasterizer r;
  r.SetClipBox(10, 12, 40, 30);
  // A rotated rectangle reaching far outside on every side.
  Poly p = raster_ref::Rotated(raster_ref::Rect(-30, -20, 90, 80), 30, 30, 0.2);
  r.MoveTo(p[0].x, p[0].y);
  for (size_t i = 1; i < p.size(); ++i) r.LineTo(p[i].x, p[i].y);
  Mask clipped;
  r.RenderMask(FillRule::NonZero, clipped.px.data(), W, H, W);
  Mask full = Render({p});
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool inside = x >= 10 && x < 40 && y >= 12 && y < 30;
      ASSERT_EQ(clipped.At(x, y), inside ? full.At(x, y) : 0) << x << "," << y;
    }
  // Edges left of the clip still count: a band from -100 fills the clip's width.
  r.Reset();
  r.MoveTo(-100.3, 15.5);
  r.LineTo(25.5, 15.5);
  r.LineTo(25.5, 20);
  r.LineTo(-100.3, 20);
  Mask band;
  r.RenderMask(FillRule::NonZero, band.px.data(), W, H, W);
  EXPECT_EQ(band.At(10, 17), 255);
  EXPECT_EQ(band.At(25, 17), 128);
  EXPECT_EQ(band.At(10, 15), 128);
  EXPECT_EQ(band.At(9, 17), 0);
}

TEST(RasterCore, SweepGivesTheSameCoverageForCompactAndSpreadShapes) {
  // The sweep works in bands of rows whose height shrinks as the shape's box widens; edges
  // crossing into a band are picked up where they enter it. A shape alone (one band) and
  // with a far-away speck that spreads its box (down to one row per band) must give
  // identical pixels.
  using namespace raster_ref;
  const std::vector<Poly> shapes[] = {
      {Rotated(Rect(5, 30, 58, 31.5), 32, 30.7, 0.05)},
      {RegularPolygon(20.3, 20.6, 6.4, 200), Reversed(RegularPolygon(20.3, 20.6, 4.1, 150))},
      {{{4.2, 4.4}, {12.9, 6.1}, {8.3, 13.7}}},
      {{{3.1, 1.2}, {52.7, 62.9}, {9.4, 40.3}}},  // long steep sides through many bands
      {RegularPolygon(31.6, 32.2, 29.1, 300, 0.2)},
  };
  const Poly specks[] = {
      Rect(60.5, 60.5, 60.6, 60.6),        // a little wider and taller
      Rect(400.5, 10.5, 400.6, 10.6),      // a few rows per band
      Rect(30000.5, 20.5, 30000.6, 20.6),  // one row per band
      Rect(-5000.5, 3000.5, -5000.4, 3000.6),
  };
  for (const auto& shape : shapes) {
    Mask alone = Render(shape);
    for (const Poly& speck : specks) {
      std::vector<Poly> spread = shape;
      spread.push_back(speck);
      Mask with = Render(spread);
      for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 56; ++x) ASSERT_EQ(alone.At(x, y), with.At(x, y)) << x << "," << y << " speck at " << speck[0].x;
    }
  }
  // A thin band crossing the clip's right edge keeps its winding up to that edge.
  CoverageRasterizer r;
  r.SetClipBox(0, 0, 40, 64);
  r.MoveTo(5.5, 10.25);
  r.LineTo(100, 10.25);
  r.LineTo(100, 10.75);
  r.LineTo(5.5, 10.75);
  Mask band;
  r.RenderMask(FillRule::NonZero, band.px.data(), W, H, W);
  EXPECT_EQ(band.At(5, 10), 64);
  EXPECT_EQ(band.At(39, 10), 128);
  EXPECT_EQ(band.At(40, 10), 0);
  int l, t, rr, b;
  ASSERT_TRUE(r.Bounds(l, t, rr, b));
  EXPECT_EQ(rr, 40);
}

// Coverage of closed polygons in sub-pixel units three ways: stored edges and the banded
// sweep (lines added one by one), the whole-shape sweep's spans, and its runs.
struct ThreeWays {
  Mask stored, spans, runs;
};

ThreeWays SweepThreeWays(const std::vector<std::vector<int32_t>>& contours, FillRule rule, int clipRight) {
  ThreeWays out;
  CellRasterizer c;
  c.SetClipBox(0, 0, clipRight, H);
  auto intoMask = [](Mask& m) {
    return [&m](int y, const CoverSpan* s, int n) {
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < s[i].len; ++k) m.px[y * W + s[i].x + k] = s[i].covers ? s[i].covers[k] : s[i].cover;
    };
  };
  std::vector<int32_t> xy;
  std::vector<uint32_t> ends;
  for (const auto& p : contours) {
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      c.AddLineSub(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
    }
    xy.insert(xy.end(), p.begin(), p.end());
    ends.push_back(static_cast<uint32_t>(xy.size() / 2));
  }
  c.Sweep(rule, intoMask(out.stored));
  c.SweepPolygonsSub(xy.data(), ends.data(), ends.size(), rule, intoMask(out.spans));
  struct Sink {
    Mask& m;
    void Covers(int y, int x, int len, const uint8_t* covers) {
      EXPECT_GT(len, 4);
      for (int k = 0; k < len; ++k) m.px[y * W + x + k] = covers[k];
    }
    void Covers4(int y, int x, int len, uint32_t four) {
      EXPECT_TRUE(len >= 1 && len <= 4);
      for (int k = 0; k < len; ++k) m.px[y * W + x + k] = static_cast<uint8_t>(four >> (8 * k));
    }
    void Box(int left, int top, int width, int rows) {
      EXPECT_TRUE(left >= 0 && top >= 0 && left + width <= W + 1 && top + rows <= H);
    }
    void Fill(int y, int x, int len, int cover) {
      EXPECT_TRUE(cover >= 1 && cover <= 255);
      for (int k = 0; k < len; ++k) m.px[y * W + x + k] = static_cast<uint8_t>(cover);
    }
  } sink{out.runs};
  c.SweepPolygonsSubRuns(xy.data(), ends.data(), ends.size(), rule, sink);
  return out;
}

TEST(RasterCore, ShortEdgesAndRowRunsGiveTheStoredEdgesCoverage) {
  // Finely flattened curves are mostly edges within a pixel or two, which the whole-shape
  // sweep cuts on a path of its own; its runs skip the spans. Random walks of such steps -
  // many ending on pixel boundaries, exactly one pixel wide or two rows high - must give
  // the stored edges' coverage byte for byte, for every fill rule, inside the clip and
  // reaching past its right edge.
  std::mt19937 rng(11);
  constexpr int32_t one = CellRasterizer::kOne;
  for (int round = 0; round < 60; ++round) {
    std::vector<std::vector<int32_t>> contours;
    for (int k = 0; k < 1 + round % 3; ++k) {
      std::vector<int32_t> p;
      int32_t x = (8 + static_cast<int32_t>(rng() % 48)) * one + static_cast<int32_t>(rng() % one);
      int32_t y = (8 + static_cast<int32_t>(rng() % 48)) * one + static_cast<int32_t>(rng() % one);
      for (int i = 0; i < 40 + static_cast<int>(rng() % 200); ++i) {
        p.push_back(x);
        p.push_back(y);
        auto step = [&](int32_t v) {
          switch (rng() % 6) {
            case 0: return (v / one + static_cast<int32_t>(rng() % 3) - 1) * one;   // onto a boundary
            case 1: return v + (rng() % 2 ? one : -one);                           // one pixel across
            case 2: return v + static_cast<int32_t>(rng() % (2 * one + 1)) - one;  // within a pixel
            case 3: return v + static_cast<int32_t>(rng() % 65) - 32;             // tiny
            default: return v + static_cast<int32_t>(rng() % (5 * one)) - 5 * one / 2;
          }
        };
        x = std::clamp(step(x), 2 * one, 62 * one);
        y = std::clamp(step(y), 2 * one, 62 * one);
      }
      contours.push_back(p);
    }
    // Exactly two rows high and one pixel wide.
    contours.push_back({10 * one, 3 * one, 11 * one, 5 * one, 10 * one + 7, 5 * one});
    // Every pixel path cuts the short sides with its own kernel (the scalar one, four or
    // eight sides at a time).
    for (PixelPath path : {PixelPath::Scalar, PixelPath::Sse2, PixelPath::Avx2}) {
      if (!SetPixelPath(path)) continue;
      for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd, FillRule::Positive, FillRule::Negative}) {
        for (int clipRight : {W, 40}) {
          const ThreeWays t = SweepThreeWays(contours, rule, clipRight);
          for (int i = 0; i < W * H; ++i) {
            ASSERT_EQ(t.stored.px[i], t.spans.px[i])
                << PixelPathName(path) << " round " << round << " pixel " << i % W << "," << i / W;
            ASSERT_EQ(t.stored.px[i], t.runs.px[i])
                << PixelPathName(path) << " round " << round << " pixel " << i % W << "," << i / W;
          }
        }
      }
    }
    SetPixelPath(BestPixelPath());
  }
}

#ifdef __SSE2__
TEST(RasterCore, FloatDivisionRoundsDownExactlyForShortSides) {
  // The vector kernels of the short-side cut divide n < 2^21 by 0 < d <= 2^11 as floats
  // and truncate: that must be n / d rounded down. The quotients most at risk lie just
  // below a whole number (n = k d - 1) or on one (n = k d); every d, every k.
  for (int32_t d = 1; d <= 2048; ++d) {
    const __m128 fd = _mm_set1_ps(static_cast<float>(d));
    for (int32_t k = 1; k * d - 1 < (1 << 21); k += 2) {
      const __m128i n = _mm_setr_epi32(k * d - 1, k * d, (k + 1) * d - 1, (k + 1) * d);
      alignas(16) int32_t q[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(q), _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n), fd)));
      alignas(16) int32_t nn[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(nn), n);
      for (int i = 0; i < 4; ++i) {
        if (nn[i] >= (1 << 21)) continue;
        ASSERT_EQ(q[i], nn[i] / d) << nn[i] << " / " << d;
      }
    }
  }
}

TEST(RasterCore, FloatDivisionRoundsDownExactlyForMediumSides) {
  // The medium-side cut divides n by d < 2^12 with n below 4097 d and below 2^24 - d (a
  // row's x: |dx| t + dy / 2 over dy, |dx| < 2^12, t < dy; a column's height: at most
  // 2^10 |dx'| + |dx'| / 2 over |dx'|). Checked where it is most at risk, every d, every k.
  for (int32_t d = 1; d < 4096; ++d) {
    const __m128 fd = _mm_set1_ps(static_cast<float>(d));
    const int64_t limit = std::min<int64_t>(int64_t{4097} * d, (1 << 24) - d);
    for (int32_t k = 1; int64_t{k} * d - 1 < limit; k += 2) {
      const __m128i n = _mm_setr_epi32(k * d - 1, k * d, (k + 1) * d - 1, (k + 1) * d);
      alignas(16) int32_t q[4], nn[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(q), _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n), fd)));
      _mm_store_si128(reinterpret_cast<__m128i*>(nn), n);
      for (int i = 0; i < 4; ++i) {
        if (nn[i] >= limit) continue;
        ASSERT_EQ(q[i], nn[i] / d) << nn[i] << " / " << d;
      }
    }
  }
}
#endif

TEST(RasterCore, RowRunsInThirtyTwoBitsMatchTheWideSumsUpToTheirBound) {
  // The runs and the spans read a shape of fewer than 512 sides in 32 bits (the runs
  // even-odd always). A contour that goes round the same small square again and again
  // piles the winding and the areas up: 127 turns (508 sides) is near the bound, 1100 turns (4400 sides) takes
  // the raw values past 2^31, where only the 64-bit sums give the stored edges' coverage.
  // Corners inside pixels put many sides' areas into the same cells.
  constexpr int32_t one = CellRasterizer::kOne;
  const int32_t square[8] = {10 * one + 300, 10 * one + 700, 30 * one + 5,      10 * one + 900,
                             29 * one + 1000, 31 * one + 17, 10 * one + 511, 30 * one + 2};
  for (int turns : {1, 127, 1100}) {
    for (bool backwards : {false, true}) {
      std::vector<int32_t> p;
      for (int t = 0; t < turns; ++t)
        for (int k = 0; k < 4; ++k) {
          const int i = backwards ? 3 - k : k;
          p.push_back(square[2 * i]);
          p.push_back(square[2 * i + 1]);
        }
      for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd, FillRule::Positive, FillRule::Negative}) {
        for (int clipRight : {W, 20}) {
          const ThreeWays t = SweepThreeWays({p}, rule, clipRight);
          for (int i = 0; i < W * H; ++i) {
            ASSERT_EQ(t.stored.px[i], t.runs.px[i]) << turns << " turns, rule " << static_cast<int>(rule)
                                                    << ", pixel " << i % W << "," << i / W;
            ASSERT_EQ(t.stored.px[i], t.spans.px[i]) << turns << " turns, rule " << static_cast<int>(rule)
                                                     << ", pixel " << i % W << "," << i / W;
          }
        }
      }
    }
  }
}

TEST(RasterCore, MonotoneRunsBoundTheRunsOfSidesGoingOneWay) {
  // The count decides whether a shape of many sides is read in 32 bits, so it must never
  // fall below the runs of sides going one way in y (a level side ends a run, the closing
  // side counts, a run may go on from the last side into the first). Random contours of
  // few points and many level sides, against a count round each contour.
  auto runsRound = [](const std::vector<int32_t>& p) {
    const size_t n = p.size() / 2;
    auto dir = [&](size_t k) {
      const int32_t a = p[2 * k + 1], b = p[2 * ((k + 1) % n) + 1];
      return (b > a) - (b < a);
    };
    uint32_t runs = 0;
    for (size_t k = 0; k < n; ++k)
      if (dir(k) != 0 && dir((k + 1) % n) != dir(k)) ++runs;
    return runs;
  };
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    std::vector<int32_t> xy;
    std::vector<uint32_t> ends;
    uint32_t expected = 0;
    for (int c = 0; c < 1 + round % 4; ++c) {
      std::vector<int32_t> p;
      for (int i = 0; i < 2 + static_cast<int>(rng() % 9); ++i) {
        p.push_back(static_cast<int32_t>(rng() % 5));
        p.push_back(static_cast<int32_t>(rng() % 3) - 1);
      }
      expected += runsRound(p);
      xy.insert(xy.end(), p.begin(), p.end());
      ends.push_back(static_cast<uint32_t>(xy.size() / 2));
    }
    const uint32_t counted = CellRasterizer::MonotoneRuns(xy.data(), ends.data(), ends.size());
    ASSERT_GE(counted, expected) << "round " << round;
    ASSERT_LE(counted, expected + ends.size()) << "round " << round;
  }
  // A finely flattened ellipse has a run up and a run down, whatever its side count, split
  // only where rounding makes a side level near its top or bottom.
  std::vector<int32_t> ellipse;
  for (int i = 0; i < 3000; ++i) {
    const double t = 2 * std::numbers::pi * i / 3000;
    ellipse.push_back(static_cast<int32_t>(std::lround(100000 * std::cos(t))));
    ellipse.push_back(static_cast<int32_t>(std::lround(70000 * std::sin(t))));
  }
  const uint32_t end = 3000;
  EXPECT_LE(CellRasterizer::MonotoneRuns(ellipse.data(), &end, 1), 16u);
}

TEST(RasterCore, ShapesOfManySidesButFewRunsGiveTheStoredEdgesCoverage) {
  // Thousands of tiny sides in a few runs up and down (where the rows may be read in 32
  // bits): rings, a wavy disc and discs reaching past the clip's left and right edges,
  // their runs must give the stored edges' coverage for every fill rule.
  constexpr double one = CellRasterizer::kOne;
  auto ellipse = [&](double cx, double cy, double rx, double ry, int n, bool backwards, double wave) {
    std::vector<int32_t> p;
    for (int i = 0; i < n; ++i) {
      const double t = (backwards ? -2 : 2) * std::numbers::pi * i / n, r = 1 + wave * std::sin(5 * t);
      p.push_back(static_cast<int32_t>(std::lround((cx + r * rx * std::cos(t)) * one)));
      p.push_back(static_cast<int32_t>(std::lround((cy + r * ry * std::sin(t)) * one)));
    }
    return p;
  };
  const std::vector<std::vector<std::vector<int32_t>>> shapes = {
      {ellipse(32, 32, 30.3, 25.7, 1500, false, 0), ellipse(32.2, 31.9, 20.1, 14.6, 1200, true, 0)},
      {ellipse(32, 32, 30.3, 25.7, 1500, false, 0), ellipse(32.2, 31.9, 20.1, 14.6, 1200, false, 0)},
      {ellipse(31.7, 32.4, 20, 20, 2600, false, 0.3)},
      {ellipse(6.5, 30.1, 25, 28, 2000, true, 0), ellipse(50.5, 30.1, 25, 28, 1000, false, 0)}};
  for (const auto& contours : shapes)
    for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd, FillRule::Positive, FillRule::Negative})
      for (int clipRight : {W, 40}) {
        const ThreeWays t = SweepThreeWays(contours, rule, clipRight);
        for (int i = 0; i < W * H; ++i) {
          ASSERT_EQ(t.stored.px[i], t.runs.px[i])
              << "rule " << static_cast<int>(rule) << ", pixel " << i % W << "," << i / W;
          ASSERT_EQ(t.stored.px[i], t.spans.px[i])
              << "rule " << static_cast<int>(rule) << ", pixel " << i % W << "," << i / W;
        }
      }
}

TEST(RasterCore, SpansAreOrderedDisjointAndInsideTheClip) {
  CoverageRasterizer r;
  r.SetClipBox(5, 5, 59, 59);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> d(-20, 84);
  r.MoveTo(d(rng), d(rng));
  for (int i = 0; i < 200; ++i) r.LineTo(d(rng), d(rng));
  int lastY = -1000;
  r.Sweep(FillRule::NonZero, [&](int y, const CoverSpan* s, int n) {
    EXPECT_GT(y, lastY);
    lastY = y;
    EXPECT_GE(y, 5);
    EXPECT_LT(y, 59);
    int end = -1000;
    for (int i = 0; i < n; ++i) {
      EXPECT_GE(s[i].x, std::max(end, 5));
      EXPECT_GT(s[i].len, 0);
      end = s[i].x + s[i].len;
      EXPECT_LE(end, 59);
    }
  });
  EXPECT_GT(lastY, 0);
}

TEST(RasterCore, MaskOriginAndBoundsPlaceAGlyphInItsOwnBitmap) {
  // A glyph-sized shape far from the origin: Bounds gives its pixel box, and rendering with
  // that box's corner as the mask origin puts it at (0, 0) of a bitmap of exactly that size.
  CoverageRasterizer r;
  auto shape = [&] {
    r.Reset();
    r.MoveTo(1000.25, -500.5);
    r.LineTo(1007.75, -500.5);
    r.QuadTo(1009, -495, 1004, -491.25);
    r.LineTo(1000.25, -493);
  };
  shape();
  int l, t, rr, b;
  ASSERT_TRUE(r.Bounds(l, t, rr, b));
  EXPECT_EQ(l, 1000);
  EXPECT_EQ(t, -501);
  EXPECT_EQ(rr, 1008);  // the curve reaches x = 1008 exactly
  EXPECT_EQ(b, -491);
  const int w = rr - l, h = b - t;
  std::vector<uint8_t> glyph(w * h, 0);
  r.RenderMask(FillRule::NonZero, glyph.data(), w, h, w, l, t);
  EXPECT_EQ(glyph[0], 96);  // top-left pixel: 3/4 of its width, half its height
  EXPECT_EQ(glyph[4 * w + 2], 255);
  // The same shape rendered at the origin after a translation gives the same bytes.
  CoverageRasterizer moved;
  moved.MoveTo(0.25, 0.5);
  moved.LineTo(7.75, 0.5);
  moved.QuadTo(9, 6, 4, 9.75);
  moved.LineTo(0.25, 8);
  std::vector<uint8_t> ref(w * h, 0);
  moved.RenderMask(FillRule::NonZero, ref.data(), w, h, w);
  EXPECT_EQ(glyph, ref);
  // Rendering into a smaller mask skips what falls outside it.
  std::vector<uint8_t> part(4 * 4, 0);
  shape();
  r.RenderMask(FillRule::NonZero, part.data(), 4, 4, 4, l, t);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(part[y * 4 + x], glyph[y * w + x]);
}

TEST(RasterCore, FixedPointAndFloatEntriesAgree) {
  CoverageRasterizer a, b;
  const int32_t pts[][2] = {{2600, 1300}, {14000, 3000}, {9000, 15000}, {1000, 9000}};
  a.MoveTo24_8(pts[0][0], pts[0][1]);
  b.MoveTo(pts[0][0] / 256.0, pts[0][1] / 256.0);
  for (int i = 1; i < 4; ++i) {
    a.LineTo24_8(pts[i][0], pts[i][1]);
    b.LineTo(pts[i][0] / 256.0, pts[i][1] / 256.0);
  }
  a.QuadTo24_8(500, 8000, 1000, 1000);
  b.QuadTo(500 / 256.0, 8000 / 256.0, 1000 / 256.0, 1000 / 256.0);
  a.CubicTo24_8(4000, 300, 9000, 600, 12000, 4000);
  b.CubicTo(4000 / 256.0, 300 / 256.0, 9000 / 256.0, 600 / 256.0, 12000 / 256.0, 4000 / 256.0);
  Mask ma, mb;
  a.RenderMask(FillRule::NonZero, ma.px.data(), W, H, W);
  b.RenderMask(FillRule::NonZero, mb.px.data(), W, H, W);
  EXPECT_EQ(ma.px, mb.px);
}

TEST(RasterCore, CurvesStayWithinTheTolerance) {
  // A cubic and a quadratic shape against the same curves flattened very finely.
  auto shape = [](CoverageRasterizer& r) {
    r.MoveTo(5, 50);
    r.CubicTo(5, 2, 59, 2, 59, 50);
    r.QuadTo(32, 30, 5, 50);
  };
  CoverageRasterizer normal, fine;
  fine.SetTolerance(1.0 / 4096);
  shape(normal);
  shape(fine);
  Mask a, b;
  normal.RenderMask(FillRule::NonZero, a.px.data(), W, H, W);
  fine.RenderMask(FillRule::NonZero, b.px.data(), W, H, W);
  int worst = 0;
  for (int i = 0; i < W * H; ++i) worst = std::max(worst, std::abs(a.px[i] - b.px[i]));
  EXPECT_LE(worst, 1);
  EXPECT_EQ(a.At(32, 30), 255);
}

TEST(RasterCore, HostileCoordinatesAreSafe) {
  CoverageRasterizer r;
  const double inf = INFINITY, nan = NAN;
  r.MoveTo(nan, 3);
  r.LineTo(1e300, -1e300);
  r.LineTo(inf, 20);
  r.CubicTo(-inf, nan, 1e18, 5, 3, 3);
  r.LineTo(-1e9, 1e9);
  Mask m;
  r.RenderMask(FillRule::NonZero, m.px.data(), W, H, W);
  r.Reset();
  int l, t, rr, b;
  EXPECT_FALSE(r.Bounds(l, t, rr, b));
  // Degenerate contours draw nothing.
  r.MoveTo(10, 10);
  r.LineTo(10, 10);
  r.MoveTo(5, 5);
  r.LineTo(40, 40);  // a contour that closes onto itself has no area
  Mask empty;
  r.RenderMask(FillRule::NonZero, empty.px.data(), W, H, W);
  EXPECT_EQ(empty.px, std::vector<uint8_t>(W * H, 0));
}

}  // namespace

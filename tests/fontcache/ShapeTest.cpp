// Outline shaping (emboldening, grid fitting, vertical zones) and what the continuous
// parameters do to rendered glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "companions/fontcache/Face_p.h"
#include "companions/fontcache/FontEngine.h"
#include "companions/fontcache/Outline_p.h"
#include "tests/fontcache/TestFonts.h"

using namespace fontcache;

namespace {

TOutline Square(float x0, float y0, float x1, float y1, bool hole = false) {
  TOutline o;
  // Clockwise (y up) fills, counter-clockwise holes.
  if (!hole) o.MoveTo(x0, y0), o.LineTo(x0, y1), o.LineTo(x1, y1), o.LineTo(x1, y0);
  else o.MoveTo(x0, y0), o.LineTo(x1, y0), o.LineTo(x1, y1), o.LineTo(x0, y1);
  o.Close();
  return o;
}

void Append(TOutline& a, const TOutline& b) {
  uint32_t base = uint32_t(a.points.size());
  a.points.insert(a.points.end(), b.points.begin(), b.points.end());
  for (uint32_t e : b.contourEnds) a.contourEnds.push_back(base + e);
}

TEST(Outline, EmboldenMovesEdgesOutAndHolesIn) {
  TOutline o = Square(0, 0, 10, 10);
  Append(o, Square(3, 3, 7, 7, true));
  o.Embolden(1, 0.5f);
  // Outer square grows by (1, 0.5); the hole shrinks by the same amounts.
  EXPECT_FLOAT_EQ(o.points[0].x, -1);
  EXPECT_FLOAT_EQ(o.points[0].y, -0.5f);
  EXPECT_FLOAT_EQ(o.points[2].x, 11);
  EXPECT_FLOAT_EQ(o.points[2].y, 10.5f);
  EXPECT_FLOAT_EQ(o.points[4].x, 4);
  EXPECT_FLOAT_EQ(o.points[4].y, 3.5f);
  EXPECT_FLOAT_EQ(o.points[6].x, 6);
  EXPECT_FLOAT_EQ(o.points[6].y, 6.5f);

  TOutline thin = Square(0, 0, 10, 10);
  thin.Embolden(-2, 0);
  TBox b = thin.ControlBox();
  EXPECT_FLOAT_EQ(b.left, 2);
  EXPECT_FLOAT_EQ(b.right, 8);
  EXPECT_FLOAT_EQ(b.top, 0);
}

TEST(Outline, EmboldenFollowsEitherWinding) {
  // The same square wound the other way still grows.
  TOutline o = Square(0, 0, 10, 10, true);
  o.Embolden(1, 1);
  TBox b = o.ControlBox();
  EXPECT_FLOAT_EQ(b.left, -1);
  EXPECT_FLOAT_EQ(b.right, 11);
}

TEST(Outline, EmboldenLimitsSpikesOfSharpCorners) {
  TOutline o;
  o.MoveTo(0, 0), o.LineTo(0.2f, 20), o.LineTo(0.4f, 0);  // a needle
  o.Close();
  o.Embolden(1, 1);
  for (const TOutlinePoint& p : o.points) {
    EXPECT_LE(std::fabs(p.x), 5) << p.y;
    EXPECT_LE(p.y, 25);
  }
}

TEST(Outline, GridFitRoundsEdgesAndInterpolatesTheRest) {
  TOutline o;
  o.MoveTo(1.3f, 0.2f), o.LineTo(1.3f, 4.6f), o.LineTo(5.6f, 4.6f), o.LineTo(5.6f, 0.2f);
  o.Close();
  o.MoveTo(3.45f, 2), o.LineTo(2, 3), o.LineTo(4, 3.5f);  // a slanted triangle: no edges of its own
  o.Close();
  o.GridFit(0);
  o.GridFit(1);
  EXPECT_FLOAT_EQ(o.points[0].x, 1);
  EXPECT_FLOAT_EQ(o.points[2].x, 6);
  EXPECT_FLOAT_EQ(o.points[0].y, 0);
  EXPECT_FLOAT_EQ(o.points[1].y, 5);
  // 3.45 lies 2.15 / 4.3 of the way from 1.3 to 5.6: it keeps that share of 1 .. 6.
  EXPECT_NEAR(o.points[4].x, 1 + 5 * (2.15f / 4.3f), 1e-4);
}

TEST(Outline, GridFitKeepsNearbyEdgesApart) {
  TOutline o;
  // Two horizontal edges 0.6 px apart that would round to the same row.
  o.MoveTo(0, 0.7f), o.LineTo(0, 1.3f), o.LineTo(5, 1.3f), o.LineTo(5, 0.7f);
  o.Close();
  o.GridFit(1);
  EXPECT_FLOAT_EQ(o.points[0].y, 1);
  EXPECT_FLOAT_EQ(o.points[1].y, 2);
}

TEST(Outline, VerticalZonesSnapXHeightAndCapHeight) {
  TVerticalZones z;
  z.xHeight = 5.4f, z.capHeight = 7.7f;
  float from[3], to[3];
  ASSERT_EQ(z.Knots(false, from, to), 3);
  TOutline o;
  o.MoveTo(0, -2), o.LineTo(0, 0), o.LineTo(0, 5.4f), o.LineTo(0, 7.7f), o.LineTo(1, 10);
  o.Close();
  o.MapY(from, to, 3);
  EXPECT_FLOAT_EQ(o.points[1].y, 0);
  EXPECT_FLOAT_EQ(o.points[2].y, 5);
  EXPECT_FLOAT_EQ(o.points[3].y, 8);
  EXPECT_NEAR(o.points[0].y, -2 * 5 / 5.4f, 1e-5);  // descenders scale with the x-height
  EXPECT_NEAR(o.points[4].y, 10 * 8 / 7.7f, 1e-5);
  EXPECT_EQ(z.Knots(true, from, to), 2);
}

// ---- Parameters seen in the rendered glyphs ------------------------------------------

struct TInk {
  int left, top, right, bottom;
  int partial;  // pixels strictly between 0 and 255
  long sum;
};

TInk InkOf(const TGlyphBitmap& b) {
  TInk k{b.left, b.top, b.left + b.width, b.top + b.height, 0, 0};
  for (uint8_t c : b.ink) k.partial += (c > 0 && c < 255), k.sum += c;
  return k;
}

class GlyphParams : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = fctest::TempPath("shape-test.ttf");
    ASSERT_TRUE(fctest::WriteFile(path_, fctest::StandardTestFont().bytes));
  }
  TInk Glyph(TFontParams p, char32_t ch = 'H') {
    TFont* f = engine_.Acquire(path_, p);
    TInk k = InkOf(f->Bitmap(f->Glyph(ch), 0));
    f->Release();
    return k;
  }
  TFontEngine engine_;
  std::string path_;
};

TEST_F(GlyphParams, WeightThickensHorizontallyByItsValue) {
  TFontParams p = fctest::Params(100, QFH_None, QFF_None);
  TInk plain = Glyph(p);
  p.Weight = 4;
  TInk bold = Glyph(p);
  EXPECT_EQ(bold.right - bold.left, plain.right - plain.left + 4);
  EXPECT_EQ(bold.bottom - bold.top, plain.bottom - plain.top);  // WeightAspect 0: no vertical change
  p.WeightAspect = 1;
  TInk both = Glyph(p);
  EXPECT_EQ(both.bottom - both.top, plain.bottom - plain.top + 4);
  p.Weight = -4, p.WeightAspect = 0;
  TInk thin = Glyph(p);
  EXPECT_LT(thin.sum, plain.sum * 0.8);
}

TEST_F(GlyphParams, GlyphFontWeightScalesWithHeight) {
  TFontParams p = fctest::Params(32, QFH_None, QFF_None);
  p.GlyphOptions = goGlyphFont;
  TInk plain = Glyph(p);
  p.Weight = 1;  // glyph fonts: every edge moves 1 x 32/16 = 2 px
  TInk bold = Glyph(p);
  EXPECT_EQ(bold.right - bold.left, plain.right - plain.left + 4);
}

TEST_F(GlyphParams, AspectItalicAndSharpnessShapeTheGlyph) {
  TFontParams p = fctest::Params(100, QFH_None, QFF_None);
  TInk plain = Glyph(p, 'A');
  p.Aspect = 2;
  TInk wide = Glyph(p, 'A');
  EXPECT_NEAR(wide.right - wide.left, 2 * (plain.right - plain.left), 2);
  EXPECT_EQ(wide.bottom - wide.top, plain.bottom - plain.top);
  p.Aspect = 1;
  p.Italic = 0.5f;  // x moves by 0.2 x height: the apex (70 px up) moves 14 px right
  TInk upright = Glyph(fctest::Params(100, QFH_None, QFF_None), 'V');
  TInk slanted = Glyph(p, 'V');
  EXPECT_NEAR(slanted.right - upright.right, 14, 1.5);
  EXPECT_EQ(slanted.left - upright.left, 14);  // the top-left corner is the leftmost point
  p.Italic = 0;
  p.Sharpness = 3;
  TInk sharp = Glyph(p, 'A');
  EXPECT_LT(sharp.partial, plain.partial);
}

TEST_F(GlyphParams, FiltersAddShadowsAndHalos) {
  TFontParams p = fctest::Params(40, QFH_None, QFF_None);
  TFont* plain = engine_.Acquire(path_, p);
  const TGlyphBitmap& a = plain->Bitmap(1, 0);
  struct TCase {
    uint16_t filter;
    bool effect, black;
    int growLeft, growRight;  // how far the box extends beyond the plain glyph
  };
  const TCase cases[] = {
      {QFF_LightShadow, true, true, 0, 2},
      {QFF_StrongShadow, true, true, 0, 3},
      {QFF_Glow, true, false, 2, 2},
      {QFF_OutGlow, true, false, 2, 2},
      {QFF_Blur, false, false, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.filter);
    p.Filter = c.filter;
    TFont* f = engine_.Acquire(path_, p);
    const TGlyphBitmap& b = f->Bitmap(1, 0);
    EXPECT_EQ(!b.effect.empty(), c.effect);
    if (c.effect) {
      EXPECT_EQ(b.effectBlack, c.black);
    }
    EXPECT_LE(b.left, a.left - c.growLeft);
    EXPECT_GE(b.left + b.width, a.left + a.width + c.growRight);
    if (c.filter == QFF_OutGlow) {
      long ink = 0;
      for (uint8_t v : b.ink) ink += v;
      EXPECT_EQ(ink, 0);  // only the halo
    }
    f->Release();
  }
  plain->Release();
}

TEST_F(GlyphParams, SubPixelPhasesShiftTheCoverage) {
  TFontParams p = fctest::Params(20, QFH_None, QFF_None);
  TFont* f = engine_.Acquire(path_, p);
  // The stem's left edge at x = 2 + phase / 4: its first column's coverage falls.
  int first[4];
  for (int phase = 0; phase < 4; ++phase) {
    const TGlyphBitmap& b = f->Bitmap(1, phase);
    first[phase] = b.ink[size_t(b.height / 2) * b.width];
  }
  EXPECT_GT(first[1], first[2]);
  EXPECT_GT(first[2], first[3]);
  f->Release();
}

TEST(GlyphHinting, DefaultPutsTheXHeightOnAPixelEdge) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(fctest::OpenSansPath(), bytes));
  auto face = LoadFace(bytes);
  const TFaceMetrics& m = face->Metrics();
  // A size whose x-height ends in the middle of a pixel, large enough for the top bar
  // of 'z' to be thicker than a pixel.
  float size = 16;
  while (true) {
    float xh = m.xHeight * size / m.unitsPerEm;
    float frac = xh - std::floor(xh);
    if (frac > 0.3f && frac < 0.7f) break;
    size += 1;
  }
  TFontEngine engine;
  auto topRowMax = [&](uint16_t hinting) {
    TFont* f = engine.Acquire(fctest::OpenSansPath(), fctest::Params(size, hinting, QFF_None));
    const TGlyphBitmap& b = f->Bitmap(f->Glyph('z'), 0);  // flat at the x-height
    int best = 0;
    for (int x = 0; x < b.width; ++x) best = std::max(best, int(b.ink[size_t(x)]));
    f->Release();
    return best;
  };
  EXPECT_LT(topRowMax(QFH_None), 200) << size;
  EXPECT_GE(topRowMax(QFH_Default), 240) << size;
}

TEST(GlyphHinting, GlyphFontArtworkSnapsToThePixelGrid) {
  TFontEngine engine;
  for (float size : {16.0f, 24.0f, 20.0f}) {
    SCOPED_TRACE(size);
    TFontParams p = fctest::Params(size, QFH_Internal, QFF_None);
    TFont* f = engine.Acquire(fctest::GlyphFontPath(), p);
    ASSERT_NE(f->Glyph('h'), 0u);
    TInk plus = InkOf(f->Bitmap(f->Glyph('h'), 0));
    EXPECT_EQ(plus.partial, 0);  // the plus has straight edges only
    f->Release();
    p.Hinting = QFH_None;
    f = engine.Acquire(fctest::GlyphFontPath(), p);
    if (size == 20.0f) {
      EXPECT_GT(InkOf(f->Bitmap(f->Glyph('h'), 0)).partial, 0);
    }
    f->Release();
  }
}

}  // namespace

namespace {

// Widest and tallest bitmap of any glyph of the face at `size` pixels per em.
std::pair<int, int> LargestBitmap(const std::shared_ptr<const TFace>& face, float size, uint16_t filter) {
  TFontEngine engine;
  TFont font(&engine, face, Sanitize(fctest::Params(size, QFH_None, filter)), "largest");
  std::pair<int, int> most{0, 0};
  for (uint32_t g = 0; g < face->GlyphCount(); ++g) {
    const TGlyphBitmap& b = font.Bitmap(g, 0);
    most = {std::max(most.first, b.width), std::max(most.second, b.height)};
  }
  return most;
}

}  // namespace

TEST(GlyphBitmaps, AGlyphManyEmsAcrossDrawsNothing) {
  // One glyph 32 ems across and tall (units per em 1000) beside an ordinary one.
  fctest::TGlyphSpec huge, plain;
  huge.contours = {{{0, 0}, {32000, 0}, {32000, 32000}, {0, 32000}}};
  plain.contours = {{{100, 0}, {600, 0}, {600, 700}, {100, 700}}};
  auto face = LoadFace(fctest::BuildTrueType({{}, huge, plain}, {{'X', 1}, {'I', 2}}).bytes);
  ASSERT_EQ(face->GlyphCount(), 3u);
  // The fuzz target's find: a corrupt font whose glyphs reach thousands of pixels at 10
  // pixels per em; drawing one line of text with it took seconds and 370 MB.
  std::vector<uint8_t> found;
  ASSERT_TRUE(ReadFileBytes(VANTOR_SOURCE_DIR "/tests/fontcache/seeds/sfnt/huge-glyphs.bin", found));
  found.erase(found.begin(), found.begin() + 2);  // the fuzz target's look and size bytes
  auto corrupt = LoadFace(found);
  ASSERT_GT(corrupt->GlyphCount(), 0u);

  for (float size : {10.0f, 40.0f, 100.0f}) {
    for (uint16_t filter : {QFF_None, QFF_Blur, QFF_Glow}) {
      SCOPED_TRACE(testing::Message() << size << " px, filter " << filter);
      const int limit = int(256 + 8 * size) + 8;  // a few pixels of filter margin
      for (const auto& f : {face, corrupt}) {
        const auto [w, h] = LargestBitmap(f, size, filter);
        EXPECT_LE(w, limit);
        EXPECT_LE(h, limit);
      }
      TFontEngine engine;
      TFont font(&engine, face, Sanitize(fctest::Params(size, QFH_None, filter)), "plain");
      EXPECT_GE(font.Bitmap(2, 0).height, int(0.7f * size)) << "an ordinary glyph still draws";
    }
  }
}

// The font cache: sharing by file and parameters, references, re-use of released
// fonts, clean-up, parameter limits, and the glyph cache under its budget.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "companions/fontcache/FontEngine.h"
#include "tests/fontcache/TestFonts.h"

using namespace fontcache;

namespace {

TEST(FontEngine, SharesOneFontPerFileAndParameters) {
  TFontEngine e;
  const std::string file = fctest::OpenSansPath();
  TFont* a = e.Acquire(file, fctest::Params(11));
  TFont* b = e.Acquire(file, fctest::Params(11));
  TFont* c = e.Acquire(file, fctest::Params(12));
  TFont* d = e.Acquire(fctest::LiberationSansPath(), fctest::Params(11));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, d);
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(b->Release(), 0);
  EXPECT_EQ(a->Release(), 0);  // one release too many is ignored
  // Released fonts stay for re-use: the same object comes back with its glyph cache.
  TRenderRequest q{};
  q.Text = u"Gain";
  q.Flags = rfMeasureInk;
  q.Right = q.Bottom = 100;
  c->Render(q);
  size_t cached = c->CachedGlyphs();
  EXPECT_GT(cached, 0u);
  c->Release();
  TFont* again = e.Acquire(file, fctest::Params(12));
  EXPECT_EQ(again, c);
  EXPECT_EQ(again->CachedGlyphs(), cached);
  again->Release();
  d->Release();

  TFontCacheStats s{};
  e.GetStats(s);
  EXPECT_EQ(s.Fonts, 3u);
  EXPECT_EQ(s.Files, 2u);  // the file is read once for all its fonts
  EXPECT_EQ(e.CleanUp(), 3);
  e.GetStats(s);
  EXPECT_EQ(s.Fonts, 0u);
  EXPECT_EQ(s.Files, 0u);
}

TEST(FontEngine, KeepsOnlyALimitedNumberOfUnusedFonts) {
  TFontEngine e;
  TFont* held = e.Acquire(fctest::OpenSansPath(), fctest::Params(5));
  for (int i = 0; i < int(TFontEngine::kKeptUnused) + 20; ++i)
    e.Acquire(fctest::OpenSansPath(), fctest::Params(float(10 + i)))->Release();
  TFontCacheStats s{};
  e.GetStats(s);
  EXPECT_EQ(s.Fonts, TFontEngine::kKeptUnused + 1);  // the held one is never dropped
  float m[fmCount];
  held->GetMetrics(m);
  EXPECT_FLOAT_EQ(m[fmEmHeight], 5);
  held->Release();
}

TEST(FontEngine, ParametersAreLimitedAndShareOneKey) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct TCase {
    const char* what;
    TFontParams in;
    float height, aspect, weightAspect, sharpness;
    uint16_t filter, hinting;
  };
  auto p = [](float h) { return fctest::Params(h); };
  TFontParams nanHeight = p(nan), huge = p(5000), negative = p(-20), tiny = p(0.2f);
  TFontParams badEnums = p(10);
  badEnums.Filter = 77, badEnums.Hinting = 9;
  TFontParams badShape = p(10);
  badShape.Aspect = -1, badShape.WeightAspect = -3, badShape.Sharpness = 0, badShape.Weight = inf;
  const TCase cases[] = {
      {"NaN height", nanHeight, 16, 1, 0, 1, QFF_Default, QFH_Default},
      {"huge height", huge, 1000, 1, 0, 1, QFF_Default, QFH_Default},
      {"negative height", negative, 20, 1, 0, 1, QFF_Default, QFH_Default},
      {"tiny height", tiny, 1, 1, 0, 1, QFF_Default, QFH_Default},
      {"unknown filter and hinting", badEnums, 10, 1, 0, 1, QFF_Default, QFH_Default},
      {"negative aspect, weight aspect, zero sharpness", badShape, 10, 1, 0, 1, QFF_Default, QFH_Default},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFontParams s = Sanitize(c.in);
    EXPECT_FLOAT_EQ(s.Height, c.height);
    EXPECT_FLOAT_EQ(s.Aspect, c.aspect);
    EXPECT_FLOAT_EQ(s.WeightAspect, c.weightAspect);
    EXPECT_FLOAT_EQ(s.Sharpness, c.sharpness);
    EXPECT_EQ(s.Filter, c.filter);
    EXPECT_EQ(s.Hinting, c.hinting);
    EXPECT_TRUE(std::isfinite(s.Weight));
  }
  TFontEngine e;
  TFont* a = e.Acquire(fctest::OpenSansPath(), nanHeight);
  TFont* b = e.Acquire(fctest::OpenSansPath(), p(16));
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
}

TEST(FontEngine, GlyphCacheStaysWithinItsBudget) {
  TFontEngine e;
  TFont* f = e.Acquire(fctest::OpenSansPath(), fctest::Params(300, QFH_None, QFF_None));
  // More large glyphs in one request than the budget holds: the cache is emptied while
  // the request runs, and the drawing is still complete.
  std::u16string text;
  for (char16_t c = u'A'; c <= u'Z'; ++c) text.push_back(c);
  for (char16_t c = u'a'; c <= u'z'; ++c) text.push_back(c);
  fctest::TCanvas canvas(400, 400);
  TRenderRequest r = canvas.Request(text.c_str(), -200, 0, 1e6, 400);
  r.Flags |= rfWordWrap;
  r.Right = 400;
  EXPECT_EQ(f->Render(r), int(text.size()));
  TFontCacheStats s{};
  e.GetStats(s);
  EXPECT_LE(s.CachedBytes, TFont::kCacheBudget);
  EXPECT_GT(s.GlyphsRasterized, text.size() / 2);
  int box[4];
  EXPECT_TRUE(canvas.InkBox(box));
  f->Release();
}

}  // namespace

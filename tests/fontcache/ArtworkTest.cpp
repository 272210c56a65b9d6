// The compiled glyph and cursor fonts: every character the toolkit asks for, glyphs
// that fit their cells, cursors that fit the cursor sizes with their outline, and hot
// spots where users expect them.
#include <gtest/gtest.h>

#include <string>

#include "companions/fontcache/Face_p.h"
#include "companions/fontcache/FontEngine.h"
#include "tests/fontcache/TestFonts.h"

using namespace fontcache;
using fctest::TCanvas;

namespace {

TFontParams GlyphParams(float height) {
  TFontParams p = fctest::Params(height, QFH_Internal, QFF_Sharper);
  p.GlyphOptions = goGlyphFont;
  return p;
}

// The cursor font as the toolkit sets it for the black outline pass and the body pass.
TFontParams CursorOutline(float height) {
  TFontParams p = fctest::Params(height, QFH_Internal, QFF_None);
  p.GlyphOptions = goGlyphFont;
  p.WeightAspect = 1;
  p.Weight = 1.25f;
  return p;
}
TFontParams CursorBody(float height) {
  TFontParams p = CursorOutline(height);
  p.Weight = 0;
  p.Filter = QFF_Sharper;
  return p;
}

bool InkBox(TFont* f, char16_t ch, double box[4]) {
  char16_t text[2] = {ch, 0};
  TRenderRequest q{};
  q.Text = text;
  q.Right = q.Bottom = 1000;
  q.Flags = rfMeasureInk | rfNoPrefix;
  q.YSpacing = 1;
  f->Render(q);
  box[0] = q.Left, box[1] = q.Top, box[2] = q.Right, box[3] = q.Bottom;
  return q.Right > q.Left;
}

TEST(GlyphArtwork, HoldsEveryGlyphTheToolkitAsksForWithinItsCell) {
  TFontEngine e;
  TFont* f = e.Acquire(fctest::GlyphFontPath(), GlyphParams(16));
  ASSERT_TRUE(f->Face().Loaded()) << fctest::GlyphFontPath();
  float m[fmCount];
  f->GetMetrics(m);
  EXPECT_FLOAT_EQ(m[fmLineHeight], 16);
  for (char16_t ch : std::u16string(u"abcdefghijklv^<>o=:")) {
    SCOPED_TRACE(char(ch));
    ASSERT_NE(f->Glyph(ch), 0u);
    EXPECT_FLOAT_EQ(f->Advance(f->Glyph(ch)), 16);
    // Centred in a 16 x 16 gutter cell, as menus draw them: inside the cell, and not a speck.
    TCanvas c(16, 16);
    char16_t text[2] = {ch, 0};
    TRenderRequest r = c.Request(text, 0, 0, 16, 16, rfAlignCenter | rfVertCenter | rfNoPrefix);
    f->Render(r);
    int box[4];
    ASSERT_TRUE(c.InkBox(box));
    EXPECT_GE(box[2] - box[0], 2);
    EXPECT_GE(box[3] - box[1], 2);
    double ink[4];
    ASSERT_TRUE(InkBox(f, ch, ink));
    EXPECT_GE(ink[0], 0);
    EXPECT_LE(ink[2], 16);
    EXPECT_GE(ink[1], 0);
    EXPECT_LE(ink[3], 16);
  }
  f->Release();
}

TEST(CursorArtwork, HoldsEveryCursorCharacter) {
  TFontEngine e;
  TFont* f = e.Acquire(fctest::CursorFontPath(), CursorBody(16));
  ASSERT_TRUE(f->Face().Loaded()) << fctest::CursorFontPath();
  // The standard cursors' characters and the toolkit's own (200 .. 213).
  for (char16_t ch : std::u16string(u"MURlsJIqnPGONAZu" u"CDEFVmWQRPtuv")) {
    SCOPED_TRACE(char(ch));
    EXPECT_NE(f->Glyph(ch), 0u);
  }
  f->Release();
}

TEST(CursorArtwork, CursorsFitTheirBitmapsWithOutlineAndShadow) {
  // Glyph height 16 for 32-pixel cursors; "Cursors PPI" 192 gives 64 x 64 and height 32.
  struct TSize { float glyph; int cursor; };
  const TSize sizes[] = {{16, 32}, {24, 48}, {32, 64}};
  TFontEngine e;
  for (const TSize& s : sizes) {
    TFont* outline = e.Acquire(fctest::CursorFontPath(), CursorOutline(s.glyph));
    for (char16_t ch : std::u16string(u"MURlsJIqnPGONAZCDEFVmWQtuv")) {
      SCOPED_TRACE(testing::Message() << char(ch) << " at " << s.glyph);
      double b[4];
      ASSERT_TRUE(InkBox(outline, ch, b));
      // Bitmap side: the larger ink extent plus 4 pixels of shadow, rounded up to 16.
      int side = int(std::max(b[2] - b[0], b[3] - b[1])) + 4;
      side = (side + 15) / 16 * 16;
      EXPECT_LE(side, s.cursor);
    }
    outline->Release();
  }
}

TEST(CursorArtwork, HotSpotsSitWhereUsersPoint) {
  TFontEngine e;
  const float h = 16;
  TFont* body = e.Acquire(fctest::CursorFontPath(), CursorBody(h));
  // Pointers: the hot spot is the top-left pixel of the tip.
  for (char16_t ch : std::u16string(u"ZRqnsVm")) {
    SCOPED_TRACE(char(ch));
    double b[4];
    ASSERT_TRUE(InkBox(body, ch, b));
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0);
  }
  // Hand and up arrow: the tip's top row, the hot spot within its columns.
  for (char16_t ch : std::u16string(u"UP")) {
    SCOPED_TRACE(char(ch));
    double b[4];
    ASSERT_TRUE(InkBox(body, ch, b));
    EXPECT_EQ(b[1], 0);
    TCanvas c(64, 64);
    char16_t text[2] = {ch, 0};
    body->Render(c.Request(text, 20, 20, 64, 64, rfNoPrefix));
    EXPECT_GT(c.Alpha(20, 20), 128);  // the hot spot pixel is on the tip
  }
  // Sizing, cross, split, touch and the no-entry sign: the hot spot is the centre.
  for (char16_t ch : std::u16string(u"GHONMAIJltuv")) {
    SCOPED_TRACE(char(ch));
    double b[4];
    ASSERT_TRUE(InkBox(body, ch, b));
    EXPECT_NEAR((b[0] + b[2]) / 2, 0.5, 1.5);
    EXPECT_NEAR((b[1] + b[3]) / 2, 0.5, 1.5);
  }
  // Hands and direction arrows: the hot spot lies on the body.
  for (char16_t ch : std::u16string(u"WQCDEFAt")) {
    SCOPED_TRACE(char(ch));
    TCanvas c(64, 64);
    char16_t text[2] = {ch, 0};
    body->Render(c.Request(text, 30, 30, 64, 64, rfNoPrefix));
    EXPECT_GT(c.Alpha(30, 30), 128);
  }
  body->Release();
}

TEST(CursorArtwork, TheOutlineSurroundsTheBody) {
  TFontEngine e;
  for (float h : {16.0f, 32.0f}) {
    TFont* outline = e.Acquire(fctest::CursorFontPath(), CursorOutline(h));
    TFont* body = e.Acquire(fctest::CursorFontPath(), CursorBody(h));
    for (char16_t ch : std::u16string(u"ZUlMAt")) {
      SCOPED_TRACE(testing::Message() << char(ch) << " at " << h);
      TCanvas black(96, 96), white(96, 96);
      char16_t text[2] = {ch, 0};
      outline->Render(black.Request(text, 40, 40, 96, 96, rfNoPrefix));
      body->Render(white.Request(text, 40, 40, 96, 96, rfNoPrefix));
      int inside = 0, bordered = 0;
      for (int y = 1; y < 95; ++y)
        for (int x = 1; x < 95; ++x) {
          if (white.Alpha(x, y) == 0) continue;
          // Under the body the outline is solid (within the offset curves' rounding).
          EXPECT_GE(black.Alpha(x, y), 250) << x << "," << y;
          ++inside;
          // A body pixel on the body's edge has outline beyond it.
          if (white.Alpha(x + 1, y) == 0) bordered += black.Alpha(x + 1, y) > 128;
        }
      EXPECT_GT(inside, 10);
      EXPECT_GT(bordered, 0);
    }
    outline->Release();
    body->Release();
  }
}

}  // namespace

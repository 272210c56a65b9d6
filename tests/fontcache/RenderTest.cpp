// Render requests: measuring against drawing, the text format flags, colour and
// opacity into premultiplied pixels, clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "companions/fontcache/Face_p.h"
#include "companions/fontcache/FontEngine.h"
#include "companions/fontcache/TextLayout_p.h"
#include "tests/fontcache/TestFonts.h"

using namespace fontcache;
using fctest::TCanvas;

namespace {

// Checks text drawing by comparing three results of the same input: the pixels left in a canvas,
// the box that a measuring request writes back into its layout doubles, and the glyph positions
// from the layout step alone. Each test of the fixture gets its own engine and a 13 px Open Sans
// font, released before the engine goes. Tests that need another look or a built test font acquire
// it from that engine and release it themselves. The tests at the end run without the fixture and
// make their own engines.
class Render : public ::testing::Test {
protected:
  void SetUp() override {
    font_ = engine_.Acquire(fctest::OpenSansPath(), fctest::Params(13));
    // A missing file still gives a font, one that draws nothing. Stopping here keeps that from
    // showing up as many unrelated failures.
    ASSERT_TRUE(font_->Face().Loaded());
  }
  void TearDown() override { font_->Release(); }

  // Draws and returns the ink box of what changed (false when nothing did).
  bool Draw(TFont* f, TCanvas& c, TRenderRequest r, int box[4]) {
    // The request is a copy, so whatever Render writes into it does not reach the caller.
    f->Render(r);
    return c.InkBox(box);
  }
  TRenderRequest Measure(TFont* f, const char16_t* text, uint32_t flags, double l, double t, double r, double b) {
    TRenderRequest q{};
    // No pixels are set, so `flags` must hold a measuring bit; the box comes back in the same four
    // doubles. Opacity stays 0, which does not matter to measuring.
    q.Text = text;
    q.Left = l, q.Top = t, q.Right = r, q.Bottom = b;
    q.Flags = flags;
    q.YSpacing = 1, q.MaxXSpacing = 8;
    f->Render(q);
    return q;
  }
  std::vector<TPlacedGlyph> Layout(TFont* f, const char16_t* text, uint32_t flags, double w, double h = 100) {
    TLayoutInput in;
    in.text = text;
    in.right = w, in.bottom = h;
    in.flags = flags;
    TLayoutResult res;
    LayoutText(*f, in, res);
    return res.glyphs;
  }
  // Turns glyphs back into text by trying each printable ASCII character. The ellipsis becomes '~'
  // and a glyph with no match '?', so a '~' in a source text could not be told from an ellipsis.
  std::u16string Chars(TFont* f, const std::vector<TPlacedGlyph>& glyphs) {
    std::u16string s;
    for (const TPlacedGlyph& g : glyphs) {
      char16_t found = '?';
      for (char16_t c = 0x20; c < 0x7F; ++c)
        if (f->Glyph(c) == g.glyph) found = c;
      if (g.glyph == f->Glyph(0x2026)) found = u'~';
      s.push_back(found);
    }
    return s;
  }

  TFontEngine engine_;
  TFont* font_ = nullptr;
};

TEST_F(Render, InkOfADrawStaysInsideTheMeasuredBox) {
  const char16_t* texts[] = {u"Threshold", u"gjpqy Äg", u"-24.0 dB", u"Wave/Type\nSecond line", u"fi & fl"};
  const uint32_t flagSets[] = {0, rfAlignCenter | rfVertCenter, rfAlignRight | rfVertBottom, rfWordWrap};
  struct TLook { float weight, italic; uint16_t filter, hinting; };
  const TLook looks[] = {{0, 0, QFF_Default, QFH_Default}, {0.65f, 0, QFF_Sharper, QFH_None},
                         {0, 0.5f, QFF_Default, QFH_Light}, {0.3f, 0, QFF_StrongShadow, QFH_LCD}};
  for (const TLook& look : looks) {
    TFontParams p = fctest::Params(11);
    p.Weight = look.weight, p.Italic = look.italic, p.Filter = look.filter, p.Hinting = look.hinting;
    TFont* f = engine_.Acquire(fctest::OpenSansPath(), p);
    for (const char16_t* text : texts)
      for (uint32_t flags : flagSets) {
        SCOPED_TRACE(testing::Message() << "flags " << flags << " weight " << look.weight << " filter "
                                        << look.filter);
        TCanvas c(220, 80);
        int ink[4];
        // The fractional origin makes drawing and measuring round the same position, and the boxes
        // must then agree exactly. rfNoPrefix keeps the '&' of "fi & fl" as a character.
        ASSERT_TRUE(Draw(f, c, c.Request(text, 10.3, 5.6, 200, 75, flags | rfNoPrefix), ink));
        TRenderRequest m = Measure(f, text, flags | rfNoPrefix | rfMeasureInk, 10.3, 5.6, 200, 75);
        EXPECT_EQ(ink[0], m.Left);
        EXPECT_EQ(ink[1], m.Top);
        EXPECT_EQ(ink[2], m.Right);
        EXPECT_EQ(ink[3], m.Bottom);
        // The layout box holds the ink but for side bearings, slant and weight.
        TRenderRequest l = Measure(f, text, flags | rfNoPrefix | rfMeasureLayout, 10.3, 5.6, 200, 75);
        // Allows one pixel plus what the look adds: 1 for the plain look, 1.65 for weight 0.65,
        // 2.5 for italic 0.5, and 5.3 for weight 0.3 with the strong shadow.
        const double slack = 1 + look.weight + 3 * look.italic + (look.filter == QFF_StrongShadow ? 4 : 0);
        EXPECT_GE(ink[0], l.Left - slack);
        EXPECT_LE(ink[2], l.Right + slack);
        EXPECT_GE(ink[1], l.Top - slack);
        EXPECT_LE(ink[3], l.Bottom + slack);
      }
    f->Release();
  }
}

TEST_F(Render, MeasuringWithoutModeBitsMeasuresTheLayout) {
  float m[fmCount];
  font_->GetMetrics(m);
  // Left and top stay as given, the right edge shrinks to the text and the bottom to one line.
  TRenderRequest q = Measure(font_, u"Attack", rfMeasure, 5, 7, 1048576, 1048576);
  EXPECT_DOUBLE_EQ(q.Left, 5);
  EXPECT_DOUBLE_EQ(q.Top, 7);
  EXPECT_DOUBLE_EQ(q.Bottom, 7 + m[fmLineHeight]);
  EXPECT_GT(q.Right, 5 + 30);
  // Two lines are one line height apart at YSpacing 1.
  TRenderRequest two = Measure(font_, u"Attack\nRelease", rfMeasure, 0, 0, 1e6, 1e6);
  EXPECT_DOUBLE_EQ(two.Bottom, 2 * m[fmLineHeight]);
  // Empty text: a zero-width box one line high, and no ink at the top-left.
  TRenderRequest empty = Measure(font_, u"", rfMeasureLayout, 3, 4, 100, 100);
  EXPECT_DOUBLE_EQ(empty.Right, empty.Left);
  EXPECT_DOUBLE_EQ(empty.Bottom - empty.Top, m[fmLineHeight]);
  // Spaces take up width but leave no ink, so the ink box collapses to the corner of the layout
  // rectangle.
  TRenderRequest noInk = Measure(font_, u"   ", rfMeasureInk, 3, 4, 100, 100);
  EXPECT_DOUBLE_EQ(noInk.Left, 3);
  EXPECT_DOUBLE_EQ(noInk.Bottom, 4);
}

TEST_F(Render, MeasuringNeverDrawsAndBothModesGiveTheUnion) {
  TCanvas c(200, 60);
  TRenderRequest r = c.Request(u"Jagged", 10, 10, 190, 50, rfMeasure | rfMeasureModes);
  // The request has a real target, so any pixel drawn by mistake would show. The result is the
  // glyph count, 6 for "Jagged".
  EXPECT_EQ(font_->Render(r), 6);
  for (uint32_t v : c.px) ASSERT_EQ(v, 0u);
  TRenderRequest layout = Measure(font_, u"Jagged", rfMeasureLayout, 10, 10, 190, 50);
  TRenderRequest ink = Measure(font_, u"Jagged", rfMeasureInk, 10, 10, 190, 50);
  EXPECT_DOUBLE_EQ(r.Left, std::min(layout.Left, ink.Left));
  EXPECT_DOUBLE_EQ(r.Top, std::min(layout.Top, ink.Top));
  EXPECT_DOUBLE_EQ(r.Right, std::max(layout.Right, ink.Right));
  EXPECT_DOUBLE_EQ(r.Bottom, std::max(layout.Bottom, ink.Bottom));
  EXPECT_LT(ink.Left, layout.Left + 0.01);  // 'J' reaches left of its pen position
}

TEST_F(Render, LineBreaks) {
  float m[fmCount];
  font_->GetMetrics(m);
  struct TCase { const char16_t* text; uint32_t flags; int lines; };
  // "\r\n" is one break and a lone "\r" is one too. Each trailing "\n" opens another empty line,
  // so "one\n\n" has three. Single-line text ignores them all, and empty text still has one line.
  const TCase cases[] = {
      {u"one\r\ntwo", 0, 2}, {u"one\rtwo\nthree", 0, 3}, {u"one\n\n", 0, 3},
      {u"one\r\ntwo\nthree", rfSingleLine, 1}, {u"", 0, 1},
  };
  for (const TCase& c : cases) {
    TRenderRequest q = Measure(font_, c.text, rfMeasure | c.flags, 0, 0, 1e6, 1e6);
    EXPECT_DOUBLE_EQ(q.Bottom, c.lines * m[fmLineHeight]) << c.lines;
  }
}

TEST_F(Render, HorizontalAndVerticalPlacement) {
  struct TCase {
    uint32_t flags;
    const char* what;
    int expectLeft, expectRight;  // -1: not checked; ink edge expected near this x
    int expectTop, expectBottom;  // -1: not checked
  };
  // Layout rectangle (20, 10) - (180, 70); the ink of "Gain" is about 25 x 10 px.
  const TCase cases[] = {
      {rfAlignLeft, "left", 20, -1, -1, -1},
      {rfAlignRight, "right", -1, 180, -1, -1},
      {rfAlignCenter | rfVertCenterInk, "centre, ink centred", -1, -1, -1, -1},
      {rfVertBottom, "bottom", -1, -1, -1, 70},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCanvas cv(200, 80);
    int ink[4];
    ASSERT_TRUE(Draw(font_, cv, cv.Request(u"Gain", 20, 10, 180, 70, c.flags | rfNoPrefix), ink));
    if (c.expectLeft >= 0) {
      // Two pixels cover the side bearing of the letter and the rounding to whole pixels.
      EXPECT_NEAR(ink[0], c.expectLeft, 2);
    }
    if (c.expectRight >= 0) {
      EXPECT_NEAR(ink[2], c.expectRight, 2);
    }
    if (c.expectBottom >= 0) {
      EXPECT_LE(ink[3], c.expectBottom);
    }
    // The vertical mode is a field of several bits, so it is masked out and compared as a whole.
    // The centres expected here are those of the rectangle: (20 + 180) / 2 = 100 and (10 + 70) / 2
    // = 40.
    if ((c.flags & rfVertMask) == rfVertCenterInk) {
      EXPECT_NEAR((ink[0] + ink[2]) / 2.0, 100, 1.5);
      EXPECT_NEAR((ink[1] + ink[3]) / 2.0, 40, 1.0);
    }
  }
  // Line boxes centred (24) against caps centred (32): the upper variant sits higher
  // for text without descenders.
  TCanvas a(200, 80), b(200, 80);
  int boxA[4], boxB[4];
  ASSERT_TRUE(Draw(font_, a, a.Request(u"0.5 dB", 20, 10, 180, 70, rfVertCenter | rfNoPrefix), boxA));
  ASSERT_TRUE(Draw(font_, b, b.Request(u"0.5 dB", 20, 10, 180, 70, rfVertCenterUpper | rfNoPrefix), boxB));
  // The text has no descenders, so its ink is as tall as its capitals and must be centred on 40.
  EXPECT_NEAR((boxB[1] + boxB[3]) / 2.0, 40, 1.0);
  EXPECT_LE(boxB[1], boxA[1]);
}

TEST_F(Render, EllipsisModesKeepTheRightPart) {
  struct TCase {
    uint32_t flags;
    const char16_t* text;
    const char16_t* starts;
    const char16_t* ends;
  };
  const TCase cases[] = {
      {rfEllipsisEnd, u"Threshold Ratio Attack Release", u"Thr", u"~"},
      {rfEllipsisStart, u"Threshold Ratio Attack Release", u"~", u"ease"},
      {rfEllipsisMiddle, u"Threshold Ratio Attack Release", u"Thr", u"ase"},
      {rfPathEllipsis, u"C:\\Presets\\Compressors\\Vocal.fxp", u"C:", u"\\Vocal.fxp"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.flags);
    // The width of 110 is that of the rectangle drawn to below, from 10 to 120, so both steps
    // shorten the text alike.
    auto glyphs = Layout(font_, c.text, c.flags | rfNoPrefix, 110);
    std::u16string s = Chars(font_, glyphs);
    EXPECT_EQ(s.substr(0, std::u16string(c.starts).size()), c.starts) << std::string(s.begin(), s.end());
    std::u16string e = c.ends;
    // Needed before the next line: with a shorter result the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(s.size(), e.size());
    EXPECT_EQ(s.substr(s.size() - e.size()), e) << std::string(s.begin(), s.end());
    EXPECT_NE(s.find(u'~'), std::u16string::npos);
    // Drawn, it stays inside the width.
    TCanvas cv(200, 40);
    int ink[4];
    ASSERT_TRUE(Draw(font_, cv, cv.Request(c.text, 10, 5, 120, 35, c.flags | rfNoPrefix), ink));
    EXPECT_GE(ink[0], 9);
    EXPECT_LE(ink[2], 121);
  }
  // Text that fits is left alone.
  EXPECT_EQ(Chars(font_, Layout(font_, u"Ratio", rfEllipsisEnd | rfNoPrefix, 110)), u"Ratio");
}

TEST_F(Render, WordWrapBreaksAtSpacesWithinTheWidth) {
  const char16_t* text = u"Report latency to the host so that it can compensate";
  auto glyphs = Layout(font_, text, rfWordWrap | rfNoPrefix, 90);
  double lastY = glyphs.front().y;
  int lines = 1;
  for (const TPlacedGlyph& g : glyphs) {
    // Glyphs come line by line, so a change of y marks a new line.
    if (g.y != lastY) ++lines, lastY = g.y;
    // The right edge of a glyph is its pen position plus its advance; the small margin is for
    // floating-point rounding.
    EXPECT_LE(g.x + font_->Advance(g.glyph), 90 + 0.01);
  }
  EXPECT_GE(lines, 4);
  // With an ellipsis, lines that do not fit the height are dropped and the last one ends in "…".
  std::u16string s = Chars(font_, Layout(font_, text, rfWordWrap | rfEllipsisEnd | rfNoPrefix, 90, 30));
  EXPECT_EQ(s.back(), u'~');
  // A word longer than the line is cut.
  auto cut = Layout(font_, u"Supercalifragilistic", rfWordWrap | rfNoPrefix, 40);
  // The word has no space to break at, so a last glyph lower than the first shows that it was
  // split inside.
  EXPECT_GT(cut.back().y, cut.front().y);
}

TEST_F(Render, PrefixesUnderlineAndEscape) {
  // A doubled ampersand gives one visible '&', and a single one disappears and marks the letter
  // after it. With rfNoPrefix all five characters stay.
  EXPECT_EQ(Chars(font_, Layout(font_, u"&&A&B", 0, 500)), u"&AB");
  EXPECT_EQ(Chars(font_, Layout(font_, u"&&A&B", rfNoPrefix, 500)), u"&&A&B");
  int plain[4], accel[4], hidden[4];
  TCanvas a(120, 30), b(120, 30), c(120, 30);
  ASSERT_TRUE(Draw(font_, a, a.Request(u"Reset", 5, 5, 115, 25, 0), plain));
  ASSERT_TRUE(Draw(font_, b, b.Request(u"&Reset", 5, 5, 115, 25, 0), accel));
  ASSERT_TRUE(Draw(font_, c, c.Request(u"&Reset", 5, 5, 115, 25, rfHidePrefix), hidden));
  EXPECT_GT(accel[3], plain[3]);  // the underline lies below the baseline
  EXPECT_EQ(hidden[3], plain[3]);
  // Hiding the prefix must leave the very same pixels as text without one: no underline and no
  // shift.
  EXPECT_EQ(a.px, c.px);
}

TEST_F(Render, SpacingKerningAndFill) {
  TRenderRequest base = Measure(font_, u"Ratio", rfMeasure, 0, 0, 1e6, 1e6);
  TRenderRequest q{};
  q.Text = u"Ratio";
  q.Right = q.Bottom = 1e6;
  q.Flags = rfMeasure;
  q.XSpacing = 2, q.YSpacing = 1;
  font_->Render(q);
  // Spacing goes between letters and not after the last one: five letters have four gaps, and 4 x
  // 2 makes 8.
  EXPECT_NEAR(q.Right - base.Right, 2 * 4, 1e-6);  // four gaps

  q = TRenderRequest{};
  q.Text = u"A\nB";
  q.Right = q.Bottom = 1e6;
  q.Flags = rfMeasure;
  q.YSpacing = 2;
  font_->Render(q);
  float m[fmCount];
  font_->GetMetrics(m);
  // The spacing stretches the distance between lines, not the last line itself: two line heights
  // down to the second line plus one for its own box make three.
  EXPECT_NEAR(q.Bottom, 3 * m[fmLineHeight], 1);

  // Kerning of the test font: "AV" is 150 units (15 px at 100 px) narrower than A + V.
  std::string path = fctest::TempPath("render-kern.ttf");
  ASSERT_TRUE(fctest::WriteFile(path, fctest::StandardTestFont().bytes));
  // Without hinting the advances are not rounded to pixels, so the widths below follow from the
  // font units.
  TFont* t = engine_.Acquire(path, fctest::Params(100, QFH_None));
  TRenderRequest av = Measure(t, u"AV", rfMeasure, 0, 0, 1e6, 1e6);
  EXPECT_NEAR(av.Right, 120 - 15, 1e-3);

  // Fill spreads letters up to MaxXSpacing per gap.
  auto spread = Layout(t, u"AVA", rfAlignFill | rfNoPrefix, 1000);
  // The A advances 60 px, less 15 for kerning, which gives 45. The free space in 1000 px is far
  // more than the gaps may take, so each one gets the limit of 8.
  EXPECT_NEAR(spread[1].x - spread[0].x, 45 + 8, 1e-3);
  t->Release();
}

TEST_F(Render, KeepInsideMovesOverhangingInkIn) {
  TFontParams p = fctest::Params(13);
  p.Italic = 1.5f;  // the last letter overhangs its advance
  TFont* f = engine_.Acquire(fctest::OpenSansPath(), p);
  int out[4], in[4];
  TCanvas a(200, 30), b(200, 30);
  ASSERT_TRUE(Draw(f, a, a.Request(u"Gain", 20, 5, 120, 25, rfAlignRight | rfNoPrefix), out));
  ASSERT_TRUE(Draw(f, b, b.Request(u"Gain", 20, 5, 120, 25, rfAlignRight | rfKeepInside | rfNoPrefix), in));
  // Shows that the ink really overhangs without the flag; otherwise the next check would prove
  // nothing.
  EXPECT_GT(out[2], 120);
  EXPECT_LE(in[2], 120);
  // Wider than the rectangle: the start stays visible.
  TCanvas c(300, 30);
  ASSERT_TRUE(Draw(f, c, c.Request(u"Threshold Ratio", 100, 5, 130, 25, rfAlignRight | rfKeepInside | rfNoPrefix), in));
  // The text cannot fit into 30 px, so one side has to give way, and right alignment yields to
  // keeping the first letter in view.
  EXPECT_GE(in[0], 100);
  f->Release();
}

TEST_F(Render, ColourAndOpacityArePremultiplied) {
  const uint32_t color = 0x3366CC;  // blue in the low byte
  // A block of ink: a large 'H' stem fully covers some pixels.
  std::string path = fctest::TempPath("render-colour.ttf");
  ASSERT_TRUE(fctest::WriteFile(path, fctest::StandardTestFont().bytes));
  // With no filter and no hinting, a pixel inside the stem has full coverage and shows the colour
  // and opacity alone.
  TFont* t = engine_.Acquire(path, fctest::Params(100, QFH_None, QFF_None));
  for (int opacity : {256, 128, 300}) {
    SCOPED_TRACE(opacity);
    TCanvas c(140, 110);
    TRenderRequest r = c.Request(u"H", 0, 0, 140, 110);
    r.Color = 0xAB000000u | color;  // the high byte is ignored
    r.Opacity = opacity;
    t->Render(r);
    uint32_t full = c.At(15, 50);  // inside the left stem
    // Opacity 256 gives 255, 128 gives 127, and 300 is capped at 255. At 127 the red 0x33 becomes
    // 51 * 127 / 255 = 25 and the blue 0xCC becomes 101.
    const int a = std::min(255, opacity * 255 / 256);
    EXPECT_NEAR(int(full >> 24), a, 1);
    EXPECT_NEAR(int((full >> 16) & 0xFF), 0x33 * a / 255, 1);
    EXPECT_NEAR(int(full & 0xFF), 0xCC * a / 255, 1);
    for (uint32_t v : c.px) {
      uint32_t al = v >> 24;
      // In premultiplied pixels no colour may exceed its alpha; this includes the partly covered
      // edges of the letter.
      EXPECT_LE((v >> 16) & 0xFF, al);
      EXPECT_LE(v & 0xFF, al);
    }
  }
  // Over an opaque background alpha stays opaque.
  TCanvas c(140, 110, 0xFFFFFFFF);
  TRenderRequest r = c.Request(u"H", 0, 0, 140, 110);
  r.Opacity = 100;
  t->Render(r);
  // Even partial coverage at partial opacity must not lose a step of alpha to rounding.
  for (uint32_t v : c.px) EXPECT_EQ(v >> 24, 0xFFu);
  t->Release();
}

TEST_F(Render, OpacityZeroDrawsNothingButStillMeasures) {
  TCanvas c(100, 30);
  TRenderRequest r = c.Request(u"Gain", 0, 0, 100, 30);
  r.Opacity = 0;
  EXPECT_EQ(font_->Render(r), 0);
  for (uint32_t v : c.px) ASSERT_EQ(v, 0u);
  r.Flags |= rfMeasure;
  // Measuring needs neither a target nor any opacity, and the glyph count is back to 4.
  r.Pixels = nullptr;
  EXPECT_EQ(font_->Render(r), 4);
  EXPECT_GT(r.Right, 20);
}

TEST_F(Render, DrawingIsClippedToTheTargetAndTheLayout) {
  // A 60 x 20 target in the middle of a larger buffer: nothing outside it changes.
  TCanvas big(100, 60, 0x11223344);
  TRenderRequest r = big.Request(u"Threshold Ratio Gain", -15, -6, 200, 40);
  // Layout coordinates count from the pixel pointer and not from the buffer: with the target at
  // (20, 20), a left edge of -15 is column 5 of the canvas. The stride stays that of the whole
  // canvas.
  r.Pixels = reinterpret_cast<uint8_t*>(&big.px[size_t(20) * big.w + 20]);
  r.Width = 60, r.Height = 20;
  font_->Render(r);
  bool inside = false;
  for (int y = 0; y < big.h; ++y)
    for (int x = 0; x < big.w; ++x) {
      bool in = x >= 20 && x < 80 && y >= 20 && y < 40;
      if (!in) {
        ASSERT_EQ(big.At(x, y), 0x11223344u) << x << "," << y;
      } else {
        inside |= big.At(x, y) != 0x11223344u;
      }
    }
  EXPECT_TRUE(inside);
  // Bottom-up rows (negative stride) work the same.
  TCanvas up(100, 30);
  TRenderRequest u = up.Request(u"Gain", 5, 5, 95, 25);
  // Row 0 of the request is the last row in memory, and the negative stride steps back from there
  // towards the start of the buffer.
  u.Pixels = reinterpret_cast<uint8_t*>(&up.px[size_t(29) * up.w]);
  u.Stride = -up.w * 4;
  font_->Render(u);
  int ink[4];
  EXPECT_TRUE(up.InkBox(ink));
  // Clip to the layout rectangle.
  TCanvas c(100, 30);
  int box[4];
  // The rectangle is only 20 px wide, so the word runs past it and has to be cut at the right
  // edge.
  ASSERT_TRUE(Draw(font_, c, c.Request(u"Threshold", 10, 0, 30, 30, rfClipToLayout | rfNoPrefix), box));
  EXPECT_GE(box[0], 10);
  EXPECT_LE(box[2], 30);
}

TEST_F(Render, BadRequestsAreHarmless) {
  TCanvas c(50, 20);
  TRenderRequest r = c.Request(nullptr, 0, 0, 50, 20);
  EXPECT_EQ(font_->Render(r), 0);
  const double nan = std::nan("");
  r = c.Request(u"Gain", nan, -nan, INFINITY, -INFINITY);
  font_->Render(r);
  r.Flags |= rfMeasure;
  font_->Render(r);
  // Edges that are not numbers must not come back to the caller from measuring.
  EXPECT_TRUE(std::isfinite(r.Left) && std::isfinite(r.Right));
  // Finite, but far outside the range of an int, so it tests the conversion to pixels rather than
  // the handling of NaN.
  r = c.Request(u"Gain", 1e300, -1e300, 1e300, 1e300);
  font_->Render(r);
  r = c.Request(u"Gain", 0, 0, 50, 20);
  r.XSpacing = nan, r.YSpacing = 1e300, r.MaxXSpacing = -INFINITY;
  font_->Render(r);
  r.Width = -5;
  EXPECT_EQ(font_->Render(r), 0);
  // Lone surrogates and control characters.
  const char16_t odd[] = {0xD800, u'A', 0xDC00, 0x0007, 0xD83D, 0xDE00, 0};
  r = c.Request(odd, 0, 0, 50, 20);
  // The 'A' between the two lone surrogates must still be placed, so broken characters do not end
  // the text. The last two units before the terminator form a valid pair.
  EXPECT_GE(font_->Render(r), 1);
}

TEST(RenderSymbolFont, CharactersFallBackToThePrivateUseArea) {
  std::vector<fctest::TGlyphSpec> g(2);
  g[1].contours = {{{0, 0}, {300, 700}, {600, 0}}};
  struct TCase { uint16_t encoding; uint32_t options; bool found; };
  // The font maps only U+F041, which is 0xF000 plus the code of 'A', 0x41. Encoding 0 finds it
  // without an option, while encoding 1 finds it only with goPrivateUseFallback.
  const TCase cases[] = {{0, 0, true}, {1, goPrivateUseFallback, true}, {1, 0, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.encoding * 10 + c.options);
    std::string path = fctest::TempPath("symbol-" + std::to_string(c.encoding) + ".ttf");
    ASSERT_TRUE(fctest::WriteFile(path, fctest::BuildTrueType(g, {{0xF041, 1}}, {}, c.encoding).bytes));
    // The last two cases write the same file name with different options, so a new engine for each
    // case keeps any cached font out of the next.
    TFontEngine engine;
    TFontParams p = fctest::Params(20);
    p.GlyphOptions = c.options;
    TFont* f = engine.Acquire(path, p);
    ASSERT_TRUE(f->Face().Loaded());
    EXPECT_EQ(f->Glyph('A') != 0, c.found);
    EXPECT_NE(f->Glyph(0xF041), 0u);
    f->Release();
  }
}

TEST(RenderMissingFont, MeasuresZeroWidthAndDrawsNothing) {
  TFontEngine engine;
  TFont* f = engine.Acquire(fctest::TempPath("no-such-font.ttf"), fctest::Params(12));
  float m[fmCount];
  f->GetMetrics(m);
  // The height stays positive without a face, so lines of text still take up room.
  EXPECT_GT(m[fmLineHeight], 0);
  TRenderRequest q{};
  q.Text = u"Gain";
  q.Right = q.Bottom = 100;
  q.Flags = rfMeasure;
  f->Render(q);
  EXPECT_DOUBLE_EQ(q.Right, q.Left);
  TCanvas c(50, 20);
  f->Render(c.Request(u"Gain", 0, 0, 50, 20));
  for (uint32_t v : c.px) ASSERT_EQ(v, 0u);
  f->Release();
}

TEST(RenderMetrics, HintedMetricsAreWholePixels) {
  TFontEngine engine;
  for (float h : {9.0f, 11.0f, 13.0f, 18.0f}) {
    TFont* f = engine.Acquire(fctest::OpenSansPath(), fctest::Params(h));
    float m[fmCount];
    f->GetMetrics(m);
    EXPECT_EQ(m[fmLineHeight], std::round(m[fmLineHeight]));
    // The line height is exactly the sum of its three parts, so they are rounded before being
    // added up. The em height below stays the one asked for.
    EXPECT_FLOAT_EQ(m[fmLineHeight], m[fmAscent] + m[fmDescent] + m[fmLineGap]);
    EXPECT_FLOAT_EQ(m[fmEmHeight], h);
    EXPECT_GT(m[fmCapHeight], m[fmXHeight]);
    f->Release();
  }
}

}  // namespace

// The classic frame styles: the shades of one colour, each routine's lines and fills on
// measured pixels, the row gradient, and the rules every routine keeps (inside its
// rectangle, opaque, nothing on empty rectangles).
#include "graphics/BtnFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/BtnShapes.h"

namespace vantor {
namespace {

using namespace shapecolor;

class TPicture {
 public:
  TPicture(int W, int H, uint32_t Fill = 0) : Px(static_cast<size_t>(W) * H, Fill), View(Px.data(), W, H, 32, W * 4) {}
  uint32_t At(int X, int Y) const { return Px[static_cast<size_t>(Y) * View.Width() + X]; }
  std::vector<uint32_t> Px;
  TDIBView View;
};

// A grey's device pixel, opaque.
constexpr uint32_t Grey(int V) { return 0xFF000000u | (V << 16) | (V << 8) | V; }

// Grey 120: ShadeAmount = 86 x 120 / 256 = 40.3125, Dark 80, Light 160.
const TColorShades kShades = MakeColorShades(0x787878);
int S(double F) { return std::clamp(120 + static_cast<int>(std::nearbyint(F * 40.3125)), 0, 255); }

TEST(ColorShades, DarkAndLightAreTheBaseMovedByTheShadeAmount) {
  EXPECT_FLOAT_EQ(kShades.ShadeAmount, 40.3125f);
  EXPECT_EQ(kShades.Base, 0x787878);
  EXPECT_EQ(kShades.Dark, 0x505050);
  EXPECT_EQ(kShades.Light, 0xA0A0A0);
  const TColorShades flat = MakeColorShades(0x336699, 0);
  EXPECT_EQ(flat.Dark, 0x336699);
  EXPECT_EQ(flat.Light, 0x336699);
  // Clamped per channel; luma weights 0.299, 0.587, 0.114 on red-low colours.
  const TColorShades red = MakeColorShades(0x0000FF);
  EXPECT_NEAR(red.ShadeAmount, 86 * 0.299 * 255 / 256, 1e-3);
  EXPECT_EQ(red.Light, 0x1A1AFF);
  EXPECT_EQ(red.Dark, 0x0000E5);
}

TEST(ClassicFrames, PlainFillsTheWholeRectangleInBothStates) {
  for (bool down : {false, true}) {
    TPicture p(20, 12);
    PaintClassicFrame(FS_Plain, p.View, {2, 3, 18, 10}, down, kShades);
    EXPECT_EQ(p.At(2, 3), Grey(120));
    EXPECT_EQ(p.At(17, 9), Grey(120));
    EXPECT_EQ(p.At(1, 3), 0u);
    EXPECT_EQ(p.At(18, 9), 0u);
  }
}

TEST(ClassicFrames, NothingForBitmapTransparentAndVectorStyles) {
  for (int style : {int(FS_Bitmap), int(FS_Transparent), int(FS_VectorTransparent), int(FS_Sober), int(FS_Pad2Color), 200}) {
    TPicture p(10, 10);
    PaintClassicFrame(style, p.View, {0, 0, 10, 10}, false, kShades);
    EXPECT_TRUE(std::all_of(p.Px.begin(), p.Px.end(), [](uint32_t v) { return v == 0; })) << style;
  }
}

// The first pixels of each routine, row by row from the top-left, and the middle.
struct TFrameCase {
  const char* Name;
  int Style;
  bool Down;
  std::vector<std::pair<std::pair<int, int>, uint32_t>> Pixels;  // (x, y) in a 12 x 10 rectangle at (0, 0)
};

TEST(ClassicFrames, RoutinesLayTheirLinesAndFills) {
  const TFrameCase cases[] = {
      {"raised up", FS_Raised, false, {{{0, 0}, Grey(160)}, {{11, 9}, Grey(80)}, {{0, 9}, Grey(80)}, {{11, 0}, Grey(80)},
                                        {{5, 5}, Grey(120)}}},
      {"raised down", FS_Raised, true, {{{0, 0}, Grey(80)}, {{11, 9}, Grey(160)}, {{5, 5}, Grey(120)}}},
      {"engraved up", FS_Engraved, false, {{{0, 0}, Grey(80)}, {{1, 1}, Grey(160)}, {{10, 8}, Grey(80)},
                                            {{11, 9}, Grey(160)}, {{5, 5}, Grey(120)}}},
      {"engraved down", FS_Engraved, true, {{{0, 0}, Grey(80)}, {{1, 1}, 0xFF000000u}, {{1, 5}, 0xFF000000u},
                                             {{2, 2}, Grey(120)}, {{10, 8}, Grey(120)}}},
      {"gol flat up", FS_GolFlat, false, {{{0, 0}, Grey(S(1.75))}, {{1, 0}, Grey(160)}, {{11, 9}, Grey(80)},
                                           {{1, 1}, Grey(S(-0.3))}, {{5, 5}, Grey(120)},
                                           {{10, 8}, Grey(S(0.55))}, {{9, 8}, Grey(S(0.25))}}},
      {"gol flat down", FS_GolFlat, true, {{{0, 0}, 0xFF000000u}, {{0, 9}, 0xFF000000u}, {{1, 1}, Grey(80)},
                                            {{11, 9}, Grey(80)}, {{5, 5}, Grey(120)}}},
      {"gol flat old down", FS_GolFlatOld, true, {{{0, 0}, Grey(80)}, {{11, 0}, Grey(80)}, {{1, 1}, Grey(120)},
                                                   {{11, 9}, Grey(120)}}},
      {"glass 2", FS_Glass2, false, {{{0, 0}, Grey(S(2))}, {{1, 0}, Grey(S(0.7))}, {{11, 9}, 0xFF000000u},
                                      {{1, 1}, 0xFF000000u}, {{9, 8}, Grey(S(-0.7))}, {{5, 5}, 0xFF000000u},
                                      {{10, 8}, Grey(120)}, {{9, 7}, 0xFF000000u}}},
      {"gol 3D up", FS_Gol3D, false, {{{11, 0}, 0xFF000000u}, {{11, 9}, 0xFF000000u}, {{0, 0}, Grey(S(1.65))},
                                       {{1, 0}, Grey(160)}, {{10, 8}, Grey(80)}, {{8, 7}, Grey(S(0.25))},
                                       {{9, 7}, Grey(S(0.55))}}},
      {"gol 3D down", FS_Gol3D, true, {{{0, 0}, 0xFF000000u}, {{1, 1}, Grey(80)}, {{2, 1}, Grey(80)},
                                        {{9, 8}, Grey(S(-0.72))}, {{10, 8}, Grey(S(-0.72))}, {{11, 8}, 0xFF000000u}}},
      {"gol gradient down", FS_GolGradient, true, {{{0, 0}, 0xFF000000u}, {{1, 1}, Grey(80)}, {{1, 8}, Grey(80)},
                                                    {{10, 1}, Grey(80)}, {{2, 2}, Grey(S(0.5))},
                                                    {{2, 8}, Grey(S(-0.5))}}},
      {"gol gradient up", FS_GolGradient, false, {{{11, 0}, 0xFF000000u}, {{0, 9}, 0xFF000000u}, {{0, 0}, Grey(160)},
                                                   {{2, 2}, Grey(S(0.55))}, {{2, 6}, Grey(S(-0.1))},
                                                   {{9, 7}, Grey(S(0.5))}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPicture p(12, 10);
    PaintClassicFrame(c.Style, p.View, {0, 0, 12, 10}, c.Down, kShades);
    for (const auto& [xy, v] : c.Pixels) EXPECT_EQ(p.At(xy.first, xy.second), v) << xy.first << ", " << xy.second;
  }
}

TEST(ClassicFrames, GolFaceSplitsItsRowsAtHalfTheHeight) {
  // Height 8, up: h = round(2.5) = 2: after the bevels the face starts at row 1 with two
  // rows of B + 5, one of B - 2, then B - 4 down to the last bevel line.
  TPicture p(12, 8);
  PaintClassicFrame(FS_GolFlat2, p.View, {0, 0, 12, 8}, false, kShades);
  EXPECT_EQ(p.At(5, 1), Grey(125));
  EXPECT_EQ(p.At(5, 2), Grey(125));
  EXPECT_EQ(p.At(5, 3), Grey(118));
  EXPECT_EQ(p.At(5, 4), Grey(116));
  EXPECT_EQ(p.At(5, 5), Grey(116));
  EXPECT_EQ(p.At(5, 6), Grey(S(0.25)));  // the second bevel's bottom line stays
  EXPECT_EQ(p.At(1, 3), Grey(118));      // the face covers the black left line
  // Down: h + 1, the face one pixel in from the top-left, in B + 4.
  TPicture d(12, 8);
  PaintClassicFrame(FS_GolFlat2, d.View, {0, 0, 12, 8}, true, kShades);
  EXPECT_EQ(d.At(0, 0), Grey(80));
  EXPECT_EQ(d.At(5, 1), Grey(124));
  EXPECT_EQ(d.At(5, 3), Grey(124));
  EXPECT_EQ(d.At(5, 4), Grey(118));
  EXPECT_EQ(d.At(5, 6), Grey(116));
  EXPECT_EQ(d.At(5, 7), Grey(S(-0.72)));
  EXPECT_EQ(d.At(11, 3), Grey(S(-0.72)));
}

TEST(ClassicFrames, GolFaceOnThreeRowsStartsWithItsMiddleRowUpAndOneRowDown) {
  // Up, h = 0: the face's first row is the B - 2 row (drawn over the second bevel's line).
  TPicture up(12, 3);
  PaintClassicFrame(FS_GolFlat2, up.View, {0, 0, 12, 3}, false, kShades);
  EXPECT_EQ(up.At(5, 1), Grey(118));
  // Down, h = 1: one row of B + 4, then the B - 2 row.
  TPicture down(12, 3);
  PaintClassicFrame(FS_GolFlat2, down.View, {0, 0, 12, 3}, true, kShades);
  EXPECT_EQ(down.At(5, 1), Grey(124));
  EXPECT_EQ(down.At(5, 2), Grey(118));
}

TEST(ClassicFrames, FlatBorderFollowsTheLineWidth) {
  for (int ppi : {96, 192}) {
    SCOPED_TRACE(ppi);
    TDispMetrics m;
    m.SetPPI(ppi, ppi);
    const int w = m.LineWidth;
    TPicture up(24, 16);
    PaintClassicFrame(FS_FlatBorder, up.View, {0, 0, 24, 16}, false, kShades, &m);
    EXPECT_EQ(up.At(w - 1, 5), 0xFF000000u);
    EXPECT_EQ(up.At(w, 5), Grey(S(1.4)));
    EXPECT_EQ(up.At(2 * w - 1, 5), Grey(S(1.4)));
    EXPECT_EQ(up.At(2 * w, 5), Grey(120));
    TPicture down(24, 16);
    PaintClassicFrame(FS_FlatBorder, down.View, {0, 0, 24, 16}, true, kShades, &m);
    EXPECT_EQ(down.At(w, 5), Grey(80));          // the dark band on the left
    EXPECT_EQ(down.At(12, w), Grey(80));         // and on top
    EXPECT_EQ(down.At(24 - w - 1, 5), Grey(120));  // no band on the right
    EXPECT_EQ(down.At(24 - w, 5), 0xFF000000u);
  }
}

TEST(ClassicFrames, GlassRowsFollowTheirCurve) {
  TPicture p(10, 9);
  PaintClassicFrame(FS_Glass, p.View, {0, 0, 10, 9}, false, kShades);
  const auto row = [](int I, int Last, bool Outer, int O) {
    const double q = 1 - I / (1.6 * Last);
    const int l = static_cast<int>(std::nearbyint((1 - q * q) * 14));
    const int m = std::clamp(120 - l - 16, 0, 255);
    int add = Outer ? 16 - O : -18 - O;
    const bool edge = I == 0 || I == Last;
    if (Outer) add += edge ? 12 : 0;
    else add += (edge ? 34 : 0) + (I == 1 || I == Last - 1 ? 10 : 0) + (I < 3 ? 2 : 0);
    return Grey(std::clamp(m + add, 0, 255));
  };
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.At(0, i), row(i, 8, true, 0));
    EXPECT_EQ(p.At(9, i), row(i, 8, true, 0));
    EXPECT_EQ(p.At(4, i), row(i, 8, false, 0));
  }
  TPicture d(10, 9);
  PaintClassicFrame(FS_Glass, d.View, {0, 0, 10, 9}, true, kShades);
  // Down: lit from B + 16 with o = 6.
  const int l4 = static_cast<int>(std::nearbyint((1 - (1 - 4 / 12.8) * (1 - 4 / 12.8)) * 14));
  EXPECT_EQ(d.At(4, 4), Grey(136 - l4 - 16 - 24));
}

TEST(ClassicFrames, Glass2IgnoresTheDownState) {
  TPicture up(14, 9), down(14, 9);
  PaintClassicFrame(FS_Glass2, up.View, {0, 0, 14, 9}, false, kShades);
  PaintClassicFrame(FS_Glass2, down.View, {0, 0, 14, 9}, true, kShades);
  EXPECT_EQ(up.Px, down.Px);
}

TEST(ClassicGradient, RowsFromTopToBottomRoundingDown) {
  struct TCase {
    int Rows;
    TColor Top, Bottom;
    std::vector<int> Red;  // the red channel of each row, empty: nothing drawn
  } cases[] = {
      {1, 0x0000FF, 0x000000, {}},
      {0, 0x0000FF, 0x000000, {}},
      {2, 0x000064, 0x000000, {100, 0}},
      {3, 0x000064, 0x000000, {100, 50, 0}},
      {3, 0x00000A, 0x000009, {10, 9, 9}},  // -1 x 128 shr 8 = -1: down, not towards zero
      {5, 0x000000, 0x0000FF, {0, 63, 127, 191, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rows);
    TPicture p(4, 8);
    ClassicVerticalGradient(p.View, {1, 1, 3, 1 + c.Rows}, c.Top, c.Bottom);
    for (int y = 0; y < 8; ++y) {
      const int k = y - 1;
      if (k >= 0 && k < static_cast<int>(c.Red.size()))
        EXPECT_EQ(p.At(1, y), 0xFF000000u | (static_cast<uint32_t>(c.Red[k]) << 16)) << y;
      else
        EXPECT_EQ(p.At(1, y), 0u) << y;
    }
  }
}

// Every routine, both states, on rectangles from empty to ordinary: pixels outside the
// rectangle stay, those inside that were written are opaque.
TEST(ClassicFrames, EveryRoutineStaysInsideItsRectangleAndWritesOpaquePixels) {
  const TRect rects[] = {{5, 5, 5, 9},  {5, 5, 9, 5},  {9, 9, 5, 5},  {5, 5, 6, 6},   {5, 5, 7, 7},
                         {5, 5, 8, 8},  {5, 5, 6, 20}, {5, 5, 30, 6}, {5, 5, 10, 10}, {5, 5, 40, 22}};
  TDispMetrics m2;
  m2.SetPPI(192, 192);
  for (int style = FS_Gol3D; style <= FS_GolFlatOld; ++style) {
    for (const TRect& r : rects) {
      for (bool down : {false, true}) {
        for (const TDispMetrics* m : {static_cast<const TDispMetrics*>(nullptr), static_cast<const TDispMetrics*>(&m2)}) {
          SCOPED_TRACE(std::string(FrameStyleName(style)) + (down ? " down " : " up ") + std::to_string(r.Right - r.Left) +
                       " x " + std::to_string(r.Bottom - r.Top));
          TPicture p(48, 32, 0x00123456);
          PaintClassicFrame(style, p.View, r, down, kShades, m);
          for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
              const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
              if (!inside) {
                ASSERT_EQ(p.At(x, y), 0x00123456u) << x << ", " << y;
              } else if (p.At(x, y) != 0x00123456u) {
                ASSERT_EQ(p.At(x, y) >> 24, 255u) << x << ", " << y;
              }
            }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantor

// Button shapes: corner geometry, the outline built on the rasterizer, insets, hit
// testing and the vector frame painter, checked on the calls it makes and the pixels the
// rasterizer draws from them.
#include "graphics/BtnShapes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/graphics/RasterRecorder.h"

namespace vantor {
namespace {

using testshapes::TRecordingRaster;
using namespace shapecolor;

struct TMetricsAt : TDispMetrics {
  explicit TMetricsAt(int PPI) { SetPPI(PPI, PPI); }
};
const TMetricsAt k96(96), k192(192);

TShapeSpec Spec(float L, float T, float R, float B, uint8_t Corner, const TDispMetrics& M = k96) {
  TShapeSpec s;
  s.Left = L, s.Top = T, s.Right = R, s.Bottom = B;
  SetAllCorners(s.Corners, Corner);
  s.Metrics = &M;
  return s;
}

int Channel(uint32_t Pixel, int K) { return (Pixel >> (8 * K)) & 255; }

// ---- Geometry ----

struct TCornerCase {
  int Style;
  float Width, Height;
  const TDispMetrics* Metrics;
  float RX, RY;
  int Kind;
  float Factor;
};

TEST(ShapeGeometry, CornerTableGivesRadiiKindsAndFactors) {
  const TCornerCase cases[] = {
      {BC_Square, 40, 20, &k96, 0, 0, 0, 1},
      {BC_Rounded_Light, 40, 20, &k96, 1.0f / 3, 1.0f / 3, 1, 1},
      {BC_Rounded_Medium, 40, 20, &k96, 3.5f, 3.5f, 1, 1},
      {BC_Rounded_Medium, 40, 20, &k192, 7, 7, 1, 1},
      {BC_Rounded_Full, 40, 20, &k96, 10, 10, 1, 1},
      {BC_Rounded_Full_MoreRoom, 20, 50, &k96, 10, 10, 1, 1},
      {BC_Rounded_Full_H, 40, 20, &k96, 10, 10, 1, 1},
      {BC_Rounded_Full_V, 40, 20, &k96, 20, 20, 1, 1},
      {BC_Rounded_Rel_Light, 40, 32, &k96, 1, 1, 1, 1},
      {BC_Balloon_Light, 40, 30, &k96, 5, 5, 1, 0},
      {BC_Balloon_Medium, 40, 30, &k96, 10, 10, 1, 0},
      {BC_Balloon_Full, 40, 20, &k96, 20, 10, 1, 0.5f},
      {BC_CRT, 40, 20, &k96, 20, 10, 1, 0},
      {BC_Pad_Soft, 40, 20, &k96, 9, 9, 12, 0.92f},
      {BC_Pad_Light, 40, 20, &k192, 8, 8, 13, 0.92f},
      {BC_Pad_Medium, 40, 20, &k96, 9, 9, 13, 0.84f},
      {BC_Pad_Full, 40, 20, &k96, 9, 9, 13, 0.76f},
      {BC_Pad_Cut, 40, 20, &k96, 4, 4, 12, 1.0f / 3},
      {BC_Bulge_H, 40, 20, &k96, 4, 10, 1, 2.0f / 3},
      {BC_Bulge_V, 40, 20, &k192, 10, 8, 1, 2.0f / 3},
      {BC_Drop_H, 40, 20, &k96, 20.0f / 3, 10, 1, 1},
      {BC_Drop_H, 10, 40, &k96, 5, 20, 1, 1},
      {BC_Drop_V, 20, 40, &k96, 10, 20.0f / 3, 1, 1},
      {BC_Bean, 40, 20, &k96, 20, 10, 1, 0.15f},
      {BC_Bean_H, 40, 20, &k96, 20.0f / 3, 10, 1, 0.15f},
      {BC_Bean_V, 20, 40, &k96, 10, 20.0f / 3, 1, 0.15f},
      {BC_Bean_Alt_H, 60, 30, &k96, 11, 11, 1, 0.15f},
      {BC_Bean_Alt_H, 40, 20, &k96, 10, 10, 1, 0.15f},
      {BC_Cushion_Light_H, 40, 20, &k96, 4, 10, 1, 0},
      {BC_Cushion_Medium_H, 40, 20, &k96, 5, 10, 1, 0.1f},
      {BC_Drop_In_H, 40, 20, &k96, -20.0f / 3, 10, 1, 1},
      {BC_Arrow_In_H, 40, 20, &k96, -3.85f, 10, 4, 0.45f},  // round(-3.709) + 0.15
      {BC_Arrow_In_V, 20, 40, &k96, 10, -3.85f, 5, 0.45f},
      {BC_Arrow_Out_H, 40, 20, &k96, 8, 10, 2, 0.225f},     // round(8.24)
      {BC_Arrow_Out_V, 20, 40, &k96, 10, 8, 3, 0.225f},
      {BC_Skew_H, 40, 20, &k96, 13.18198f, 20, 8, 0.3f},
      {BC_Skew_V, 20, 40, &k96, 20, 13.18198f, 9, 0.3f},
      {BC_AltSkew_H, 40, 20, &k96, 14.24264f, 20, 10, 0.3f},
      {BC_AltSkew_V, 20, 40, &k96, 20, 14.24264f, 11, 0.3f},
      {BC_SharpSkew_H, 40, 20, &k96, 10, 20, 0, 1},
      {BC_SharpSkew_V, 20, 40, &k96, 20, 10, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CornerStyleName(c.Style));
    const TShapeGeometry g = ComputeShapeGeometry(Spec(5, 7, 5 + c.Width, 7 + c.Height, c.Style, *c.Metrics));
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(g.RX[i], c.RX, 1e-4);
      EXPECT_NEAR(g.RY[i], c.RY, 1e-4);
      EXPECT_EQ(g.Kind[i], c.Kind);
      EXPECT_NEAR(g.Factor[i], c.Factor, 1e-6);
    }
  }
}

TEST(ShapeGeometry, InwardCornersMoveTheirEdgeInside) {
  struct TCase {
    int Style;
    float Width, Height;
    float Left, Top, Right, Bottom;  // relative to the shape's rectangle
  } cases[] = {
      {BC_Drop_In_H, 40, 20, 20.0f / 3, 0, -20.0f / 3, 0},
      {BC_Arrow_In_H, 40, 20, 3.85f, 0, -3.85f, 0},
      {BC_Arrow_In_V, 20, 40, 0, 3.85f, 0, -3.85f},
      {BC_Rounded_Full, 40, 20, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CornerStyleName(c.Style));
    const TShapeGeometry g = ComputeShapeGeometry(Spec(10, 10, 10 + c.Width, 10 + c.Height, c.Style));
    EXPECT_NEAR(g.Left, 10 + c.Left, 1e-4);
    EXPECT_NEAR(g.Top, 10 + c.Top, 1e-4);
    EXPECT_NEAR(g.Right, 10 + c.Width + c.Right, 1e-4);
    EXPECT_NEAR(g.Bottom, 10 + c.Height + c.Bottom, 1e-4);
  }
  // Only the corners on one side move that side.
  TShapeSpec s = Spec(0, 0, 40, 20, BC_Square);
  s.Corners[0] = s.Corners[3] = BC_Drop_In_H;
  const TShapeGeometry g = ComputeShapeGeometry(s);
  EXPECT_NEAR(g.Left, 20.0f / 3, 1e-4);
  EXPECT_EQ(g.Right, 40);
}

// ---- The outline ----

TEST(ShapePath, FourSquareCornersGiveARectangleOfFourLineSegments) {
  TRecordingRaster r(64, 48);
  DrawShapeOutline(Spec(10, 8, 50, 28, BC_Square), r.Object());
  EXPECT_EQ(r.PathOps(), (std::vector<std::string>{"MoveTo", "LineTo", "LineTo", "LineTo", "LineTo", "ClosePath"}));
  const auto lines = r.Named("LineTo");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(r.Named("MoveTo")[0].Args, (std::vector<double>{10, 8}));
  EXPECT_EQ(lines[0].Args, (std::vector<double>{50, 8}));
  EXPECT_EQ(lines[1].Args, (std::vector<double>{50, 28}));
  EXPECT_EQ(lines[2].Args, (std::vector<double>{10, 28}));
  EXPECT_EQ(lines[3].Args, (std::vector<double>{10, 8}));
  EXPECT_TRUE(r.Named("DrawPath").empty());  // builds, never draws
}

TEST(ShapePath, RoundedFullOn40By20IsAStadiumOfRadius10) {
  TRecordingRaster r(64, 48);
  DrawShapeOutline(Spec(10, 8, 50, 28, BC_Rounded_Full), r.Object());
  // The left and right edges are empty, so their lines are skipped.
  EXPECT_EQ(r.PathOps(), (std::vector<std::string>{"MoveTo", "CubicTo", "LineTo", "CubicTo", "CubicTo", "LineTo",
                                                   "CubicTo", "ClosePath"}));
  const auto cubics = r.Named("CubicTo");
  const double k = 0.44771525 * 10;  // control points: the quarter-circle approximation
  EXPECT_EQ(r.Named("MoveTo")[0].Args, (std::vector<double>{10, 18}));
  const std::vector<std::vector<double>> expected = {
      {10, 8 + k, 10 + k, 8, 20, 8},      // top-left, from the left edge to the top edge
      {50 - k, 8, 50, 8 + k, 50, 18},     // top-right, from the top edge down
      {50, 28 - k, 50 - k, 28, 40, 28},   // bottom-right
      {10 + k, 28, 10, 28 - k, 10, 18},   // bottom-left, back up to the start
  };
  ASSERT_EQ(cubics.size(), 4u);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(cubics[i].Args[j], expected[i][j], 1e-4) << i << " " << j;
  // Filled, the ends are half discs: the middle of the left end is covered, the
  // rectangle's corner pixel hardly at all.
  r.Object()->ops->SetFillColor(r.Object(), 0xFFFFFFFF);
  r.Object()->ops->DrawPath(r.Object(), 0);
  EXPECT_EQ(r.At(11, 17), 0xFFFFFFFFu);
  EXPECT_GT(Channel(r.At(10, 17), 3), 240);
  EXPECT_EQ(r.At(30, 8), 0xFFFFFFFFu);
  EXPECT_LT(Channel(r.At(10, 8), 3), 20);
  EXPECT_EQ(r.At(9, 18), 0u);
}

// Every style gives one closed path; each corner adds the cubics of its kind.
TEST(ShapePath, EveryCornerStyleBuildsOneClosedPathWithTheCubicsOfItsKind) {
  TRecordingRaster r(120, 120);
  for (int style = 0; style < kCornerStyleCount; ++style) {
    SCOPED_TRACE(CornerStyleName(style));
    const TShapeSpec s = Spec(10, 20, 70, 44, static_cast<uint8_t>(style));
    const TShapeGeometry g = ComputeShapeGeometry(s);
    r.Clear();
    AddShapePath(r.Object(), g);
    const auto ops = r.PathOps();
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops.front(), "MoveTo");
    EXPECT_EQ(ops.back(), "ClosePath");
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "MoveTo"), 1);
    int cubics = 0;
    for (int i = 0; i < 4; ++i) cubics += g.Kind[i] == 0 ? 0 : g.Kind[i] == 1 ? 1 : 2;
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "CubicTo"), cubics);
    // The path's end points never repeat the pen's position.
    double px = r.Named("MoveTo")[0].Args[0], py = r.Named("MoveTo")[0].Args[1];
    for (const auto& c : r.Calls) {
      if (c.Op != "LineTo" && c.Op != "CubicTo") continue;
      const double x = c.Args[c.Args.size() - 2], y = c.Args.back();
      EXPECT_FALSE(std::fabs(x - px) <= 1.52587890625e-05 && std::fabs(y - py) <= 1.52587890625e-05);
      px = x, py = y;
    }
  }
}

TEST(ShapePath, FourBytes255BuildNoOutlineAndPaintTheCallersPath) {
  TRecordingRaster r(64, 48);
  TShapeSpec s = Spec(10, 8, 50, 28, kNoShapePath);
  s.FrameStyle = FS_SoberPlain;
  r.Object()->ops->ResetPath(r.Object());
  r.Object()->ops->AddEllipse(r.Object(), 30, 18, 6, 6, 1);
  r.Calls.clear();
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  EXPECT_TRUE(r.Named("ResetPath").empty());
  EXPECT_EQ(r.Named("DrawPath").size(), 1u);
  EXPECT_NE(r.At(30, 18), 0u);  // the ellipse was filled
  EXPECT_EQ(r.At(12, 10), 0u);
}

// ---- Hit testing ----

TEST(ShapeHitTest, AnswersByTheOutlineNotTheRectangle) {
  TRecordingRaster r(80, 80);
  struct TCase {
    int Style;
    float X, Y;
    bool Inside;
  } cases[] = {
      {BC_Rounded_Full, 30, 18, true},     // the middle
      {BC_Rounded_Full, 10.5f, 8.5f, false},  // just outside the top-left curve, inside the rectangle
      {BC_Rounded_Full, 49.5f, 27.5f, false},
      {BC_Rounded_Full, 10.5f, 18, true},   // the tip of the left end
      {BC_Rounded_Medium, 10.6f, 8.6f, false},
      {BC_Rounded_Medium, 12.5f, 10.5f, true},
      {BC_Square, 10.5f, 8.5f, true},
      {BC_Square, 50.5f, 18, false},        // outside the rectangle
      {BC_SharpSkew_H, 11, 9, false},       // all four skewed: the corners are cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CornerStyleName(c.Style)) + " at " + std::to_string(c.X) + ", " + std::to_string(c.Y));
    EXPECT_EQ(ShapeHitTest(Spec(10, 8, 50, 28, static_cast<uint8_t>(c.Style)), r.Object(), c.X, c.Y), c.Inside);
  }
  EXPECT_FALSE(ShapeHitTest(Spec(10, 8, 50, 28, BC_Square), nullptr, 30, 18));
}

// ---- Insets and edges ----

TEST(ShapeInset, CornerStylesMoveTheirEdgesByTheirInsets) {
  constexpr float e = 1.0f / 65536;
  struct TCase {
    int Style;
    float Width, Height;
    float H, V;  // horizontal and vertical inset of every corner
  } cases[] = {
      {BC_Square, 40, 20, 0, 0},
      {BC_Rounded_Medium, 40, 20, 0, 0},
      {BC_Rounded_Full, 40, 20, 2.5f, 2.5f},
      {BC_Rounded_Full_MoreRoom, 40, 20, 1, 1},
      {BC_Rounded_Full_H, 40, 20, 2.5f, 0},
      {BC_Arrow_Out_H, 40, 20, 2.5f, 0},
      {BC_Rounded_Full_V, 30, 40, 0, 5},
      {BC_Arrow_Out_V, 30, 40, 0, 5},
      {BC_Drop_H, 40, 30, 2.5f, 0},
      {BC_Drop_V, 30, 40, 0, 2.5f},
      {BC_Drop_In_H, 40, 30, 10, 0},
      {BC_Arrow_In_H, 40, 20, 4, 0},
      {BC_Arrow_In_V, 20, 40, 0, 4},
      {BC_Skew_H, 40, 20, 6, 0},
      {BC_AltSkew_H, 40, 20, 6, 0},
      {BC_SharpSkew_H, 40, 20, 6, 0},
      {BC_Skew_V, 20, 40, 0, 6},
      {BC_AltSkew_V, 20, 40, 0, 6},
      {BC_SharpSkew_V, 20, 40, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CornerStyleName(c.Style));
    TShapeSpec s = Spec(100, 50, 100 + c.Width, 50 + c.Height, static_cast<uint8_t>(c.Style));
    InsetShape(s);
    EXPECT_NEAR(s.Left, 100 + c.H + e, 1e-4);
    EXPECT_NEAR(s.Right, 100 + c.Width - c.H - e, 1e-4);
    EXPECT_NEAR(s.Top, 50 + c.V + e, 1e-4);
    EXPECT_NEAR(s.Bottom, 50 + c.Height - c.V - e, 1e-4);
  }
  // Each side takes the larger inset of its two corners.
  TShapeSpec s = Spec(0, 0, 40, 20, BC_Square);
  s.Corners[1] = BC_Rounded_Full;  // top-right
  s.Corners[3] = BC_Skew_H;        // bottom-left
  InsetShape(s);
  EXPECT_NEAR(s.Left, 6, 1e-4);
  EXPECT_NEAR(s.Right, 40 - 2.5, 1e-4);
  EXPECT_NEAR(s.Top, 2.5, 1e-4);
  EXPECT_NEAR(s.Bottom, 20, 1e-4);
}

TEST(ShapeEdge, StraightPartsOfTheRightAndBottomEdges) {
  struct TCase {
    int Style;
    float Start, End;  // vertical, then horizontal on (0, 0, 60, 30)
    float HStart, HEnd;
  } cases[] = {
      {BC_Square, 0, 30, 0, 60},
      {BC_Rounded_Medium, 3.5f, 26.5f, 3.5f, 56.5f},
      {BC_Bean, 0, 30, 0, 60},                       // beans curve all along: counted as 0
      {BC_Bean_Alt_H, 0, 30, 0, 60},
      {BC_Arrow_Out_H, 15 * 0.85f, 30 - 15 * 0.85f, 0.85f * 12, 60 - 0.85f * 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CornerStyleName(c.Style));
    const TShapeSpec s = Spec(0, 0, 60, 30, static_cast<uint8_t>(c.Style));
    float a, b;
    ShapeEdge(s, true, a, b);
    EXPECT_NEAR(a, c.Start, 1e-4);
    EXPECT_NEAR(b, c.End, 1e-4);
    ShapeEdge(s, false, a, b);
    EXPECT_NEAR(a, c.HStart, 1e-4);
    EXPECT_NEAR(b, c.HEnd, 1e-4);
  }
}

// ---- The painter ----

constexpr TColor kGrey128 = 0x808080, kGrey64 = 0x404040;

TShapeSpec Painted(int Style, TQuickBorderStyleExSet Border, float Amount, const TDispMetrics& M = k96) {
  TShapeSpec s = Spec(10, 10, 70, 34, BC_Rounded_Medium, M);
  s.Color = kGrey128;
  s.ParentColor = kGrey64;
  s.FrameStyle = static_cast<uint8_t>(Style);
  s.BorderStyleEx = Border;
  s.Amount = Amount;
  return s;
}

TEST(PaintShape, ContrastAndColourDerivationFromOneBaseColour) {
  // Grey 128: K = 3.85 x 128 / 256 = 1.925; FS_ColorBtn outlines in G + round(14.4 K) = +28.
  TRecordingRaster r(80, 48);
  TShapeSpec s = Painted(FS_ColorBtn, 0, 0);
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  ASSERT_EQ(r.Named("SetFillColor").size(), 1u);
  EXPECT_EQ(r.Named("SetFillColor")[0].Args[0], double(0xFF808080u));
  EXPECT_EQ(r.Named("SetLineColor").back().Args[0], double(0xFF9C9C9Cu));
  // No border: the body is the rectangle inset by the line width.
  EXPECT_EQ(r.Named("MoveTo")[0].Args, (std::vector<double>{11, 11 + 3.5}));
  EXPECT_EQ(r.Named("DrawPath").size(), 1u);
  EXPECT_EQ(r.Named("DrawPath")[0].Args[0], 5);
  EXPECT_EQ(r.At(40, 22), 0xFF808080u);  // the body in the colour
  EXPECT_EQ(r.At(10, 22), 0xFF9C9C9Cu);  // its outline band grows back out to the edge
  EXPECT_EQ(r.At(9, 22), 0u);
}

TEST(PaintShape, BorderColoursFromTheShadeAndTheParent) {
  struct TCase {
    const char* Name;
    TColor Color, Parent;
    TQuickBorderStyleExSet Border;
    uint32_t B1;
  } cases[] = {
      // E = 128 - round(6K) = 116 is lighter than the parent: the border is black at the
      // parent's shade p = 60.
      {"translucent", kGrey128, kGrey64, Bsx(bsxSingle), 0x3C000000u},
      // Opaque: the parent darkened by F div 2^22 = 64 x 60 / 256 = 15.
      {"opaque", kGrey128, kGrey64, Bsx(bsxSingle) | Bsx(bsxOpaque), 0xFF313131u},
      // A black shape over a non-black parent: opaque black.
      {"black shape", 0, kGrey64, Bsx(bsxSingle), 0xFF000000u},
      // A black parent: nothing to darken, so no visible border.
      {"black parent", kGrey128, 0, Bsx(bsxSingle), 0x00000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingRaster r(80, 48);
    TShapeSpec s = Painted(FS_Sober, c.Border, 0);
    s.Color = c.Color, s.ParentColor = c.Parent;
    PaintShape(s, TShapeTarget{r.View, r.Object()});
    const auto lines = r.Named("SetLineColor");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(static_cast<uint32_t>(lines[0].Args[0]), c.B1);
    // The border band lies on the rectangle's edge, one line width wide plus the overlap.
    const auto outlines = r.Named("SetOutlineParams");
    ASSERT_GE(outlines.size(), 2u);
    EXPECT_NEAR(outlines[0].Args[0], 2, 1e-6);  // LW + T
    EXPECT_NEAR(outlines[0].Args[1], 1.70710678118, 1e-9);
  }
}

TEST(PaintShape, BorderOfABlackShapeIsOpaqueBlackOnThePixels) {
  TRecordingRaster r(80, 48, 0xFF404040);
  TShapeSpec s = Painted(FS_Sober, Bsx(bsxSingle), 0);
  s.Color = 0;
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  EXPECT_EQ(r.At(40, 10), 0xFF000000u);  // top edge row
  EXPECT_EQ(r.At(10, 22), 0xFF000000u);  // left edge column
  EXPECT_EQ(r.At(40, 9), 0xFF404040u);   // just outside: the parent
}

TEST(PaintShape, OutlineTransparentDoubleAtRestOnlyComputesTheContentRectangle) {
  for (const TDispMetrics* m : {static_cast<const TDispMetrics*>(&k96), static_cast<const TDispMetrics*>(&k192)}) {
    SCOPED_TRACE(m->PPI);
    TRecordingRaster r(80, 48);
    TShapeSpec s = Painted(FS_SoberOutlineTransparent, Bsx(bsxDouble), 0, *m);
    TShapeSpec expected = s;
    const float lw = m->LineWidthF;
    expected.Left += lw, expected.Top += lw, expected.Right -= lw, expected.Bottom -= lw;
    InsetShape(expected);
    PaintShape(s, TShapeTarget{r.View, r.Object()});
    EXPECT_TRUE(r.Calls.empty());
    EXPECT_FLOAT_EQ(s.Left, expected.Left - lw);
    EXPECT_FLOAT_EQ(s.Top, expected.Top - lw);
    EXPECT_FLOAT_EQ(s.Right, expected.Right + lw);
    EXPECT_FLOAT_EQ(s.Bottom, expected.Bottom + lw);
  }
}

TEST(PaintShape, OutlineTransparentDoubleHalfWayStrokesInTheColourAtHalfAlpha) {
  for (const TDispMetrics* m : {static_cast<const TDispMetrics*>(&k96), static_cast<const TDispMetrics*>(&k192)}) {
    SCOPED_TRACE(m->PPI);
    TRecordingRaster r(160, 96);
    TShapeSpec s = Painted(FS_SoberOutlineTransparent, Bsx(bsxDouble), 0.5f, *m);
    s.Color = 0x3366CC;
    PaintShape(s, TShapeTarget{r.View, r.Object()});
    const double T = m->ScaleF(1.6f) - 0.70710678118;
    ASSERT_EQ(r.Named("SetLineColor").size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(r.Named("SetLineColor")[0].Args[0]), 0x803366CCu);  // alpha round(127.5)
    const auto outlines = r.Named("SetOutlineParams");
    ASSERT_FALSE(outlines.empty());
    EXPECT_NEAR(outlines.back().Args[0], T - 0.5 * m->LineWidthF, 1e-5);
    EXPECT_NEAR(outlines.back().Args[1], T + 0.70710678118, 1e-5);
    // The body path is the rectangle inset by T (no border room).
    EXPECT_NEAR(r.Named("MoveTo")[0].Args[0], 10 + T, 1e-5);
    EXPECT_EQ(r.Named("DrawPath").size(), 1u);
    EXPECT_EQ(r.Named("DrawPath")[0].Args[0], 1);
    EXPECT_EQ(r.Named("SetLineJoin").back().Args[0], 2);
    EXPECT_EQ(r.At(40, 22), 0u);  // an outline: the middle stays empty
  }
}

TEST(PaintShape, OutlineStylesWithoutBorderFlagsDrawNothingAndKeepTheRectangle) {
  for (int style = FS_SoberOutline; style <= FS_SoberOutlineFill; ++style) {
    for (float a : {0.0f, 0.5f, 1.0f}) {
      SCOPED_TRACE(std::string(FrameStyleName(style)) + " " + std::to_string(a));
      TRecordingRaster r(80, 48);
      TShapeSpec s = Painted(style, 0, a);
      PaintShape(s, TShapeTarget{r.View, r.Object()});
      EXPECT_TRUE(r.Calls.empty());
      EXPECT_EQ(s.Left, 10);
      EXPECT_EQ(s.Right, 70);
      EXPECT_EQ(s.Top, 10);
      EXPECT_EQ(s.Bottom, 34);
    }
  }
}

TEST(PaintShape, PlainStylesWithoutBorderAreOneFillInTheColour) {
  for (int style : {FS_SoberPlain, FS_PanelTab, FS_SoberLightFill}) {
    SCOPED_TRACE(FrameStyleName(style));
    TRecordingRaster r(80, 48);
    TShapeSpec s = Painted(style, 0, 0);
    PaintShape(s, TShapeTarget{r.View, r.Object()});
    EXPECT_TRUE(r.Named("SetOutlineParams").empty());
    ASSERT_EQ(r.Named("DrawPath").size(), 1u);
    EXPECT_EQ(r.Named("DrawPath")[0].Args[0], 0);
    EXPECT_EQ(r.Named("SetFillColor")[0].Args[0], double(0xFF808080u));
    EXPECT_EQ(r.Named("MoveTo")[0].Args[0], 10);  // no outline width, no border room
    EXPECT_EQ(r.At(40, 22), 0xFF808080u);
    EXPECT_EQ(r.At(40, 10), 0xFF808080u);
  }
}

TEST(PaintShape, AmountChangesTheStyleParameters) {
  struct TCase {
    int Style;
    float Amount;
    double OutlineWidth;  // T of the body's outline band
    uint32_t Fill;        // the solid body colour, 0 for a gradient
  } cases[] = {
      {FS_Sober, 0, 1, 0},
      {FS_Sober, 1, 1.1, 0},
      {FS_SoberDarkBottom, 0, 1.1, 0},
      {FS_SoberDarkBottom, 1, 1.2, 0},
      {FS_Channel, 1, 1.2, 0},
      {FS_SoberGlass, 0, 1 - 0.60710678118, 0xC0808080u},
      {FS_SoberGlass, 1, 1 - 0.60710678118, 0xC0949494u},  // G + round(20)
      {FS_SoberFlat, 1, 1, 0xFF767676u},                    // G - round(5K) = -10
      {FS_SoberLight, 1, 1, 0xFF939393u},                   // G + round(10K) = +19
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FrameStyleName(c.Style)) + " " + std::to_string(c.Amount));
    TRecordingRaster r(80, 48);
    TShapeSpec s = Painted(c.Style, 0, c.Amount);
    PaintShape(s, TShapeTarget{r.View, r.Object()});
    const auto outlines = r.Named("SetOutlineParams");
    ASSERT_FALSE(outlines.empty());
    EXPECT_NEAR(outlines.back().Args[0], c.OutlineWidth, 1e-6);
    EXPECT_NEAR(outlines.back().Args[1], c.OutlineWidth + 0.70710678118, 1e-6);
    if (c.Fill) {
      ASSERT_FALSE(r.Named("SetFillColor").empty());
      EXPECT_EQ(static_cast<uint32_t>(r.Named("SetFillColor").back().Args[0]), c.Fill);
    }
  }
}

TEST(PaintShape, SoberBodyRampsFollowTheContrast) {
  // At rest: the fill runs from +K(v + 9) to +K(v - 9), v = -5: +7.7 to -26.95 on grey 128.
  TRecordingRaster r(80, 48);
  TShapeSpec s = Painted(FS_Sober, Bsx(bsxSingle), 0);
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  EXPECT_EQ(r.RampEntry(1, 0)[0], static_cast<int>(std::lround((128 + 4 * 1.925) * 128)));
  EXPECT_EQ(r.RampEntry(1, 255)[0], static_cast<int>(std::lround((128 - 14 * 1.925) * 128)));
  EXPECT_EQ(r.RampEntry(1, 0)[3], 255 * 128);
  // The gradients span the body, half the outline beyond its top and bottom.
  const auto grads = r.Named("SetLinearGradient");
  ASSERT_EQ(grads.size(), 2u);
  EXPECT_NEAR(grads[1].Args[1], 12 - 0.5, 1e-6);
  EXPECT_NEAR(grads[1].Args[3], 32 + 0.5, 1e-6);
}

TEST(PaintShape, DoubleBordersCastAShadowBelowTheBorder) {
  TRecordingRaster r(80, 48);
  TShapeSpec s = Painted(FS_Sober, Bsx(bsxDouble), 0);
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  // Room for two line widths; the shadow band 1.75 LW out, 0.25 LW down.
  EXPECT_NEAR(r.Named("MoveTo")[0].Args[0], 10 + 1 + 2, 1e-6);
  const auto translate = r.Named("Translate");
  ASSERT_EQ(translate.size(), 2u);  // the shadow's offset, then the origin again
  EXPECT_EQ(translate[0].Args, (std::vector<double>{0, 0.25}));
  const auto outlines = r.Named("SetOutlineParams");
  ASSERT_GE(outlines.size(), 3u);
  EXPECT_NEAR(outlines[0].Args[0], 1.75 + 1, 1e-6);
  EXPECT_NEAR(outlines[0].Args[1], 1.75 + 0.25 + 0.70710678118, 1e-6);
  const auto lines = r.Named("SetLineColor");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(static_cast<uint32_t>(lines[0].Args[0]), 0x16000000u);  // 60 x 3 div 8
  EXPECT_EQ(static_cast<uint32_t>(lines[1].Args[0]), 0x2D000000u);  // 60 x 3 div 4
  // Pressed, the plain double kind casts no shadow.
  TRecordingRaster down(80, 48);
  TShapeSpec d = Painted(FS_Sober, Bsx(bsxDouble), 1);
  PaintShape(d, TShapeTarget{down.View, down.Object()});
  EXPECT_TRUE(down.Named("Translate").empty());
}

TEST(PaintShape, RoomAndBlackFillKeepRoomForABorderWithoutDrawingIt) {
  TRecordingRaster r(80, 48, 0xFF404040);
  TShapeSpec s = Painted(FS_ColorBtn, Bsx(bsxBlackFill), 0);
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  EXPECT_NEAR(r.Named("MoveTo")[0].Args[0], 10 + 1 + 1, 1e-6);
  EXPECT_EQ(r.Named("DrawPath").size(), 1u);  // the body only
  EXPECT_EQ(r.At(10, 10), 0xFF000000u);       // the rectangle's corner: black fill
  EXPECT_EQ(r.At(10, 22), 0xFF000000u);
  EXPECT_EQ(r.At(9, 22), 0xFF404040u);
  TRecordingRaster room(80, 48, 0xFF404040);
  TShapeSpec t = Painted(FS_ColorBtn, Bsx(bsxRoom), 0);
  PaintShape(t, TShapeTarget{room.View, room.Object()});
  EXPECT_NEAR(room.Named("MoveTo")[0].Args[0], 12, 1e-6);
  EXPECT_EQ(room.At(10, 22), 0xFF404040u);
}

TEST(PaintShape, OutlineFillFillsTheShrunkPathInTheParentColourFirst) {
  TRecordingRaster r(80, 48);
  TShapeSpec s = Painted(FS_SoberOutlineFill, Bsx(bsxSingle), 0.5f);
  s.ParentColor = 0x112233;
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  const auto lines = r.Named("SetLineColor");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(static_cast<uint32_t>(lines[0].Args[0]), 0x80112233u);
  EXPECT_EQ(static_cast<uint32_t>(lines[1].Args[0]), 0x80808080u);
  const auto outlines = r.Named("SetOutlineParams");
  ASSERT_EQ(outlines.size(), 3u);  // the body's, the shrunk fill's, the outline's
  EXPECT_EQ(outlines[1].Args, (std::vector<double>{-0.5, -1}));
  EXPECT_NE(r.At(40, 22), 0u);  // the middle is filled
}

TEST(PaintShape, DistinctArrowPaintsItsFaceLeftOfTheArrow) {
  TRecordingRaster r(80, 48);
  TShapeSpec s = Painted(FS_DistinctArrow, Bsx(bsxSingle), 0);
  TShapeSpec content = Painted(FS_SoberCombo, Bsx(bsxSingle), 0);
  PaintShape(content, TShapeTarget{r.View, r.Object()});
  r.Clear();
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  // The content rectangle shrinks by IntScale; the face stops 13 pixels before its right.
  EXPECT_FLOAT_EQ(s.Left, content.Left + 1);
  EXPECT_FLOAT_EQ(s.Right, content.Right - 1);
  const uint32_t face = 0xFF707070u;  // grey 128 - 16
  EXPECT_EQ(r.At(30, 22), face);
  EXPECT_NE(r.At(static_cast<int>(s.Right) - 6, 22), face);
}

TEST(PaintShape, TwoColourPadsTakeBothColours) {
  TRecordingRaster r(120, 60);
  TShapeSpec s = Painted(FS_Pad2Color, Bsx(bsxSingle), 0);
  s.Right = 110, s.Bottom = 50;
  s.Color = 0x0000C0;       // red pad on top
  s.ExtraColor = 0xC00000;  // blue pad below
  PaintShape(s, TShapeTarget{r.View, r.Object()});
  const uint32_t top = r.At(60, 20), bottom = r.At(60, 40);
  EXPECT_GT(Channel(top, 2), Channel(top, 0) + 60);  // device order: red in byte 2
  EXPECT_GT(Channel(bottom, 0), Channel(bottom, 2) + 60);
}

// Every style, amount and border flag paints inside its rectangle, returns a content
// rectangle inside it and leaves the line join at 2 when it drew.
TEST(PaintShape, EveryStyleStaysInsideItsRectangle) {
  const TQuickBorderStyleExSet borders[] = {
      0,
      Bsx(bsxSingle),
      Bsx(bsxDouble),
      Bsx(bsxDoubleAlt),
      Bsx(bsxDoubleOutline),
      Bsx(bsxSingle) | Bsx(bsxOpaque) | Bsx(bsxGradient),
      Bsx(bsxDouble) | Bsx(bsxOpaque) | Bsx(bsxGradient),
      Bsx(bsxSingle) | Bsx(bsxColor),
      Bsx(bsxSingle) | Bsx(bsxMiter),
      Bsx(bsxDouble) | Bsx(bsxMiter),
      Bsx(bsxRoom),
      Bsx(bsxBlackFill),
  };
  constexpr uint32_t kBack = 0xFF102030;
  for (const TDispMetrics* m : {static_cast<const TDispMetrics*>(&k96), static_cast<const TDispMetrics*>(&k192)}) {
    TRecordingRaster r(90, 60);
    for (int style = FS_VectorTransparent; style < kFrameStyleCount; ++style) {
      for (TQuickBorderStyleExSet b : borders) {
        for (float a : {0.0f, 0.5f, 1.0f}) {
          SCOPED_TRACE(std::string(FrameStyleName(style)) + " border " + std::to_string(b) + " amount " +
                       std::to_string(a) + " at " + std::to_string(m->PPI));
          r.Clear(kBack);
          TShapeSpec s = Painted(style, b, a, *m);
          s.ExtraColor = 0x2080E0;
          s.Glow = style == FS_Pad ? 0.5f : 0;
          PaintShape(s, TShapeTarget{r.View, r.Object()});
          for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 90; ++x) {
              if (x < 10 || x >= 70 || y < 10 || y >= 34) {
                ASSERT_EQ(r.At(x, y), kBack) << x << ", " << y;
              }
            }
          }
          EXPECT_GE(s.Left, 10);
          EXPECT_LE(s.Right, 70);
          EXPECT_GE(s.Top, 10);
          EXPECT_LE(s.Bottom, 34);
          EXPECT_LT(s.Left, s.Right);
          if (!r.Named("DrawPath").empty()) {
            EXPECT_EQ(r.Named("SetLineJoin").back().Args[0], 2);
          }
          // The shadow's offset is undone by going back to the surface's origin, and the
          // rasterizer's clip goes back to the surface's.
          if (!r.Named("Translate").empty()) {
            EXPECT_EQ(r.Named("ResetTransform").size(), 1u);
          }
          if (!r.Named("SetClipBox").empty()) {
            EXPECT_EQ(r.Named("SetClipBox").back().Args, (std::vector<double>{0, 0, 90, 60}));
          }
        }
      }
    }
  }
}

// Rectangles too small for their outline and border, empty or inverted ones: nothing
// lands outside the rectangle, and an inverted one draws nothing at all.
TEST(PaintShape, DegenerateRectanglesDrawNothingOutside) {
  struct TCase {
    float Width, Height;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {3, 20}, {30, 2}, {12, 4}, {4, 12}, {-6, 10}, {10, -6}, {-4, -4}};
  const TQuickBorderStyleExSet borders[] = {0, Bsx(bsxSingle), Bsx(bsxDouble), Bsx(bsxDoubleOutline),
                                            Bsx(bsxBlackFill)};
  constexpr uint32_t kBack = 0xFF102030;
  TRecordingRaster r(60, 50);
  for (const auto& c : cases) {
    for (int style = FS_VectorTransparent; style < kFrameStyleCount; ++style) {
      for (TQuickBorderStyleExSet b : borders) {
        for (float a : {0.0f, 1.0f}) {
          SCOPED_TRACE(std::string(FrameStyleName(style)) + " " + std::to_string(c.Width) + " x " +
                       std::to_string(c.Height) + " border " + std::to_string(b) + " amount " + std::to_string(a));
          r.Clear(kBack);
          TShapeSpec s = Painted(style, b, a);
          s.Left = s.Top = 20;
          s.Right = 20 + c.Width, s.Bottom = 20 + c.Height;
          s.ExtraColor = 0x2080E0;
          PaintShape(s, TShapeTarget{r.View, r.Object()});
          const bool inverted = c.Width < 0 || c.Height < 0;
          for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 60; ++x) {
              if (inverted || x < 20 || x >= 20 + c.Width || y < 20 || y >= 20 + c.Height) {
                ASSERT_EQ(r.At(x, y), kBack) << x << ", " << y;
              }
            }
          }
        }
      }
    }
  }
}

TEST(PaintShape, WithoutARasterizerOnlyTheContentRectangleChanges) {
  std::vector<uint32_t> px(80 * 48, 0);
  TDIBView v(px.data(), 80, 48, 32, 320);
  TShapeSpec s = Painted(FS_Sober, Bsx(bsxSingle), 0);
  PaintShape(s, TShapeTarget{v, nullptr});
  EXPECT_GT(s.Left, 10);
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0; }));
}

}  // namespace
}  // namespace vantor

// The bitmap's members over the vector rasterizer, under Wine with the installed library:
// the ring-around-disc path and its two paints, scaling about a point with the origin,
// the ramps written into the rasterizer's paints, and the primitives on a bitmap.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "companions/rasterizer/RasterObject.h"
#include "graphics/DIBmp.h"
#include "platform/DSP_IPP.h"
#include "vcl/SysInit.h"

namespace vantor {
namespace {

class TUnits : public ::testing::Environment {
 public:
  void SetUp() override {
    vcl::InitializeUnits();
    ASSERT_TRUE(LoadIPP()) << "dsp_ippv2.dll was not found; run tools/install-prefix.sh";
  }
  void TearDown() override { vcl::FinalizeUnits(); }
};
const auto* const kUnits = ::testing::AddGlobalTestEnvironment(new TUnits);

::TRasterObject* Object(TDIB& d) { return reinterpret_cast<::TRasterObject*>(d.Rasterizer()); }

uint32_t At(TDIB& d, int x, int y) {
  uint32_t v;
  std::memcpy(&v, d.PixelAddress(x, y), 4);
  return v;
}

constexpr uint32_t kRed = 0xFF0000FF;   // rasterizer colour order: red low
constexpr uint32_t kBlue = 0xFFFF0000;

TEST(DIBRaster, RingPathPutsTheRingInTheLinePaintAroundTheDiscInTheFillPaint) {
  TDIB d(60, 60, 32, true);
  ::TRasterObject* o = Object(d);
  ASSERT_NE(o, nullptr);
  o->ops->SetLineColor(o, kRed);
  o->ops->SetFillColor(o, kBlue);
  d.RingPath(4, 15, 30, 30);
  EXPECT_EQ(At(d, 30, 30), 0xFF0000FFu);       // the face: blue (device order, blue low)
  EXPECT_EQ(At(d, 30 + 16, 30), 0xFFFF0000u);  // the rim: red
  EXPECT_EQ(At(d, 30, 30 - 18), 0xFFFF0000u);
  EXPECT_EQ(At(d, 30 + 21, 30), 0u);           // outside the rim
  EXPECT_EQ(o->ops->HitTest(o, 30, 30, 0) != 0, true);  // the path left is the disc
  EXPECT_EQ(o->ops->HitTest(o, 30 + 17, 30, 0), 0);
}

TEST(DIBRaster, ScaleAboutKeepsThePointInPlaceAndMovesByTheShift) {
  TDIB d(80, 80, 32, true);
  d.MoveOrigin(10, 5, 1);
  ::TRasterObject* o = Object(d);
  ASSERT_NE(o, nullptr);
  o->ops->SetFillColor(o, kBlue);
  d.ScaleAbout(20, 20, 2, 0.5, 3, 0);
  // A 10 x 10 square at the point becomes 20 x 5, shifted right by 3.
  o->ops->ResetPath(o);
  o->ops->MoveTo(o, 20, 20);
  o->ops->LineTo(o, 30, 20);
  o->ops->LineTo(o, 30, 30);
  o->ops->LineTo(o, 20, 30);
  o->ops->ClosePath(o);
  o->ops->DrawPath(o, 0);
  d.ResetRasterTransform();
  // Origin-relative pixels: x 23..42, y 20..24.
  EXPECT_EQ(At(d, 23, 20), 0xFF0000FFu);
  EXPECT_EQ(At(d, 42, 24), 0xFF0000FFu);
  EXPECT_EQ(At(d, 22, 20), 0u);
  EXPECT_EQ(At(d, 43, 22), 0u);
  EXPECT_EQ(At(d, 30, 25), 0u);
}

TEST(DIBRaster, RampsLandInThePaintOfTheirIndex) {
  TDIB d(8, 8, 32, true);
  ::TRasterObject* o = Object(d);
  ASSERT_NE(o, nullptr);
  auto ramp = [&](int index) { return reinterpret_cast<const uint16_t(*)[4]>(o->ops->GradientRamp(o, index)); };
  d.SetGradient(0xFF000000, 0xFFFFFFFF, 0, 0, 1);
  d.SetShadeGradient(0x80406080, 0, -40, 48, 0, 0);
  EXPECT_EQ(ramp(1)[200][0], 200 * 128);
  EXPECT_EQ(ramp(0)[0][0], (0x80 - 40) * 128);
  EXPECT_EQ(ramp(0)[77][3], 0x80 * 128);
  d.SetGradient3(0, 0xFF, 0xFF00, 128, 0, 0, 0, 1);
  EXPECT_EQ(ramp(1)[127][0], 255 * 128);
  EXPECT_EQ(ramp(1)[255][1], 255 * 128);
  d.SetShadeGradientFrom(0xFF808080, 64, 0, 16, 1, 0);
  EXPECT_EQ(ramp(0)[10][2], 128 * 128);
  EXPECT_EQ(ramp(0)[255][2], 144 * 128);
  // A linear gradient over the fill ramp, as the knobs lay them out.
  d.SetGradient(0xFF000000, 0xFFFFFFFF, 0, 0, 1);
  o->ops->SetLinearGradient(o, 0, 0, 8, 0, 1);
  o->ops->ResetPath(o);
  o->ops->AddEllipse(o, 4, 4, 20, 20, 1);
  o->ops->DrawPath(o, 0);
  EXPECT_LT(At(d, 0, 4) & 255, At(d, 7, 4) & 255);
}

TEST(DIBRaster, PrimitivesDrawOnTheBitmapThroughItsClipAndMode) {
  TDIB d(40, 40, 32, true);
  d.FillRect({0, 0, 40, 40}, 0xFF000000);
  d.SetClipRect({0, 0, 20, 40});
  d.FillDisc(0xFFFFFFFF, 20, 20, 10, 0, 1);
  EXPECT_EQ(At(d, 15, 20), 0xFFFFFFFFu);
  EXPECT_EQ(At(d, 25, 20), 0xFF000000u);
  d.ResetClip();
  d.SetPixelMode(pmAdd);
  d.FillGlow(0x40404040, 30, 30, 6, 0, 1, 4);
  EXPECT_EQ(At(d, 30, 30), 0xFF404040u);
  d.SetPixelMode(pmNormal);
  d.DrawLine(0xFF0000FF, 0, 1, 1.5f, 2, 35, 12, 35);
  EXPECT_EQ(At(d, 6, 35), 0xFF0000FFu);
  d.GradientFill({0, 0, 4, 4}, 0xFF102030, 0, 256, 0xFF102030);
  EXPECT_EQ(At(d, 1, 1), 0xFF102030u);
  d.FillRoundRect({20, 0, 40, 10}, 3, 0xFF00FF00, 256, true, true, true, true);
  d.FrameRoundRect({0, 10, 10, 20}, 2, 0xFFFF0000, 256, 1, true, true, true, true);
  d.FillRoundRectGradient({20, 10, 40, 20}, 3, 0xFF000000, 256, 0xFF0000FF, true, true, true, true);
  d.PatternFill({0, 20, 4, 24}, 1, 0, 2, 3);
  d.FillSoftRing(0xFFFFFFFF, 10, 30, 5, 2, 1, false);
  d.FillEllipseGlow(0xFFFFFFFF, 30, 5, 8, 0.5f, 1, 1);
  d.FillAngularRing(0xFFFFFFFF, 2, 0, 0, 0, 0, 0, 1, 5, 0, 10, 10);
  EXPECT_EQ(At(d, 30, 5), 0xFFFFFFFFu);
  EXPECT_EQ(At(d, 5, 10), 0xFFFF0000u);
  EXPECT_EQ(At(d, 1, 20), 3u);
}

}  // namespace
}  // namespace vantor

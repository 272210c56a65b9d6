// The shape painters on the toolkit's bitmap, with the rasterizer the signal-processing
// library makes for it: a moved origin moves the shapes, and the transform the shadow of
// a double border changes comes back to the bitmap's origin.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "graphics/BtnFrames.h"
#include "graphics/BtnShapes.h"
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

uint32_t At(TDIB& D, int X, int Y) {
  uint32_t v;
  std::memcpy(&v, D.PixelAddress(X, Y), 4);
  return v;
}

TShapeSpec ColorButton(float L, float T, float R, float B, TQuickBorderStyleExSet Border) {
  TShapeSpec s;
  s.Color = 0x2060C0;  // red C0, green 60, blue 20
  s.ParentColor = 0x404040;
  s.FrameStyle = FS_ColorBtn;
  s.BorderStyleEx = Border;
  s.Left = L, s.Top = T, s.Right = R, s.Bottom = B;
  SetAllCorners(s.Corners, BC_Rounded_Medium);
  return s;
}

TEST(ShapesOnBitmaps, TheBitmapsRasterizerPaintsAtItsOrigin) {
  TDIB d(100, 60, 32, true);
  ASSERT_NE(d.Rasterizer(), nullptr);
  d.MoveOrigin(20, 10, 1);
  TShapeSpec s = ColorButton(0, 0, 40, 20, 0);
  PaintShape(s, d);
  EXPECT_EQ(At(d, 20, 10), 0xFFC06020u);  // the body's colour, in device order
  EXPECT_EQ(At(d, -1, 10) >> 24, 0u);  // coordinates are relative to the origin
  EXPECT_TRUE(ShapeHitTest(s, d, 20, 10));
  EXPECT_FALSE(ShapeHitTest(ColorButton(0, 0, 40, 20, 0), d, 0.3f, 0.3f));  // outside the rounded corner
}

TEST(ShapesOnBitmaps, AfterAShadowTheNextShapeStillLandsAtTheOrigin) {
  TDIB d(120, 60, 32, true);
  d.MoveOrigin(10, 5, 1);
  TShapeSpec first = ColorButton(0, 0, 40, 24, Bsx(bsxDouble));
  PaintShape(first, d);
  TShapeSpec second = ColorButton(50, 0, 90, 24, 0);
  PaintShape(second, d);
  EXPECT_EQ(At(d, 70, 12), 0xFFC06020u);
  // Not moved by the shadow's offset, nor back to the storage's corner.
  EXPECT_EQ(At(d, 70, 0), At(d, 70, 23));
  EXPECT_EQ(At(d, 50, 12), At(d, 89, 12));
  EXPECT_EQ(At(d, 91, 12) >> 24, 0u);
}

TEST(ShapesOnBitmaps, ClassicFramesPaintTheBitmap) {
  TDIB d(30, 20, 32, true);
  PaintClassicFrame(FS_Raised, d, {0, 0, 30, 20}, false, MakeColorShades(0x808080));
  EXPECT_EQ(At(d, 0, 0), 0xFFABABABu);  // light: 128 + 43
  EXPECT_EQ(At(d, 29, 19), 0xFF555555u);  // dark: 128 - 43
  EXPECT_EQ(At(d, 15, 10), 0xFF808080u);
}

}  // namespace
}  // namespace vantor

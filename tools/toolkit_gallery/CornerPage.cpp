// Page "corners": every corner style of the button shapes, each on a wide shape with all
// four corners, with only the left pair, with the diagonal pair (top-left and
// bottom-right, as the skews are used) and on a tall shape, painted in FS_Sober with a
// single border at rest. The vertical styles take tall shapes and the top pair instead.
#include "graphics/BtnShapes.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

constexpr int kRows = 19;
constexpr float kMargin = 8, kEntryH = 50, kColumnW = 256;

void Shape(TGalleryCanvas& C, float X, float Y, float W, float H, const uint8_t (&Corners)[4]) {
  TShapeSpec s;
  s.Color = kShapeColor;
  s.ParentColor = kPageColor;
  s.FrameStyle = FS_Sober;
  s.BorderStyleEx = Bsx(bsxSingle);
  s.Left = C.PxF(X), s.Top = C.PxF(Y), s.Right = C.PxF(X + W), s.Bottom = C.PxF(Y + H);
  std::copy(Corners, Corners + 4, s.Corners);
  s.Metrics = &C.Metrics();
  PaintShape(s, TShapeTarget{C.Surface(), C.Raster()});
}

bool IsVertical(int Style) {
  switch (Style) {
    case BC_Rounded_Full_V: case BC_Bulge_V: case BC_Drop_V: case BC_Bean_V: case BC_Arrow_In_V:
    case BC_Arrow_Out_V: case BC_Skew_V: case BC_AltSkew_V: case BC_SharpSkew_V: return true;
    default: return false;
  }
}

void Draw(TGalleryCanvas& C) {
  for (int style = 0; style < kCornerStyleCount; ++style) {
    const float x = kMargin + (style / kRows) * kColumnW, y = kMargin + (style % kRows) * kEntryH;
    C.Label(x, y, std::to_string(style) + " " + (CornerStyleName(style) + 3), kLabelColor);
    const uint8_t b = static_cast<uint8_t>(style), q = BC_Square;
    const uint8_t all[4] = {b, b, b, b}, diagonal[4] = {b, q, b, q};
    if (IsVertical(style)) {
      // Vertical styles on tall shapes: all four, the top pair, the diagonal; then a wide one.
      const uint8_t top[4] = {b, b, q, q};
      Shape(C, x, y + 9, 24, 38, all);
      Shape(C, x + 40, y + 9, 24, 38, top);
      Shape(C, x + 80, y + 9, 24, 38, diagonal);
      Shape(C, x + 120, y + 9, 64, 24, all);
    } else {
      const uint8_t left[4] = {b, q, q, b};
      Shape(C, x, y + 9, 64, 24, all);
      Shape(C, x + 72, y + 9, 64, 24, left);
      Shape(C, x + 144, y + 9, 64, 24, diagonal);
      Shape(C, x + 216, y + 2, 24, 44, all);
    }
  }
}

const TPageRegistrar kCorners({"corners", static_cast<int>(2 * kMargin + 2 * kColumnW - 8),
                               static_cast<int>(2 * kMargin + kRows * kEntryH), kPageDIBColor, Draw});

}  // namespace
}  // namespace toolkit_gallery

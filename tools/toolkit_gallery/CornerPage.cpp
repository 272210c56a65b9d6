// Page "corners": every corner style of the button shapes, each on a wide shape with all
// four corners, with only the left pair, with the diagonal pair and on a tall shape,
// painted in FS_Sober with a single border at rest. Styles made for one orientation keep
// to it (the vertical ones on tall shapes, with the top pair); the skews show the two
// diagonal pairs and a single corner.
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

enum TOrientation { kAny, kHorizontal, kVertical, kSkew, kSkewVertical };

TOrientation OrientationOf(int Style) {
  switch (Style) {
    case BC_Rounded_Full_V: case BC_Bulge_V: case BC_Drop_V: case BC_Bean_V: case BC_Arrow_In_V:
    case BC_Arrow_Out_V: return kVertical;
    case BC_Rounded_Full_H: case BC_Bulge_H: case BC_Drop_H: case BC_Bean_H: case BC_Bean_Alt_H:
    case BC_Cushion_Light_H: case BC_Cushion_Medium_H: case BC_Drop_In_H: case BC_Arrow_In_H:
    case BC_Arrow_Out_H: return kHorizontal;
    case BC_Skew_H: case BC_AltSkew_H: case BC_SharpSkew_H: return kSkew;
    case BC_Skew_V: case BC_AltSkew_V: case BC_SharpSkew_V: return kSkewVertical;
    default: return kAny;
  }
}

void Draw(TGalleryCanvas& C) {
  for (int style = 0; style < kCornerStyleCount; ++style) {
    const float x = kMargin + (style / kRows) * kColumnW, y = kMargin + (style % kRows) * kEntryH;
    C.Label(x, y, std::to_string(style) + " " + (CornerStyleName(style) + 3), kLabelColor);
    const uint8_t b = static_cast<uint8_t>(style), q = BC_Square;
    const uint8_t all[4] = {b, b, b, b}, left[4] = {b, q, q, b}, top[4] = {b, b, q, q};
    const uint8_t diagonal[4] = {b, q, b, q}, other[4] = {q, b, q, b}, one[4] = {b, q, q, q};
    // Styles made for one orientation are shown on it only; the skews, which slant one
    // edge, in the pairs and single corners they are used in.
    switch (OrientationOf(style)) {
      case kAny:
        Shape(C, x, y + 9, 64, 24, all);
        Shape(C, x + 72, y + 9, 64, 24, left);
        Shape(C, x + 144, y + 9, 64, 24, diagonal);
        Shape(C, x + 216, y + 2, 24, 44, all);
        break;
      case kHorizontal:
        Shape(C, x, y + 9, 64, 24, all);
        Shape(C, x + 72, y + 9, 64, 24, left);
        Shape(C, x + 144, y + 9, 64, 24, diagonal);
        break;
      case kVertical:
        Shape(C, x, y + 9, 24, 38, all);
        Shape(C, x + 40, y + 9, 24, 38, top);
        Shape(C, x + 80, y + 9, 24, 38, diagonal);
        break;
      case kSkew:
        Shape(C, x, y + 9, 64, 24, diagonal);
        Shape(C, x + 72, y + 9, 64, 24, other);
        Shape(C, x + 144, y + 9, 64, 24, one);
        break;
      case kSkewVertical:
        Shape(C, x, y + 9, 24, 38, diagonal);
        Shape(C, x + 40, y + 9, 24, 38, other);
        Shape(C, x + 80, y + 9, 24, 38, one);
        break;
    }
  }
}

const TPageRegistrar kCorners({"corners", static_cast<int>(2 * kMargin + 2 * kColumnW - 8),
                               static_cast<int>(2 * kMargin + kRows * kEntryH), kPageDIBColor, Draw});

}  // namespace
}  // namespace toolkit_gallery

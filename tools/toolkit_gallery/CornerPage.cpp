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

// A cell: its place and size in the entry, and which corners take the style (bits 0..3
// for top-left, top-right, bottom-right, bottom-left).
struct TCell {
  float X, Y, W, H;
  int Corners;
};
constexpr int kAll = 15, kLeft = 9, kTop = 3, kDiagonal = 5, kOther = 10, kOne = 1;
constexpr TCell kAnyCells[] = {{0, 9, 64, 24, kAll}, {72, 9, 64, 24, kLeft}, {144, 9, 64, 24, kDiagonal},
                               {216, 2, 24, 44, kAll}};
constexpr TCell kHorizontalCells[] = {{0, 9, 64, 24, kAll}, {72, 9, 64, 24, kLeft}, {144, 9, 64, 24, kDiagonal}};
constexpr TCell kVerticalCells[] = {{0, 9, 24, 38, kAll}, {40, 9, 24, 38, kTop}, {80, 9, 24, 38, kDiagonal}};
constexpr TCell kSkewCells[] = {{0, 9, 64, 24, kDiagonal}, {72, 9, 64, 24, kOther}, {144, 9, 64, 24, kOne}};
constexpr TCell kSkewVerticalCells[] = {{0, 9, 24, 38, kDiagonal}, {40, 9, 24, 38, kOther}, {80, 9, 24, 38, kOne}};

template <size_t N>
void Cells(TGalleryCanvas& C, float X, float Y, int Style, const TCell (&List)[N]) {
  for (const TCell& c : List) {
    uint8_t corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = (c.Corners >> i) & 1 ? static_cast<uint8_t>(Style) : static_cast<uint8_t>(BC_Square);
    Shape(C, X + c.X, Y + c.Y, c.W, c.H, corners);
  }
}

void Draw(TGalleryCanvas& C) {
  for (int style = 0; style < kCornerStyleCount; ++style) {
    const float x = kMargin + (style / kRows) * kColumnW, y = kMargin + (style % kRows) * kEntryH;
    C.Label(x, y, std::to_string(style) + " " + (CornerStyleName(style) + 3), kLabelColor);
    // Styles made for one orientation are shown on it only; the skews, which slant one
    // edge, in the pairs and single corners they are used in.
    switch (OrientationOf(style)) {
      case kAny: Cells(C, x, y, style, kAnyCells); break;
      case kHorizontal: Cells(C, x, y, style, kHorizontalCells); break;
      case kVertical: Cells(C, x, y, style, kVerticalCells); break;
      case kSkew: Cells(C, x, y, style, kSkewCells); break;
      case kSkewVertical: Cells(C, x, y, style, kSkewVerticalCells); break;
    }
  }
}

const TPageRegistrar kCorners({"corners", static_cast<int>(2 * kMargin + 2 * kColumnW - 8),
                               static_cast<int>(2 * kMargin + kRows * kEntryH), kPageDIBColor, Draw});

}  // namespace
}  // namespace toolkit_gallery

// Page "borders": the BorderStyleEx flags the shape painter reads, one set per row, on a
// few vector styles at rest and down. The left corners are square and the right ones
// rounded, so that mitred and round joins both show.
#include <string>

#include "graphics/BtnShapes.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

// Crosses a table of border flag sets with a table of styles and paints one shape for each pair.
// Draw fills a fresh TShapeSpec per cell and hands it to PaintShape with the canvas's surface and
// rasterizer. Layout is kept in design units: shape edges go through PxF, while labels are passed
// unscaled. The page size is computed from the table lengths, so a new row or column enlarges the
// page by itself.
constexpr float kMargin = 8, kLabelW = 120, kCellW = 64, kCellH = 24, kPitchX = 72, kPitchY = 30;
// The 10 units below the margin hold the column captions, which Draw places at kMargin.
constexpr float kTop = kMargin + 10;

struct TBorderRow {
  const char* Caption;
  TQuickBorderStyleExSet Border;
};
constexpr TBorderRow kRows[] = {
    {"NONE", 0},
    {"SINGLE", Bsx(bsxSingle)},
    {"DOUBLE", Bsx(bsxDouble)},
    {"DOUBLEALT", Bsx(bsxDoubleAlt)},
    {"DOUBLEOUTLINE", Bsx(bsxDoubleOutline)},
    {"SINGLE OPAQUE", Bsx(bsxSingle) | Bsx(bsxOpaque)},
    {"SINGLE OPAQUE GRADIENT", Bsx(bsxSingle) | Bsx(bsxOpaque) | Bsx(bsxGradient)},
    {"DOUBLE OPAQUE GRADIENT", Bsx(bsxDouble) | Bsx(bsxOpaque) | Bsx(bsxGradient)},
    {"SINGLE COLOR", Bsx(bsxSingle) | Bsx(bsxColor)},
    {"SINGLE MITER", Bsx(bsxSingle) | Bsx(bsxMiter)},
    {"DOUBLE MITER", Bsx(bsxDouble) | Bsx(bsxMiter)},
    {"ROOM", Bsx(bsxRoom)},
    {"BLACKFILL", Bsx(bsxBlackFill)},
};
constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);

struct TStyleColumn {
  const char* Caption;
  int Style;
  float Amount;
};
// A DOWN column repeats the style of the column before it with Amount 1 instead of 0.
constexpr TStyleColumn kColumns[] = {
    {"SOBER", FS_Sober, 0},        {"DOWN", FS_Sober, 1},        {"COMBO", FS_SoberCombo, 0},
    {"DOWN", FS_SoberCombo, 1},    {"DARKBOTTOM", FS_SoberDarkBottom, 0}, {"COLORBTN", FS_ColorBtn, 0},
    {"PAD", FS_Pad, 0},            {"DOWN", FS_Pad, 1},
};
constexpr int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

void Draw(TGalleryCanvas& C) {
  const float x0 = kMargin + kLabelW;
  for (int i = 0; i < kColumnCount; ++i) C.Label(x0 + i * kPitchX, kMargin, kColumns[i].Caption, kLabelColor);
  for (int row = 0; row < kRowCount; ++row) {
    const float y = kTop + row * kPitchY;
    C.Label(kMargin, y + 10, kRows[row].Caption, kLabelColor);
    for (int i = 0; i < kColumnCount; ++i) {
      const float x = x0 + i * kPitchX;
      TShapeSpec s;
      s.Color = kShapeColor;
      s.ParentColor = kPageColor;
      s.Amount = kColumns[i].Amount;
      s.FrameStyle = static_cast<uint8_t>(kColumns[i].Style);
      s.BorderStyleEx = kRows[row].Border;
      s.Left = C.PxF(x), s.Top = C.PxF(y), s.Right = C.PxF(x + kCellW), s.Bottom = C.PxF(y + kCellH);
      // Corners run clockwise from the top left, so 0 and 3 are the left pair, 1 and 2 the right.
      s.Corners[0] = s.Corners[3] = BC_Square;
      s.Corners[1] = s.Corners[2] = BC_Rounded_Medium;
      s.Metrics = &C.Metrics();
      PaintShape(s, TShapeTarget{C.Surface(), C.Raster()});
    }
  }
}

// The last column adds its cell width, not a full pitch: 16 + 120 + 7 * 72 + 64 = 704 for eight
// columns. The height counts whole pitches: 18 + 13 * 30 + 8 = 416.
constexpr int kWidth = static_cast<int>(2 * kMargin + kLabelW + (kColumnCount - 1) * kPitchX + kCellW);
constexpr int kHeight = static_cast<int>(kTop + kRowCount * kPitchY + kMargin);
const TPageRegistrar kBorders({"borders", kWidth, kHeight, kPageDIBColor, Draw});

}  // namespace
}  // namespace toolkit_gallery

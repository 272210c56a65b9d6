// Page "frames": every frame style of the buttons. The vector styles at rest, half way
// (a hover amount) and down, with a single and with a double border; below them the
// classic styles up and down. Each vector cell marks its content rectangle (where glyph
// and caption go) with a corner tick at its top-left and bottom-right.
#include <string>

#include "graphics/BtnFrames.h"
#include "graphics/BtnShapes.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

constexpr float kMargin = 8, kLabelW = 104, kCellW = 64, kCellH = 24, kPitchX = 72, kPitchY = 30;
// Counts inclusively from the first to the last enumerator, so a style inserted between them gets
// its own row as long as the values stay consecutive.
constexpr int kVectorRows = FS_Pad2Color - FS_VectorTransparent + 1;
constexpr int kClassicRows = FS_GolFlatOld - FS_Gol3D + 1;
constexpr float kVectorTop = kMargin + 10, kClassicTop = kVectorTop + kVectorRows * kPitchY + 12;
constexpr TDIBColor kTickColor = 0xFFE0C040;

struct TColumn {
  const char* Caption;
  float Amount;
  TQuickBorderStyleExSet Border;
};
// Draw loops over six entries and kWidth allows five pitches plus one cell, so a column added here
// needs both changed.
constexpr TColumn kColumns[] = {
    {"UP", 0, Bsx(bsxSingle)},        {"HOVER", 0.5f, Bsx(bsxSingle)},   {"DOWN", 1, Bsx(bsxSingle)},
    {"DOUBLE UP", 0, Bsx(bsxDouble)}, {"HOVER", 0.5f, Bsx(bsxDouble)},   {"DOWN", 1, Bsx(bsxDouble)},
};

// The + 3 skips the first three characters of the style's name, which must be at least that long.
std::string Caption(int Style) { return std::to_string(Style) + " " + (FrameStyleName(Style) + 3); }

// Only the signs of DX and DY count: positive runs an arm right or down from the corner, otherwise
// left or up. The arms are 3 pixels long at 96 ppi and 6 at 192, but stay one pixel thick.
void Tick(TGalleryCanvas& C, int X, int Y, int DX, int DY) {
  const int n = C.Px(3);
  TDIBSurface& s = C.Surface();
  s.FillRect({DX > 0 ? X : X - n, Y, DX > 0 ? X + n : X, Y + 1}, kTickColor);
  s.FillRect({X, DY > 0 ? Y : Y - n, X + 1, DY > 0 ? Y + n : Y}, kTickColor);
}

void VectorCell(TGalleryCanvas& C, int Style, float X, float Y, const TColumn& Col) {
  TShapeSpec s;
  s.Color = kShapeColor;
  s.ParentColor = kPageColor;
  s.ExtraColor = Style == FS_Pad2Color ? kAccentColor : 0;
  s.Amount = Col.Amount;
  s.FrameStyle = static_cast<uint8_t>(Style);
  s.BorderStyleEx = Col.Border;
  // The edges stay fractional here, while the classic frames round theirs to whole pixels with Px.
  s.Left = C.PxF(X), s.Top = C.PxF(Y), s.Right = C.PxF(X + kCellW), s.Bottom = C.PxF(Y + kCellH);
  SetAllCorners(s.Corners, BC_Rounded_Medium);
  s.Metrics = &C.Metrics();
  PaintShape(s, TShapeTarget{C.Surface(), C.Raster()});
  Tick(C, static_cast<int>(s.Left + 0.5f), static_cast<int>(s.Top + 0.5f), 1, 1);
  // Right and bottom are taken as exclusive, so after rounding the tick steps back by one: a right
  // edge at 176 puts it on column 175.
  Tick(C, static_cast<int>(s.Right + 0.5f) - 1, static_cast<int>(s.Bottom + 0.5f) - 1, -1, -1);
}

void Draw(TGalleryCanvas& C) {
  const float x0 = kMargin + kLabelW;
  for (int i = 0; i < 6; ++i) C.Label(x0 + i * kPitchX, kMargin, kColumns[i].Caption, kLabelColor);
  for (int row = 0; row < kVectorRows; ++row) {
    const int style = FS_VectorTransparent + row;
    const float y = kVectorTop + row * kPitchY;
    C.Label(kMargin, y + 10, Caption(style), kLabelColor);
    for (int i = 0; i < 6; ++i) VectorCell(C, style, x0 + i * kPitchX, y, kColumns[i]);
  }
  C.Label(x0, kClassicTop - 10, "UP", kLabelColor);
  C.Label(x0 + kPitchX, kClassicTop - 10, "DOWN", kLabelColor);
  const TColorShades shades = MakeColorShades(kClassicColor);
  for (int row = 0; row < kClassicRows; ++row) {
    const int style = FS_Gol3D + row;
    const float y = kClassicTop + row * kPitchY;
    C.Label(kMargin, y + 10, Caption(style), kLabelColor);
    for (int down = 0; down < 2; ++down) {
      const float x = x0 + down * kPitchX;
      PaintClassicFrame(style, C.Surface(), {C.Px(x), C.Px(y), C.Px(x + kCellW), C.Px(y + kCellH)}, down != 0, shades,
                        &C.Metrics());
    }
  }
}

// The last column needs its cell width, not a full pitch: 16 + 104 + 360 + 64 = 544 design pixels.
constexpr int kWidth = static_cast<int>(2 * kMargin + kLabelW + 5 * kPitchX + kCellW);
constexpr int kHeight = static_cast<int>(kClassicTop + kClassicRows * kPitchY + kMargin);
// Constructing this object is what lists the page; Draw runs later, when the page is rendered.
const TPageRegistrar kFrames({"frames", kWidth, kHeight, kPageDIBColor, Draw});

}  // namespace
}  // namespace toolkit_gallery

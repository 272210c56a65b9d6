// Every bevel style of the toolkit, in the editor's bevel colour, at 96, 144 and 192
// pixels per inch.
#include "toolkit/CommonQuickControls.h"
#include "tools/toolkit_gallery/ControlStage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

constexpr int kColumns = 4, kCellW = 150, kCellH = 64;
constexpr int kRows = (VB_PlainRoundedGradient + kColumns) / kColumns;
constexpr vcl::TColor kBevelColor = 4604732;  // the editor's knob groups

void DrawBevels(TGalleryCanvas& C) {
  TControlStage stage(kColumns * kCellW, kRows * kCellH, kPageDIBColor);
  for (int s = VB_Single; s <= VB_PlainRoundedGradient; ++s) {
    const int x = (s % kColumns) * kCellW + 10, y = (s / kColumns) * kCellH + 6;
    auto* b = stage.Add<TVectorBevel>(x, y, kCellW - 20, 40);
    b->SetStyle(static_cast<TVectorBevelStyle>(s));
    // Split lines are soft by design: shown in a light colour so that they read on the page.
    const bool split = s == VB_ShadowSplit_Up || s == VB_ShadowSplit_Down;
    b->SetColor(split ? vcl::TColor(0xE0E0E0) : kBevelColor);
  }
  stage.PaintOnto(C);
  for (int s = VB_Single; s <= VB_PlainRoundedGradient; ++s)
    C.Label(float((s % kColumns) * kCellW + 10), float((s / kColumns) * kCellH + 52),
            VectorBevelStyleInfo.NameOf(s), kLabelColor);
}

const TPageRegistrar kBevels({"bevels", kColumns * kCellW, kRows * kCellH, kPageDIBColor, &DrawBevels, {96, 144, 192}});

}  // namespace
}  // namespace toolkit_gallery

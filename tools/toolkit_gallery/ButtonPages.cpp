// Pages of real toolkit buttons (Windows only: they paint TQuickBtn controls through the
// control base, with the library's fonts):
//   "buttons"         frame styles in every state: up, hover half way, down, disabled,
//                     shown pressed, with a drop arrow;
//   "button-glyphs"   an image strip's cells by state and the blend effects part way, for
//                     an opaque strip and one with per-pixel alpha;
//   "button-captions" every caption alignment beside a glyph, ellipses, highlighted,
//                     engraved and lightened captions;
//   "button-arrows"   drop arrows for each menu side as the effect rises.
// Each page builds its buttons at 96 pixels per inch and scales the whole panel to the
// page's resolution as the editor is scaled, so the 192 pictures also show the scaling
// of spacing, fonts and strips.
#include <cmath>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/MyTransBtn.h"
#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"
#include "vcl/SysInit.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

// A missing font library is told on the console: a message box would wait for a click
// that never comes in a headless run.
void PrintLibraryMessage(const wchar_t* Text, const wchar_t*) { std::fwprintf(stderr, L"%ls\n", Text); }

// The library's units, started once for the process (the gallery program does not).
void EnsureUnits() {
  if (vcl::UnitsInitialized()) return;
  ShowLibraryMessage = &PrintLibraryMessage;
  vcl::InitializeUnits();
}

// A panel that carries the buttons of one page; it never gets a window.
class TPagePanel : public TQuickCustomControl {
 public:
  explicit TPagePanel(vcl::TComponent* Owner) : TQuickCustomControl(Owner) {
    ControlStyle.Include(vcl::csAcceptsControls);
    SetColor(kPageColor);
  }
};

// Builds buttons at design positions, then paints them at the canvas's resolution.
class TButtonSheet {
 public:
  explicit TButtonSheet(TGalleryCanvas& C) : C_(C) {
    EnsureUnits();
    owner_ = std::make_unique<vcl::TComponent>(nullptr);
    panel_ = new TPagePanel(owner_.get());
    panel_->SetBounds(0, 0, C.Width(), C.Height());
    metrics_.SetPPI(C.Metrics().PPI, C.Metrics().PPI);
  }
  ~TButtonSheet() { vcl::TObject::Free(owner_.release()); }

  TQuickBtn* Add(float X, float Y, float W, float H, TBtnFrameStyle Style, const wchar_t* Caption = L"") {
    auto* b = new TQuickBtn(owner_.get());
    b->SetOptions({});
    b->SetOptions2({});
    b->SetBounds(static_cast<int>(X), static_cast<int>(Y), static_cast<int>(W), static_cast<int>(H));
    b->SetParentFont(false);
    b->QuickFont()->SetName(L"P_Normal");
    b->Font()->SetColor(Style < FS_VectorTransparent ? 0x302820 : 0xE8E4E0);
    b->SetColor(Style < FS_VectorTransparent ? kClassicColor : kShapeColor);
    b->SetStyle(Style);
    b->SetAllCorners(BC_Rounded_Medium);
    b->SetBorderStyleEx({bsxSingle});
    b->SetCaption(Caption);
    b->SetParent(panel_);
    buttons_.push_back(b);
    return b;
  }
  // State changes that need the final size (effects, hover) run after the scaling.
  void Later(std::function<void()> Step) { later_.push_back(std::move(Step)); }

  // Backdrop draws under the buttons, in pixels of the page.
  void Paint(const std::function<void(TDIB&)>& Backdrop = {}) {
    SetDispMetrics(panel_, &metrics_);
    if (metrics_.PPI != 96) panel_->ScaleBy(metrics_.PPI, 96);
    for (auto& step : later_) step();
    TDIB page(C_.Width(), C_.Height(), 32);
    page.FillRect({0, 0, C_.Width(), C_.Height()}, kPageDIBColor);
    if (Backdrop) Backdrop(page);
    for (TQuickBtn* b : buttons_) PaintControlToDIB(b, page, b->Left(), b->Top());
    page.DrawOn(C_.Surface(), 0, 0, {0, 0, C_.Width(), C_.Height()});
  }

 private:
  TGalleryCanvas& C_;
  std::unique_ptr<vcl::TComponent> owner_;
  TPagePanel* panel_;
  TDispMetrics metrics_;
  std::vector<TQuickBtn*> buttons_;
  std::vector<std::function<void()>> later_;
};

std::string StyleCaption(int Style) { return FrameStyleName(Style) + 3; }

// ---- "buttons" -----------------------------------------------------------------------

constexpr float kMargin = 8, kLabelW = 92, kCellW = 72, kCellH = 22, kPitchX = 80, kPitchY = 28;
constexpr TBtnFrameStyle kStateStyles[] = {FS_Gol3D, FS_GolFlat, FS_GolGradient, FS_Raised, FS_Glass,
                                           FS_Sober, FS_SoberLight, FS_SoberGlass, FS_Pad, FS_SoberOutline,
                                           FS_SoberSunken, FS_PanelTab, FS_ColorBtn, FS_Pad2Color};
constexpr const char* kStateColumns[] = {"UP", "HOVER", "DOWN", "DISABLED", "PRESSED", "DROP"};

void DrawStates(TGalleryCanvas& C) {
  TButtonSheet sheet(C);
  const float x0 = kMargin + kLabelW, y0 = kMargin + 10;
  for (size_t row = 0; row < std::size(kStateStyles); ++row) {
    const TBtnFrameStyle style = kStateStyles[row];
    for (int col = 0; col < 6; ++col) {
      TQuickBtn* b = sheet.Add(x0 + col * kPitchX, y0 + row * kPitchY, kCellW, kCellH, style,
                               col == 5 ? L"Menu" : L"Button");
      b->SetExtraColor(style == FS_Pad2Color ? kAccentColor : style == FS_SoberOutline ? kPageColor : 0);
      b->SetFXType(FX_Blend);
      switch (col) {
        case 1: sheet.Later([b] { b->SetHover(true); b->SetFXPos(kFXFull / 2); }); break;
        case 2: b->SetDownNoAnim(true); break;
        case 3: b->SetEnabled(false); break;
        case 4:
          b->SetOptions({tbShowPressed});
          b->SetDownNoAnim(true);
          break;
        case 5: b->SetOptions({tbDownArrow}); b->SetPopupAlign(Popup_Bottom); break;
        default: break;
      }
    }
  }
  sheet.Paint();
  for (int col = 0; col < 6; ++col) C.Label(x0 + col * kPitchX, kMargin, kStateColumns[col], kLabelColor);
  for (size_t row = 0; row < std::size(kStateStyles); ++row)
    C.Label(kMargin, y0 + row * kPitchY + 8, StyleCaption(kStateStyles[row]), kLabelColor);
}

constexpr int kStatesW = static_cast<int>(kMargin * 2 + kLabelW + 5 * kPitchX + kCellW);
constexpr int kStatesH = static_cast<int>(kMargin + 10 + std::size(kStateStyles) * kPitchY + kMargin);
const TPageRegistrar kStates({"buttons", kStatesW, kStatesH, kPageDIBColor, DrawStates});

// ---- "button-glyphs" -----------------------------------------------------------------

constexpr int kCell = 20;
// Four cells: up, down, disabled, over; each a ring with a centre dot. With Alpha the
// cells are transparent around the ring, else they have a square backing.
TDIBmp* MakeStrip(bool Alpha) {
  auto* s = new TDIBmp(4 * kCell, kCell, 32);
  const TDIBColor colors[4] = {0xFF4A90D8, 0xFFE0702C, 0xFF8A8A8A, 0xFF58C070};
  s->FillRect({0, 0, 4 * kCell, kCell}, Alpha ? 0 : 0xFF404850);
  for (int i = 0; i < 4; ++i) {
    const float cx = i * kCell + kCell / 2.0f - 0.5f, cy = kCell / 2.0f - 0.5f;
    s->FillDisc(colors[i], cx, cy, 8.5f, 5.5f, 1);
    s->FillDisc(colors[i], cx, cy, 3, 0, 1);
  }
  s->SetCVCount(4);
  if (Alpha) s->SetDrawMode(dmAlphaBlend);
  return s;
}

struct TGlyphColumn {
  const char* Caption;
  TFXType FX;
  float Level;
  bool Hover, Down, Disabled;
};
constexpr TGlyphColumn kGlyphColumns[] = {
    {"UP", FX_None, 0, false, false, false},        {"OVER", FX_None, 0, true, false, false},
    {"DOWN", FX_None, 0, false, true, false},       {"OFF", FX_None, 0, false, false, true},
    {"BLEND 25", FX_Blend, 0.25f, false, false, false}, {"50", FX_Blend, 0.5f, false, false, false},
    {"75", FX_Blend, 0.75f, false, false, false},   {"RASTER 25", FX_HRasterBlend, 0.25f, false, false, false},
    {"50", FX_HRasterBlend, 0.5f, false, false, false}, {"75", FX_HRasterBlend, 0.75f, false, false, false},
};
constexpr float kGlyphPitch = 44, kGlyphLabelW = 48;

void DrawGlyphs(TGalleryCanvas& C) {
  TButtonSheet sheet(C);
  std::unique_ptr<TDIBmp> strips[2] = {std::unique_ptr<TDIBmp>(MakeStrip(false)),
                                       std::unique_ptr<TDIBmp>(MakeStrip(true))};
  const float x0 = kMargin + kGlyphLabelW, y0 = kMargin + 10;
  for (int row = 0; row < 2; ++row) {
    for (size_t col = 0; col < std::size(kGlyphColumns); ++col) {
      const TGlyphColumn& g = kGlyphColumns[col];
      TQuickBtn* b = sheet.Add(x0 + col * kGlyphPitch, y0 + row * 32, kCell, kCell, FS_Bitmap);
      b->SetOptions({tbHasDownGlyph, tbHasDisabledGlyph, tbHasOnOverGlyph, tbAutoSize});
      b->SetGlyph(strips[row].get());
      b->SetFXType(g.FX);
      if (g.Down) b->SetDownNoAnim(true);
      if (g.Disabled) b->SetEnabled(false);
      sheet.Later([b, g] {
        if (g.Hover) b->SetHover(true);
        if (g.FX != FX_None) b->SetFXPos(static_cast<int>(std::lround(g.Level * kFXFull)));
      });
    }
  }
  // A chequered backing under the alpha row shows what the cells leave transparent.
  sheet.Paint([&](TDIB& page) {
    const int top = C.Px(y0 + 32), bottom = C.Px(y0 + 32 + kCell), step = C.Px(4);
    for (int y = top; y < bottom; y += step)
      for (int x = C.Px(x0 - 4); x < C.Px(x0 + std::size(kGlyphColumns) * kGlyphPitch); x += step)
        if (((x - top) / step + (y - top) / step) % 2) page.FillRect({x, y, x + step, y + step}, 0xFF4A5260);
  });
  for (size_t col = 0; col < std::size(kGlyphColumns); ++col)
    C.Label(x0 + col * kGlyphPitch, kMargin, kGlyphColumns[col].Caption, kLabelColor);
  C.Label(kMargin, y0 + 8, "OPAQUE", kLabelColor);
  C.Label(kMargin, y0 + 32 + 8, "ALPHA", kLabelColor);
}

constexpr int kGlyphsW = static_cast<int>(kMargin * 2 + kGlyphLabelW + std::size(kGlyphColumns) * kGlyphPitch);
constexpr int kGlyphsH = static_cast<int>(kMargin + 10 + 2 * 32 + kMargin);
const TPageRegistrar kGlyphs({"button-glyphs", kGlyphsW, kGlyphsH, kPageDIBColor, DrawGlyphs});

// ---- "button-captions" ---------------------------------------------------------------

constexpr float kCapW = 104, kCapH = 44, kCapPitchX = 112, kCapPitchY = 58;

void DrawCaptions(TGalleryCanvas& C) {
  TButtonSheet sheet(C);
  std::unique_ptr<TDIBmp> strip(MakeStrip(false));
  for (int a = 0; a < TextAlignInfo.Count(); ++a) {
    const float x = kMargin + (a % 5) * kCapPitchX, y = kMargin + 10 + (a / 5) * kCapPitchY;
    TQuickBtn* b = sheet.Add(x, y, kCapW, kCapH, FS_Sober, L"Text");
    b->SetGlyph(strip.get());
    b->SetTextAlign(static_cast<TTextAlign>(a));
  }
  struct TCaptionCase {
    const char* Label;
    TBtnFrameStyle Style;
    const wchar_t* Text;
    TTransBtnOptions Options;
    bool Down, Disabled;
  };
  const TCaptionCase cases[] = {
      {"END ELLIPSIS", FS_Sober, L"A caption far too long", {}, false, false},
      {"MID ELLIPSIS", FS_Sober, L"A caption far too long", {tbTextMidEllipsis}, false, false},
      {"HIGHLIGHT DOWN", FS_Sober, L"Highlight", {tbHighlight}, true, false},
      {"ENGRAVED", FS_Gol3D, L"Disabled", {}, false, true},
      {"LIGHTEN", FS_Pad, L"Lighten", {tbLightenCaption}, true, false},
  };
  const float y = kMargin + 10 + 3 * kCapPitchY;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    TQuickBtn* b = sheet.Add(kMargin + i * kCapPitchX, y, kCapW, 24, c.Style, c.Text);
    b->SetOptions(c.Options);
    if (c.Down) b->SetDownNoAnim(true);
    if (c.Disabled) b->SetEnabled(false);
  }
  sheet.Paint();
  for (int a = 0; a < TextAlignInfo.Count(); ++a)
    C.Label(kMargin + (a % 5) * kCapPitchX, kMargin + 2 + (a / 5) * kCapPitchY, TextAlignInfo.NameOf(a) + 3,
            kLabelColor);
  for (size_t i = 0; i < std::size(cases); ++i) C.Label(kMargin + i * kCapPitchX, y - 8, cases[i].Label, kLabelColor);
}

constexpr int kCaptionsW = static_cast<int>(kMargin * 2 + 4 * kCapPitchX + kCapW);
constexpr int kCaptionsH = static_cast<int>(kMargin + 10 + 3 * kCapPitchY + 24 + kMargin);
const TPageRegistrar kCaptions({"button-captions", kCaptionsW, kCaptionsH, kPageDIBColor, DrawCaptions});

// ---- "button-arrows" -----------------------------------------------------------------

struct TArrowRow {
  const char* Caption;
  TBtnFrameStyle Style;
  TPopupAlign Align;
};
constexpr TArrowRow kArrowRows[] = {
    {"BOTTOM", FS_Sober, Popup_Bottom}, {"RIGHT", FS_Sober, Popup_Right},  {"TOP", FS_Sober, Popup_Top},
    {"TRANSPARENT", FS_VectorTransparent, Popup_Bottom}, {"CLASSIC", FS_Gol3D, Popup_Bottom},
};
constexpr float kArrowLevels[] = {0, 0.5f, 1};

void DrawArrows(TGalleryCanvas& C) {
  TButtonSheet sheet(C);
  const float x0 = kMargin + 64, y0 = kMargin + 10;
  for (size_t row = 0; row < std::size(kArrowRows); ++row) {
    for (size_t col = 0; col < std::size(kArrowLevels) + 1; ++col) {
      const bool noCaption = col == std::size(kArrowLevels);
      TQuickBtn* b = sheet.Add(x0 + col * 64, y0 + row * 28, noCaption ? 20 : 56, 22, kArrowRows[row].Style,
                               noCaption ? L"" : L"Menu");
      b->SetOptions({tbDownArrow});
      b->SetPopupAlign(kArrowRows[row].Align);
      b->SetFXType(FX_Color);
      const float level = noCaption ? 0 : kArrowLevels[col];
      sheet.Later([b, level] { b->SetFXPos(static_cast<int>(std::lround(level * kFXFull))); });
    }
  }
  sheet.Paint();
  const char* columns[] = {"0", "50", "100", "ALONE"};
  for (int col = 0; col < 4; ++col) C.Label(x0 + col * 64, kMargin, columns[col], kLabelColor);
  for (size_t row = 0; row < std::size(kArrowRows); ++row)
    C.Label(kMargin, y0 + row * 28 + 8, kArrowRows[row].Caption, kLabelColor);
}

constexpr int kArrowsW = static_cast<int>(kMargin * 2 + 64 + 4 * 64);
constexpr int kArrowsH = static_cast<int>(kMargin + 10 + std::size(kArrowRows) * 28 + kMargin);
const TPageRegistrar kArrows({"button-arrows", kArrowsW, kArrowsH, kPageDIBColor, DrawArrows});

}  // namespace
}  // namespace toolkit_gallery

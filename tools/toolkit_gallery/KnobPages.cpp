// Pages "knob-rails", "knob-pointers", "knob-caps", "knob-gears" and "knob-pauses": the
// knob's styles family by family, each row one style at several values (and the caps
// and gears also under the full hover effect), in two sizes. The knobs are real
// TVectorWheel controls painted into a bitmap with the page's metrics, so the page at
// 192 ppi shows what a 192 ppi display gets. Windows build only: the control toolkit
// needs the platform.
#include <string>

#include "tools/toolkit_gallery/GalleryPage.h"
#include "tools/toolkit_gallery/GalleryStyle.h"
#include "toolkit/CommonQuickControls.h"
#include "vcl/SysInit.h"

namespace toolkit_gallery {
namespace {

using namespace vantor;

// The control units start with the first knob page drawn and stay until the process ends.
void EnsureUnits() {
  static const bool started = [] {
    vcl::InitializeUnits();
    return true;
  }();
  (void)started;
}

struct TKnobSpec {
  float Value = 0.7f;  // position along the range
  bool Hover = false;
  float Design = 44;   // size at 96 ppi
};

// Draws one knob with its top-left at the design position (X, Y).
template <class Style>
void Knob(TGalleryCanvas& C, float X, float Y, const TKnobSpec& K, Style&& Setup) {
  EnsureUnits();
  TDispMetrics m;
  m.SetPPI(C.Metrics().PPI, C.Metrics().PPI);
  TVectorWheel w(nullptr);
  SetDispMetrics(&w, &m);
  const int size = static_cast<int>(K.Design);
  w.SetBounds(0, 0, size, size);
  w.SetMin(0);
  w.SetMax(100);
  w.SetStartAngle(4.263589859008789f);
  w.SetEndAngle(5.161188125610352f);
  w.SetRailColor(5328454);
  w.SetCapColor(5064767);
  w.SetGearColor(5064767);
  w.SetFillColor(kAccentColor);
  w.SetFillPressedColor(0x60C8FF);
  w.SetCapStyle(VWC_Bevelled);
  w.SetPointerStyle(VWP_LongLine);
  w.SetPauseStepStyle(VWPS_None);
  w.SetGearSize(0.8f);
  w.SetRulerBigSteps(2);
  w.SetRulerSmallSteps(9);
  Setup(w);
  if (m.PPI != 96) w.ChangeScale(m.PPI, 96);
  w.SetValue(static_cast<int32_t>(K.Value * 100 + 0.5f));
  w.UpdateOutsideRect();
  SetFancyAnimations(0);
  w.StartFX(K.Hover);
  SetFancyAnimations(2);
  const TRect o = w.OutsideRect();
  TDIB d(o.Width(), o.Height(), 32);
  d.FillRect({0, 0, o.Width(), o.Height()}, kPageDIBColor);
  PaintControlToDIB(&w, d, -o.Left, -o.Top);
  d.DrawOn(C.Surface(), C.Px(X) + o.Left, C.Px(Y) + o.Top, {0, 0, o.Width(), o.Height()});
}

constexpr float kMargin = 8, kLabelW = 150, kCell = 60, kSmallCell = 44;
constexpr float kValues[] = {0, 0.35f, 0.7f, 1};

// One row: the label, the knob at four values, then the same at a smaller size.
template <class Style>
void Row(TGalleryCanvas& C, int Index, const std::string& Label, Style&& Setup, bool WithHover = false) {
  const float y = kMargin + Index * kCell;
  C.Label(kMargin, y + 20, Label, kLabelColor);
  float x = kMargin + kLabelW;
  for (float v : kValues) {
    Knob(C, x, y + 6, {v, false, 44}, Setup);
    x += kCell;
  }
  if (WithHover) {
    Knob(C, x, y + 6, {0.7f, true, 44}, Setup);
    x += kCell;
  }
  for (float v : {0.0f, 0.7f}) {
    Knob(C, x, y + 14, {v, false, 28}, Setup);
    x += kSmallCell;
  }
}

constexpr int kRowWidth = static_cast<int>(2 * kMargin + kLabelW + 5 * kCell + 2 * kSmallCell);

void Rails(TGalleryCanvas& C) {
  for (int s = 0; s <= VWR_RulerInDezor; ++s)
    Row(C, s, RailStyleInfo.Names[s] + 4, [s](TVectorWheel& w) {
      w.SetRailStyle(TVectorWheelRailStyle(s));
      w.SetVectorOptions({vwFillRuler});
      if (s == VWR_RulerInDezor) w.SetCapStyle(VWC_BevelledDezor);
    });
}

void Pointers(TGalleryCanvas& C) {
  for (int s = 0; s <= VWP_LongLineDezor; ++s)
    Row(C, s, PointerStyleInfo.Names[s] + 4, [s](TVectorWheel& w) { w.SetPointerStyle(TVectorWheelPointerStyle(s)); });
}

void Caps(TGalleryCanvas& C) {
  for (int s = 0; s <= VWC_Flat; ++s)
    Row(C, s, CapStyleInfo.Names[s] + 4, [s](TVectorWheel& w) { w.SetCapStyle(TVectorWheelCapStyle(s)); }, true);
}

void Gears(TGalleryCanvas& C) {
  for (int t = 0; t <= VWGT_BevelledGlossy; ++t)
    for (int g = 1; g <= VWG_Dented; ++g) {
      const int row = t * 3 + (g - 1);
      Row(C, row, std::string(GearStyleInfo.Names[g] + 4) + " " + (GearTextureInfo.Names[t] + 5),
          [g, t](TVectorWheel& w) {
            w.SetGearStyle(TVectorWheelGearStyle(g));
            w.SetGearTexture(TVectorWheelGearTexture(t));
            w.SetGearSize(0.9f);
            w.SetCapSize(0.7f);
            w.SetDentSize(0.2f);
            w.SetCapStyle(VWC_SoftBump);
          },
          true);
    }
}

void Pauses(TGalleryCanvas& C) {
  for (int s = VWPS_Dot; s <= VWPS_Ruler; ++s)
    Row(C, s - VWPS_Dot, PauseStepStyleInfo.Names[s] + 5, [s](TVectorWheel& w) {
      w.SetPauseStepStyle(TVectorWheelPauseStepStyle(s));
      w.SetOptions({wwRulerPauses});
      w.SetRulerBigSteps(4);
      w.SetRulerSmallSteps(1);
      w.SetRailStyle(VWR_RulerOut);
    });
}

int Height(int Rows) { return static_cast<int>(2 * kMargin + Rows * kCell); }

const TPageRegistrar kRails({"knob-rails", kRowWidth, Height(VWR_RulerInDezor + 1), kPageDIBColor, Rails});
const TPageRegistrar kPointers({"knob-pointers", kRowWidth, Height(VWP_LongLineDezor + 1), kPageDIBColor, Pointers});
const TPageRegistrar kCaps({"knob-caps", kRowWidth, Height(VWC_Flat + 1), kPageDIBColor, Caps});
const TPageRegistrar kGears({"knob-gears", kRowWidth, Height(3 * (VWGT_BevelledGlossy + 1)), kPageDIBColor, Gears});
const TPageRegistrar kPauses({"knob-pauses", kRowWidth, Height(4), kPageDIBColor, Pauses});

}  // namespace
}  // namespace toolkit_gallery

// Shared by the knob tests, gallery-style pictures and the benchmark: a knob set up as
// the editor sets up its six, and reading a picture back as coverage.
#pragma once

#include <cmath>
#include <cstdint>

#include "toolkit/CommonQuickControls.h"

namespace wheeltest {

using namespace vantor;

// The editor's knob: 46 x 40, the gauge rail, the bevelled cap and the long pointer.
inline void StyleAsEditorKnob(TVectorWheel* w) {
  w->SetBounds(w->Left(), w->Top(), 46, 40);
  w->SetCursor(vcl::crHandPoint);
  w->SetOptions({wwSmoothing});
  w->SetSlowMotionDiv(4);
  w->SetHotSideX(4);
  w->SetVectorOptions({vwReflection, vwSnapRuler, vwSnapHandle, vwFillRail});
  w->SetRulerBigSteps(2);
  w->SetRulerSmallSteps(9);
  w->SetRailColor(5328454);
  w->SetRailRingColor(vcl::clNone);
  w->SetStartAngle(4.263589859008789f);
  w->SetEndAngle(5.161188125610352f);
  w->SetPauseStepStyle(VWPS_None);
  w->SetCapStyle(VWC_Bevelled);
  w->SetPointerStyle(VWP_LongLine);
  w->SetFillColor(14529509);
  w->SetFillPressedColor(14529509);
  w->SetGearColor(-11712449);
  w->SetCapColor(5064767);
  w->SetGearSize(0.8f);
  w->SetCapSize(1.0f);
  w->SetGearShadowSize(0.1f);
  w->SetCapShadowSize(0.2f);
  w->SetDentSize(0.1f);
  w->SetFXWhen(FX_OnOver);
}

// The Threshold knob of the editor.
inline void AsThreshold(TVectorWheel* w) {
  StyleAsEditorKnob(w);
  w->SetMin(-600);
  w->SetMax(0);
  w->SetValue(0);
  w->SetDefaultValue(0);
  w->SetMoveSpeed(50);
}

// Channels of a bitmap pixel (blue low) and of a TColor (red low).
inline int Ch(uint32_t pixel, int k) { return (pixel >> (8 * k)) & 255; }
inline uint32_t ColorAsPixel(vcl::TColor c) {
  return 0xFF000000u | ((c & 255u) << 16) | (c & 0xFF00u) | ((c >> 16) & 255u);
}

// How much of colour Fg covers pixel P over background Bg, from the channel where the two
// differ most.
inline double Coverage(uint32_t P, uint32_t Bg, uint32_t Fg) {
  int best = 0, k = 0;
  for (int i = 0; i < 3; ++i) {
    const int d = Ch(Fg, i) - Ch(Bg, i);
    if (std::abs(d) > std::abs(best)) best = d, k = i;
  }
  if (best == 0) return 0;
  return (Ch(P, k) - Ch(Bg, k)) / double(best);
}

}  // namespace wheeltest

// The probe's windowless control: paints a fixed picture (a colour ramp with a framed,
// anti-aliased disc and a bar that shows the drag value) and logs every mouse event in
// the window's client coordinates, with the pointer's screen position.
//
// Relative drag (as knobs drag): a press hides the pointer, takes the capture and parks
// the pointer at a centre point (the control's or the monitor's); each move adds the
// upward distance from the centre to the value and parks the pointer there again, so the
// drag never runs into a screen edge. Release (or a lost capture) puts the pointer back
// at the press point and shows it. The pointer may be confined to the monitor meanwhile.
//
// Under Wine's X11 driver SetCursorPos ends the X server's implicit grab of a pressed
// button: a pointer parked outside the process's windows is then reported to nobody and
// the capture is lost. Parking it over the window works; so does a clip rectangle, but
// only one smaller than the screen (Wine ignores a clip of the whole screen).
#pragma once

#include <windows.h>

#include "toolkit/QuickControls.h"

namespace xprobe {

class TProbeControl : public vantor::TQuickGraphicControl {
 public:
  explicit TProbeControl(vcl::TComponent* Owner);

  bool RelativeDrag = false;
  enum TCentre { dcControl, dcMonitor };
  enum TClip { clNone, clMonitor, clInset };  // inset: the monitor less a pixel all round
  TCentre DragCentre = dcControl;
  TClip DragClip = clNone;
  int Value() const { return value_; }
  // Ends a drag that lost its capture to another window.
  void CancelDrag();

  void Paint() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos) override;

 private:
  void LogMouse(const char* What, int Button, vcl::TShiftState Shift, int X, int Y);
  void BeginDrag(int X, int Y);
  void EndDrag(const char* Why);
  POINT Screen(int X, int Y);

  bool dragging_ = false;
  POINT press_{}, centre_{};
  int value_ = 0;
};

// The colours of the picture, as bitmaps hold them (alpha high, blue low).
inline constexpr vantor::TDIBColor kProbeBackground = 0xFF203040;
inline constexpr vantor::TDIBColor kProbeFrame = 0xFFFFFFFF;
inline constexpr vantor::TDIBColor kProbeDisc = 0xFFE0A020;
inline constexpr vantor::TDIBColor kProbeBar = 0xFF20E060;

}  // namespace xprobe

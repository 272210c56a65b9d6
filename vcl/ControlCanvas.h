// TControlCanvas: the canvas of a control. When nobody has handed it a context it
// takes one of its control's window when first asked: a windowed control's own
// window, or for a windowless control its parent's window with the origin moved to
// the control and the clip cut to it. Such a context is kept until FreeHandle, and
// given back at the latest when the window goes.
#pragma once

#include "vcl/Canvas.h"

namespace vcl {

class TControl;

class TControlCanvas : public TCanvas {
  VCL_DECLARE_CLASS(TControlCanvas, TCanvas)
 public:
  TControlCanvas() = default;
  ~TControlCanvas() override;

  TControl* Control() const { return control_; }
  void SetControl(TControl* c);
  void FreeHandle();
  // The window whose context this canvas holds (nullptr when it holds none of its own).
  HWND Window() const { return window_; }

 protected:
  void CreateHandle() override;

 private:
  TControl* control_ = nullptr;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

// Gives back every context that control canvases took from a window.
void FreeControlCanvases(HWND window);

}  // namespace vcl

// Shared by the units of the panels and forms.
#pragma once

#include "toolkit/WPControl.h"

namespace vantor::wpdetail {

// CM_MOUSEWHEEL of a panel or editor form: to the control under the mouse, else to
// Self's own DoMouseWheel; swallowed while a window holds the capture; always handled.
void RouteWheelCommand(TWinControl* Self, TMessage& Message);
// MouseWheelHandler of the same: the control under the mouse first, then Fallback.
// True when the fallback is to run (the message is still unhandled).
bool WheelToControlUnderMouse(TWinControl* Self, TMessage& Message);
// A system dialog of this thread is up.
bool IsCommonDialogRunning();

// A framework colour (system colours resolved) as an opaque bitmap pixel.
inline TDIBColor OpaquePixel(vcl::TColor Color) {
  const auto c = static_cast<uint32_t>(vcl::ColorToRGB(Color));
  return 0xFF000000u | (c & 255) << 16 | (c & 0xFF00) | (c >> 16 & 255);
}

}  // namespace vantor::wpdetail

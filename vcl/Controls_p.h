// Shared between the control units: the capture record and the table that ties a
// window to its control object.
#pragma once

#include "vcl/Controls.h"

namespace vcl {

// The windows of this copy of the framework and their controls, kept in the process:
// a window property would be asked of the window server on every message (tens of
// microseconds each under Wine). Windows of another library built on the framework are
// in that library's table, never in ours.
void RegisterControlWindow(HWND h, TWinControl* c);
// Forgets h when it still belongs to c.
void UnregisterControlWindow(HWND h, const TWinControl* c);
TControl* GetCaptureControlRecord();
// GetCaptureControl() == c, without asking the system when c cannot hold the capture.
bool HoldsCapture(const TControl* c);
void ClearCaptureControlRecord();

}  // namespace vcl

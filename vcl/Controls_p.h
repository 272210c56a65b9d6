// Shared between the control units: the capture record and the window property that
// ties a window to its control object.
#pragma once

#include "vcl/Controls.h"

namespace vcl {

// The name is unique per copy of the framework in the process, so that windows of
// another library built on it are never taken for ours.
const wchar_t* ControlPropName();
TControl* GetCaptureControlRecord();
void ClearCaptureControlRecord();

}  // namespace vcl

// Shared between the control units: the capture record and the window property that
// ties a window to its control object.
#pragma once

#include "vcl/Controls.h"

namespace vcl {

inline constexpr wchar_t kControlProp[] = L"VantorControl";
TControl* GetCaptureControlRecord();
void ClearCaptureControlRecord();

}  // namespace vcl

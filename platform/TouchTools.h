// Multi-touch input of toolkit windows. One process-wide engine receives every WM_TOUCH
// that reaches a toolkit window, assigns each contact to the control under its first
// point, keeps it there while the finger stays down and hands each control its own
// contacts through DoTouch.
#pragma once

#include "vcl/Controls.h"
#include "vcl/Messages.h"

namespace vantor {

// Processes one WM_TOUCH that Control received. Toolkit windows call it from their
// WM_TOUCH handler and then run the default handling.
void HandleTouchMessage(vcl::TWinControl* Control, vcl::TMessage& Message);

}  // namespace vantor

#include "platform/TouchTools.h"

namespace vantor {

// The engine itself is not built yet: no contact is ever created.
void HandleTouchMessage(vcl::TWinControl*, vcl::TMessage&) {}

}  // namespace vantor

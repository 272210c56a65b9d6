// Keeps the host's path-manager value (the answer to host message 71) for the
// instance; what the value means is the host's.
#pragma once

#include <cstdint>

namespace vantor {

class TPathManagerWrapper {
 public:
  explicit TPathManagerWrapper(intptr_t handle) : Handle(handle) {}
  intptr_t Handle;
};

}  // namespace vantor

#include "plugin/VP_PlugClass.h"

#include <cstdio>
#include <utility>

#include "vcl/System.h"

namespace vantor {
namespace {

// Slots 8 to 19 belong to operations an effect does not implement. Their argument
// lists are the host's, so a stub cannot know how many stack words to remove; the
// callers of such slots keep their own frames, and the slot returns without effect.
template <int Slot>
void __stdcall NotImplementedSlot(TVantorPlug* self) {
  char line[96];
  std::snprintf(line, sizeof line, "VantorPlug: operation slot %d is not implemented\n", Slot);
  vcl::DebugOutput(line);
}

template <int... I>
void Fill(TVantorPlugOps& ops, std::integer_sequence<int, I...>) {
  ((ops.NotImplemented[I] = &NotImplementedSlot<8 + I>), ...);
}

}  // namespace

void FillNotImplemented(TVantorPlugOps& ops) { Fill(ops, std::make_integer_sequence<int, 12>{}); }

}  // namespace vantor

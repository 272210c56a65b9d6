#include "plugin/TestPlug.h"

#include <cstring>

namespace vantor {

const TVantorPlugInfo PlugInfoRecord = {
    1, "Vantor Compressor", "Compressor", 0x00400000u, 6, {},
};

TTestPlug::TTestPlug(TVantorHost* host, int32_t tag) : TNativeVantorPlug(Table(), host, tag) {
  PlugInfo = &PlugInfoRecord;
  HostCommand(hmCreationDone, 0, 1);
  SetLatencyReport(true);
}

TTestPlug::~TTestPlug() = default;

void TTestPlug::SetLatencyReport(bool on) {
  LatencyReport = on;
  HostCommand(hmLatency, 0, on ? 64 : 0);
}

int32_t TTestPlug::HandleCommand(int32_t id, int32_t index, intptr_t value) {
  if (int32_t r = TNativeVantorPlug::HandleCommand(id, index, value)) return r;
  if (id == 4) Renderer->SetSampleRate(static_cast<int32_t>(value));
  return 0;
}

const TVantorPlugOps* TTestPlug::Table() {
  static const TVantorPlugOps ops = [] {
    TVantorPlugOps t = FrameworkOps();
    t.DestroyInstance = [](TVantorPlug* self) __attribute__((stdcall)) {
      delete static_cast<TTestPlug*>(self);
    };
    t.HandleCommand = [](TVantorPlug* self, int32_t id, int32_t index, intptr_t value)
                          __attribute__((stdcall)) -> int32_t {
      return static_cast<TTestPlug*>(self)->HandleCommand(id, index, value);
    };
    t.TransferState = [](TVantorPlug*, IStream*, int32_t) __attribute__((stdcall)) {};
    t.QueryName = [](TVantorPlug*, int32_t, int32_t, int32_t, char*) __attribute__((stdcall)) {};
    t.HandleParam = [](TVantorPlug*, int32_t, int32_t value, int32_t) __attribute__((stdcall))
        -> int32_t { return value; };
    t.RenderEffect = [](TVantorPlug*, const float* src, float* dst, int32_t n)
                         __attribute__((stdcall)) {
      if (n > 0 && src != dst) std::memmove(dst, src, sizeof(float) * 2 * static_cast<size_t>(n));
    };
    return t;
  }();
  return &ops;
}

}  // namespace vantor

// The compressor plugin: the instance the host creates through CreatePlugInstance.
#pragma once

#include "plugin/VP_NativePlug.h"

namespace vantor {

extern const TVantorPlugInfo PlugInfoRecord;

class TTestPlug : public TNativeVantorPlug {
 public:
  TTestPlug(TVantorHost* host, int32_t tag);
  ~TTestPlug();

  bool LatencyReport = false;
  void SetLatencyReport(bool on);

  int32_t HandleCommand(int32_t id, int32_t index, intptr_t value);

 private:
  static const TVantorPlugOps* Table();
};

}  // namespace vantor

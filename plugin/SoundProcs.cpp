#include "plugin/SoundProcs.h"

namespace vantor {

TAudioRenderer::TAudioRenderer(const TAudioRenderer* from) {
  SetSampleRate(from ? from->SampleRate : 44100);
}

void TAudioRenderer::SetSampleRate(int32_t rate) {
  SampleRate = rate;
  // A host may hand 0 or garbage; keep the derived values finite.
  const double r = rate > 0 ? rate : 44100;
  InvRate = 1.0 / r;
  Ratio44100 = 44100.0 / r;
  RadPerSample = 6.283185307179586 / r;
  NearNyquist = 0.4999 * r;
}

}  // namespace vantor

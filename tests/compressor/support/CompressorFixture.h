// Small helpers of the compressor tests: settings by name, rendering a whole signal
// in blocks, simple signals.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "plugin/CompressorDSP.h"

namespace vantor::testing {

struct TSettings {
  int32_t Threshold = 0, Ratio = 10, Gain = 0, Attack = 150, Release = 200, Type = 0;
};

inline void Configure(TCompressor& c, const TSettings& s) {
  const int32_t v[kParamCount] = {s.Threshold, s.Ratio, s.Gain, s.Attack, s.Release, s.Type};
  for (int32_t i = 0; i < kParamCount; ++i) c.SetParam(i, v[i]);
}

// Renders interleaved stereo `in` in blocks of `block` frames through `render`.
template <typename TRender>
std::vector<float> RenderBlocks(const std::vector<float>& in, int32_t block, TRender&& render) {
  std::vector<float> out(in.size());
  const int32_t frames = static_cast<int32_t>(in.size() / 2);
  for (int32_t pos = 0; pos < frames; pos += block) {
    const int32_t n = std::min(block, frames - pos);
    render(in.data() + 2 * pos, out.data() + 2 * pos, n);
  }
  return out;
}

inline std::vector<float> RenderAll(TCompressor& c, const std::vector<float>& in, int32_t block = 512) {
  return RenderBlocks(in, block, [&](const float* s, float* d, int32_t n) { c.Render(s, d, n); });
}

// Frames of the same value on both channels, from f(frame).
inline std::vector<float> Stereo(int32_t frames, const std::function<float(int32_t)>& f) {
  std::vector<float> v(2 * static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) v[2 * i] = v[2 * i + 1] = f(i);
  return v;
}

}  // namespace vantor::testing

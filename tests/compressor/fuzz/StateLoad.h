// The plugin's way of loading a saved state, over plain bytes: version, then the six
// parameters, then the flags, each read delivering what is left of the stream. Bytes a
// read does not deliver keep what the buffer held; the version starts out newer than
// any, so that a stream ending inside it changes nothing. The fuzz target loads through
// this; a test under Wine checks that the plugin's own TransferState agrees with it on
// every seed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

#include "plugin/CompressorParams.h"

namespace vantor::fuzz {

struct TStateStream {
  const uint8_t* p;
  size_t n;
  void Read(uint8_t* dest, size_t count) {
    const size_t k = std::min(count, n);
    if (k) std::memcpy(dest, p, k);
    p += k, n -= k;
  }
};

struct TLoadedState {
  bool Applied = false;  // false: a newer version or no version at all, nothing changed
  int32_t Params[kParamCount] = {};
  bool LatencyReport = false;
};

// Params: the values before the load.
inline TLoadedState LoadState(const int32_t (&Params)[kParamCount], const uint8_t* Data, size_t Size) {
  TStateStream stream{Data, Size};
  TLoadedState r;
  std::copy(std::begin(Params), std::end(Params), r.Params);
  uint8_t bytes[TSavedState::kSize];
  PutLE32(bytes, 0x7FFFFFFF);
  stream.Read(bytes, 4);
  if (static_cast<int32_t>(GetLE32(bytes)) > TSavedState::kVersion) return r;
  for (int32_t i = 0; i < kParamCount; ++i)
    PutLE32(bytes + TSavedState::kParamsOffset + 4 * i, static_cast<uint32_t>(Params[i]));
  stream.Read(bytes + TSavedState::kParamsOffset, 4 * kParamCount);
  for (int32_t i = 0; i < kParamCount; ++i)
    r.Params[i] = static_cast<int32_t>(GetLE32(bytes + TSavedState::kParamsOffset + 4 * i));
  PutLE32(bytes + TSavedState::kFlagsOffset, 0);
  stream.Read(bytes + TSavedState::kFlagsOffset, 4);
  r.LatencyReport = (GetLE32(bytes + TSavedState::kFlagsOffset) & TSavedState::kLatencyReportFlag) != 0;
  r.Applied = true;
  return r;
}

// What a state input's first byte picks: the sample rate, and the peak of the material
// rendered after the load (from quiet to twice full scale).
inline int32_t StateRate(uint8_t Look) {
  static const int32_t rates[] = {44100, 48000, 96000, 8000};
  return rates[Look & 3];
}
inline float StatePeak(uint8_t Look) { return 0.05f + static_cast<float>(Look >> 2) / 32.0f; }

// Interleaved stereo: a tone with silences, the right channel inverted, with spikes.
inline std::vector<float> StateMaterial(uint8_t Look, int32_t Frames) {
  const float peak = StatePeak(Look);
  std::vector<float> in(2 * static_cast<size_t>(Frames));
  for (int32_t f = 0; f < Frames; ++f) {
    const float s = (f / 100) % 3 == 1 ? 0.0f : peak * std::sin(0.07f * static_cast<float>(f));
    in[2 * f] = s;
    in[2 * f + 1] = (f % 97 == 0) ? peak : -s;
  }
  return in;
}

}  // namespace vantor::fuzz

// Saved states from a host's project file: any length and content. The bytes are read
// the way the plugin's TransferState reads its stream (version, then the six parameters,
// then the flags; a stream that ends early delivers only what it has), loaded into the
// compressor, shown as readout texts and rendered with. Whatever was loaded, the output
// stays finite, values inside the knob ranges keep it below full scale, and a state
// saved again decodes to what was loaded.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin/CompressorDSP.h"
#include "plugin/CompressorParams.h"

using namespace vantor;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A host's stream: each read delivers what is left, up to the count asked for.
struct TStateStream {
  const uint8_t* p;
  size_t n;
  void Read(uint8_t* dest, size_t count) {
    const size_t k = std::min(count, n);
    std::memcpy(dest, p, k);
    p += k, n -= k;
  }
};

struct TInstance {
  TCompressor Compressor;
  bool LatencyReport = true;
};

// The plugin's load: bytes a read does not deliver keep what the buffer held; the
// version starts out newer than any, so that a stream ending inside it changes nothing.
bool Load(TInstance& plug, TStateStream& stream) {
  uint8_t bytes[TSavedState::kSize];
  PutLE32(bytes, 0x7FFFFFFF);
  stream.Read(bytes, 4);
  if (static_cast<int32_t>(GetLE32(bytes)) > TSavedState::kVersion) return false;
  for (int32_t i = 0; i < kParamCount; ++i)
    PutLE32(bytes + TSavedState::kParamsOffset + 4 * i, static_cast<uint32_t>(plug.Compressor.Param(i)));
  stream.Read(bytes + TSavedState::kParamsOffset, 4 * kParamCount);
  for (int32_t i = 0; i < kParamCount; ++i)
    plug.Compressor.SetParam(i, static_cast<int32_t>(GetLE32(bytes + TSavedState::kParamsOffset + 4 * i)));
  PutLE32(bytes + TSavedState::kFlagsOffset, 0);
  stream.Read(bytes + TSavedState::kFlagsOffset, 4);
  plug.LatencyReport = (GetLE32(bytes + TSavedState::kFlagsOffset) & TSavedState::kLatencyReportFlag) != 0;
  return true;
}

bool InKnobRanges(const TCompressor& c) {
  for (int32_t i = 0; i < kParamCount; ++i)
    if (c.Param(i) < KnobTable[i].Min || c.Param(i) > KnobTable[i].Max) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the sample rate and the material; the rest is the stream.
  static const int32_t rates[] = {44100, 48000, 96000, 8000};
  const uint8_t look = data[0];
  TStateStream stream{data + 1, size - 1};

  TInstance plug;
  plug.Compressor.SetSampleRate(rates[look & 3]);
  int32_t before[kParamCount];
  for (int32_t i = 0; i < kParamCount; ++i) before[i] = plug.Compressor.Param(i);
  if (!Load(plug, stream)) {
    for (int32_t i = 0; i < kParamCount; ++i)
      if (plug.Compressor.Param(i) != before[i]) Fail("a refused state changed a parameter");
  }

  for (int32_t i = 0; i < kParamCount; ++i) {
    const std::string text = ValueText(i, plug.Compressor.Param(i));
    if (text.empty() || text.size() > 40) Fail("a readout text is empty or absurd");
  }

  // Saving again gives the loaded values back.
  TSavedState saved;
  for (int32_t i = 0; i < kParamCount; ++i) saved.Params[i] = plug.Compressor.Param(i);
  saved.Flags = plug.LatencyReport ? TSavedState::kLatencyReportFlag : 0;
  uint8_t bytes[TSavedState::kSize];
  saved.Encode(bytes);
  const TSavedState decoded = TSavedState::Decode(bytes);
  if (decoded.Version != TSavedState::kVersion || decoded.Flags != saved.Flags ||
      !std::equal(decoded.Params, decoded.Params + kParamCount, saved.Params))
    Fail("a saved state does not decode to what was saved");

  // Material: a loud tone with overs, silence and a burst, from quiet to twice full scale.
  const float peak = 0.05f + static_cast<float>(look >> 2) / 32.0f;
  constexpr int32_t kFrames = 700;
  std::vector<float> in(2 * kFrames), out(2 * kFrames);
  for (int32_t f = 0; f < kFrames; ++f) {
    const float s = (f / 100) % 3 == 1 ? 0.0f : peak * std::sin(0.07f * static_cast<float>(f));
    in[2 * f] = s;
    in[2 * f + 1] = (f % 97 == 0) ? peak : -s;
  }
  const bool bounded = InKnobRanges(plug.Compressor) && peak <= 2.0f;
  for (int32_t start = 0; start < kFrames;) {
    const int32_t n = std::min<int32_t>(kFrames - start, 1 + (start * 7 + look) % 300);
    plug.Compressor.Render(in.data() + 2 * start, out.data() + 2 * start, n);
    start += n;
  }
  for (float v : out) {
    if (!std::isfinite(v)) Fail("the output is not finite");
    if (bounded && std::fabs(v) >= 1.0f) Fail("the output reached full scale");
  }
  return 0;
}

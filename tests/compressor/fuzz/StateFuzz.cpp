// Saved states from a host's project file: any length and content. The bytes are read
// the way the plugin's TransferState reads its stream (StateLoad.h), loaded into the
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
#include "tests/compressor/fuzz/StateLoad.h"

using namespace vantor;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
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
  const uint8_t look = data[0];

  TCompressor compressor;
  compressor.SetSampleRate(fuzz::StateRate(look));
  int32_t before[kParamCount];
  for (int32_t i = 0; i < kParamCount; ++i) before[i] = compressor.Param(i);
  const fuzz::TLoadedState loaded = fuzz::LoadState(before, data + 1, size - 1);
  for (int32_t i = 0; i < kParamCount; ++i) compressor.SetParam(i, loaded.Params[i]);
  const bool latencyReport = loaded.Applied ? loaded.LatencyReport : true;

  for (int32_t i = 0; i < kParamCount; ++i) {
    const std::string text = ValueText(i, compressor.Param(i));
    if (text.empty() || text.size() > 40) Fail("a readout text is empty or absurd");
  }

  // Saving again gives the loaded values back.
  TSavedState saved;
  for (int32_t i = 0; i < kParamCount; ++i) saved.Params[i] = compressor.Param(i);
  saved.Flags = latencyReport ? TSavedState::kLatencyReportFlag : 0;
  uint8_t bytes[TSavedState::kSize];
  saved.Encode(bytes);
  const TSavedState decoded = TSavedState::Decode(bytes);
  if (decoded.Version != TSavedState::kVersion || decoded.Flags != saved.Flags ||
      !std::equal(decoded.Params, decoded.Params + kParamCount, saved.Params))
    Fail("a saved state does not decode to what was saved");

  constexpr int32_t kFrames = 700;
  const std::vector<float> in = fuzz::StateMaterial(look, kFrames);
  std::vector<float> out(in.size());
  const bool bounded = InKnobRanges(compressor) && fuzz::StatePeak(look) <= 2.0f;
  for (int32_t start = 0; start < kFrames;) {
    const int32_t n = std::min<int32_t>(kFrames - start, 1 + (start * 7 + look) % 300);
    compressor.Render(in.data() + 2 * start, out.data() + 2 * start, n);
    start += n;
  }
  for (float v : out) {
    if (!std::isfinite(v)) Fail("the output is not finite");
    if (bounded && std::fabs(v) >= 1.0f) Fail("the output reached full scale");
  }
  return 0;
}

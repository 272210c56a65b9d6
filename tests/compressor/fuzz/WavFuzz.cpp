// The WAV reader on arbitrary bytes: it must refuse or read, never read out of bounds,
// and what it reads must have a consistent shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/Wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantorhost::TAudio audio;
  std::string error;
  if (vantorhost::ReadWav(data, size, audio, error)) {
    if (audio.Channels != 1 && audio.Channels != 2) std::abort();
    if (audio.Samples.size() % static_cast<size_t>(audio.Channels) != 0) std::abort();
    if (audio.SampleRate <= 0) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}

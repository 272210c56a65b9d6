// Parameter stores from a user-interface thread while an audio thread renders, under
// ThreadSanitizer: the shared words are atomic, so there is no data race, and every
// block runs on one consistent set of coefficients (its output stays finite).
//
// A plain program (no test framework: the framework's library is built with the other
// sanitizers); exit code 0 when all went well.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "host/Signals.h"
#include "plugin/CompressorDSP.h"

using namespace vantor;

int main() {
  TCompressor comp;
  comp.ResetState();
  const std::vector<float> groove = vantorhost::GenerateGroove(44100, 1.0);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0}, bad{0};

  std::thread audio([&] {
    std::vector<float> out(2 * 256);
    const size_t frames = groove.size() / 2;
    size_t pos = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      const int32_t n = 1 + static_cast<int32_t>(pos % 256);
      if (pos + static_cast<size_t>(n) > frames) pos = 0;
      comp.Render(&groove[2 * pos], out.data(), n);
      for (int32_t i = 0; i < 2 * n; ++i)
        if (!std::isfinite(out[i])) bad.fetch_add(1, std::memory_order_relaxed);
      pos += static_cast<size_t>(n);
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  });

  std::thread ui([&] {
    std::mt19937 rng(3);
    // Enough stores, and enough blocks rendered while they happen.
    for (int i = 0; i < 200000 || blocks.load(std::memory_order_relaxed) < 5000; ++i) {
      const int32_t index = static_cast<int32_t>(rng() % kParamCount);
      const TKnobInfo& k = KnobTable[index];
      comp.SetParam(index, k.Min + static_cast<int32_t>(rng() % static_cast<uint32_t>(k.Max - k.Min + 1)));
      if (i % 997 == 0) comp.SetSampleRate(i % 2 ? 48000 : 44100);
      if (i % 1499 == 0) comp.RequestReset();
      (void)comp.Param(index);
    }
    stop.store(true, std::memory_order_relaxed);
  });

  ui.join();
  audio.join();
  std::printf("%ld blocks rendered during the stores, %ld non-finite samples\n", blocks.load(), bad.load());
  return bad.load() == 0 && blocks.load() > 0 && comp.State.Finite() ? 0 : 1;
}

// The compressor's render against the plain extended-precision loop: frames per
// second of both on generated material, for every type, at blocks of 32 and of 512
// frames, and the largest difference of their outputs (which must stay within 1e-6;
// the program fails otherwise). Speed figures are printed, never judged: the aims are
// at least 7 times the baseline, and blocks of 32 at least 70 % of the speed at 512.
//
//   compressor_bench [--quick] [--seconds S] [--reps N] [--plain]
//     best of N runs; --quick: 1 s, once; --plain: without fused multiply-add even
//     where the processor has it
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/Signals.h"
#include "plugin/CompressorDSP.h"
#include "tests/compressor/support/ReferenceCompressor.h"

using namespace vantor;

namespace {

using Clock = std::chrono::steady_clock;

struct TRun {
  double Seconds = 0;
  std::vector<float> Out;
};

// The best of reps runs of render over the whole material in blocks of `block`.
template <typename TRender>
TRun Time(const std::vector<float>& in, int32_t block, int reps, TRender&& render) {
  TRun best;
  best.Seconds = 1e30;
  for (int r = 0; r < reps; ++r) {
    std::vector<float> out(in.size());
    const int32_t frames = static_cast<int32_t>(in.size() / 2);
    const auto t0 = Clock::now();
    render(in.data(), out.data(), frames, block);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (s < best.Seconds) best = {s, std::move(out)};
  }
  return best;
}

void Configure(TCompressor& c, const int32_t (&p)[kParamCount]) {
  c.ResetState();
  for (int32_t i = 0; i < kParamCount; ++i) c.SetParam(i, p[i]);
}

double MaxDiff(const std::vector<float>& a, const std::vector<float>& b) {
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5.0;
  int reps = 9;
  bool fused = TCompressor::FusedArithmeticAvailable();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      seconds = 1.0;
      reps = 1;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::max(0.1, std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--plain") == 0) {
      fused = false;
    } else {
      std::fprintf(stderr, "usage: compressor_bench [--quick] [--seconds S] [--reps N] [--plain]\n");
      return 2;
    }
  }
  const int32_t rate = 44100;
  const int32_t small = 32, large = 512;
  const std::vector<float> in = vantorhost::GenerateGroove(rate, seconds);
  const double frames = static_cast<double>(in.size() / 2);
  std::printf("compressor render vs plain extended-precision loop: %.0f s of generated stereo at %d Hz\n", seconds,
              rate);
  std::printf("frame loops: %s\n", fused ? "fused multiply-add" : "plain (no fused multiply-add)");
  std::printf("%-10s %11s %11s %11s %9s %9s %9s %11s\n", "type", "Mf/s @32", "Mf/s @512", "plain @512",
              "x @32", "x @512", "32/512", "max diff");
  const char* names[8] = {"Hard", "Medium", "Vintage", "Soft", "Hard/R", "Medium/R", "Vintage/R", "Soft/R"};
  double smallTotal = 0, largeTotal = 0, plainTotal = 0, worstAll = 0, worstRatio = 1e30, worstGain = 1e30;
  {
    // Warm-up, untimed: the processor's clock settles before the first type is measured.
    TCompressor c;
    std::vector<float> out(in.size());
    const auto t0 = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - t0).count() < 0.3)
      reference::RenderBlock(c, in.data(), out.data(), static_cast<int32_t>(std::min<size_t>(in.size() / 2, 44100)));
  }
  for (int32_t type = 0; type < 8; ++type) {
    // -20 dB, 4 : 1, +6 dB, 5 ms, 150 ms: working all the time, the guard now and then.
    const int32_t p[kParamCount] = {-200, 40, 60, 50, 150, type};
    auto fast = [&](const float* s, float* d, int32_t n, int32_t b) {
      TCompressor c;
      c.SetFusedArithmetic(fused);
      Configure(c, p);
      for (int32_t pos = 0; pos < n; pos += b) c.Render(s + 2 * pos, d + 2 * pos, std::min(b, n - pos));
    };
    const TRun atSmall = Time(in, small, reps, fast);
    const TRun atLarge = Time(in, large, reps, fast);
    const TRun plain = Time(in, large, reps, [&](const float* s, float* d, int32_t n, int32_t b) {
      TCompressor c;
      Configure(c, p);
      for (int32_t pos = 0; pos < n; pos += b)
        reference::RenderBlock(c, s + 2 * pos, d + 2 * pos, std::min(b, n - pos));
    });
    const double worst = std::max(MaxDiff(atSmall.Out, plain.Out), MaxDiff(atLarge.Out, plain.Out));
    worstAll = std::max(worstAll, worst);
    smallTotal += atSmall.Seconds;
    largeTotal += atLarge.Seconds;
    plainTotal += plain.Seconds;
    worstRatio = std::min(worstRatio, atLarge.Seconds / atSmall.Seconds);
    worstGain = std::min(worstGain, plain.Seconds / atLarge.Seconds);
    std::printf("%-10s %11.2f %11.2f %11.2f %8.2fx %8.2fx %8.0f%% %11.3g\n", names[type],
                frames / atSmall.Seconds / 1e6, frames / atLarge.Seconds / 1e6, frames / plain.Seconds / 1e6,
                plain.Seconds / atSmall.Seconds, plain.Seconds / atLarge.Seconds,
                100 * atLarge.Seconds / atSmall.Seconds, worst);
  }
  std::printf("%-10s %11.2f %11.2f %11.2f %8.2fx %8.2fx %8.0f%% %11.3g\n", "all types", 8 * frames / smallTotal / 1e6,
              8 * frames / largeTotal / 1e6, 8 * frames / plainTotal / 1e6, plainTotal / smallTotal,
              plainTotal / largeTotal, 100 * largeTotal / smallTotal, worstAll);
  std::printf("slowest type at 512: %.2fx the plain loop; worst 32/512 ratio: %.0f%%   (aims: 7x, 70%%, difference <= 1e-6)\n",
              worstGain, 100 * worstRatio);
  if (worstAll > 1e-6) {
    std::printf("FAILED: the outputs differ by more than 1e-6\n");
    return 1;
  }
  return 0;
}

// The compressor's render against the plain extended-precision loop: frames per
// second of both on generated material, for every type, and the largest difference
// of their outputs (which must stay within 1e-6; the program fails otherwise). Speed
// figures are printed, never judged: the aim is at least 7 times the baseline.
//
//   compressor_bench [--quick]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int32_t rate = 44100;
  const double seconds = quick ? 1.0 : 20.0;
  const int reps = quick ? 1 : 3;
  const int32_t block = 512;
  const std::vector<float> in = vantorhost::GenerateGroove(rate, seconds);
  const double frames = static_cast<double>(in.size() / 2);
  std::printf("compressor render vs plain extended-precision loop: %.0f s of generated stereo at %d Hz, blocks of %d\n",
              seconds, rate, block);
  std::printf("%-10s %14s %14s %9s %12s\n", "type", "render Mf/s", "baseline Mf/s", "speed-up", "max diff");
  const char* names[8] = {"Hard", "Medium", "Vintage", "Soft", "Hard/R", "Medium/R", "Vintage/R", "Soft/R"};
  double fastTotal = 0, plainTotal = 0, worstAll = 0;
  for (int32_t type = 0; type < 8; ++type) {
    // -20 dB, 4 : 1, +6 dB, 5 ms, 150 ms: working all the time, the guard now and then.
    const int32_t p[kParamCount] = {-200, 40, 60, 50, 150, type};
    const TRun fast = Time(in, block, reps, [&](const float* s, float* d, int32_t n, int32_t b) {
      TCompressor c;
      Configure(c, p);
      for (int32_t pos = 0; pos < n; pos += b) c.Render(s + 2 * pos, d + 2 * pos, std::min(b, n - pos));
    });
    const TRun plain = Time(in, block, reps, [&](const float* s, float* d, int32_t n, int32_t b) {
      TCompressor c;
      Configure(c, p);
      for (int32_t pos = 0; pos < n; pos += b)
        reference::RenderBlock(c, s + 2 * pos, d + 2 * pos, std::min(b, n - pos));
    });
    double worst = 0;
    for (size_t i = 0; i < in.size(); ++i)
      worst = std::max(worst, std::fabs(static_cast<double>(fast.Out[i]) - plain.Out[i]));
    worstAll = std::max(worstAll, worst);
    fastTotal += fast.Seconds;
    plainTotal += plain.Seconds;
    std::printf("%-10s %14.2f %14.2f %8.2fx %12.3g\n", names[type], frames / fast.Seconds / 1e6,
                frames / plain.Seconds / 1e6, plain.Seconds / fast.Seconds, worst);
  }
  std::printf("%-10s %14.2f %14.2f %8.2fx %12.3g   (aim: 7x, difference <= 1e-6)\n", "all types",
              8 * frames / fastTotal / 1e6, 8 * frames / plainTotal / 1e6, plainTotal / fastTotal, worstAll);
  if (worstAll > 1e-6) {
    std::printf("FAILED: the outputs differ by more than 1e-6\n");
    return 1;
  }
  return 0;
}

// vantorhost bench: renders a standard signal through the plugin in blocks of several
// sizes and prints the speed for each.
#include <cstdio>

#include "host/HostAudio.h"
#include "host/Session.h"
#include "host/Signals.h"
#include "plugin/CompressorParams.h"

namespace vantorhost {
namespace {

int RunBench(TOptions& options) {
  double seconds = 10;
  const auto& args = options.Args;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == L"--seconds" && i + 1 < args.size()) {
      seconds = _wtof(args[++i].c_str());
      // Text that is no number gives 0 from _wtof and is refused here; the negated test refuses a
      // NaN as well.
      if (!(seconds > 0 && seconds <= 600)) return UsageError("--seconds must be above 0 and at most 600");
    } else {
      return UsageError("bench takes only --seconds S");
    }
  }
  const int32_t rate = 44100;
  const std::vector<float> signal = GenerateGroove(rate, seconds);
  TSession session;
  if (!session.Open(options)) return kExitFailure;
  TPlugCalls* plug = session.Create(1);
  if (!plug) return kExitFailure;
  // Settings that keep the compressor working: -20 dB, 4 : 1, +3 dB, 5 ms, 150 ms, Medium/R.
  const int32_t settings[vantor::kParamCount] = {-200, 40, 30, 50, 150, 5};
  // The raw values have differing scales: -200, 40, 30 and 50 are tenths (-20 dB, 4 : 1, +3 dB, 5
  // ms), while 150 is whole milliseconds.
  for (int32_t i = 0; i < vantor::kParamCount; ++i) Apply(*plug, {i, settings[i]});
  plug->Command(4, 0, rate);
  // The signal is interleaved stereo, so half the vector's size is the frame count.
  const double duration = static_cast<double>(signal.size() / 2) / rate;
  std::printf("%.1f s of generated stereo material at %d Hz, -20 dB 4:1 Medium/R\n", duration, rate);
  std::vector<float> out;
  for (int32_t block : {32, 64, 256, 1024, 4096}) {
    // The shortest of three runs counts, as other load on the machine tends to lengthen a run.
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
      plug->Command(2, 0, 0);
      best = std::min(best, RenderStereo(*plug, signal, block, 0, false, out));
    }
    const double fps = best > 0 ? static_cast<double>(signal.size() / 2) / best : 0;
    // The last figure is the speed over the sample rate: 4.41 M frames/s at 44100 Hz print as
    // 100x.
    std::printf("block %5d: %7.2f M frames/s  %6.0fx realtime\n", block, fps / 1e6, fps / rate);
  }
  return kExitOk;
}

TCommandRegistration reg({"bench", "bench [--seconds S]", "render a standard signal in blocks of 32 to 4096 frames and print the speed", &RunBench});

}  // namespace
}  // namespace vantorhost

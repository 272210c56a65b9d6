// vantorhost generate: writes the generated test material as a WAV file, of any length.
#include <cstdio>

#include "host/Commands.h"
#include "host/HostAudio.h"
#include "host/Signals.h"
#include "host/Wav.h"

namespace vantorhost {
namespace {

int RunGenerate(TOptions& options) {
  const auto& args = options.Args;
  std::wstring out;
  double seconds = 8;
  int32_t rate = 44100;
  TWavOutput format = TWavOutput::Pcm24;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& s = args[i];
    // An option given last, without its value, matches none of the three option branches and ends
    // at the usage message, as does a second file name.
    const bool hasValue = i + 1 < args.size();
    if (s == L"--seconds" && hasValue) {
      seconds = _wtof(args[++i].c_str());
      if (!(seconds > 0 && seconds <= 3600)) return UsageError("--seconds must be above 0 and at most 3600");
    } else if (s == L"--rate" && hasValue) {
      rate = _wtoi(args[++i].c_str());
      // _wtoi gives 0 for text that is no number, so the range test refuses that too.
      if (rate < 8000 || rate > 384000) return UsageError("--rate must be 8000 to 384000 Hz");
    } else if (s == L"--format" && hasValue) {
      if (!ParseWavOutput(Narrow(args[++i]), format)) return UsageError("--format must be f32, s16 or s24");
    } else if (s.rfind(L"--", 0) == 0 || !out.empty()) {
      return UsageError("usage: vantorhost generate OUT.wav [--seconds S] [--rate HZ] [--format f32|s16|s24]");
    } else {
      out = s;
    }
  }
  if (out.empty()) return UsageError("generate needs an output file");
  // Made and written in pieces: an hour of material needs no more memory than a second.
  TGrooveGenerator groove(rate, seconds);
  // The header goes out before the first sample, so the frame count has to come from the generator
  // beforehand and match what Next delivers.
  const TWavShape shape{rate, 2, format, static_cast<uint64_t>(groove.Frames())};
  std::vector<uint8_t> bytes;
  std::string error;
  TAtomicFiles files;
  if (!WavHeaderBytes(shape, bytes, error)) return Fail(error);
  if (!files.Add(out, error) || !files.Write(0, bytes.data(), bytes.size(), error)) return Fail(error);
  // Room for 32768 stereo frames; a full piece in s24 makes 65536 samples of 3 bytes, 196608
  // bytes.
  std::vector<float> piece(2 * 32768);
  // Next returns the number of frames it made, and 0 ends the loop. A piece may be shorter than
  // the buffer, so 2 * n gives the sample count.
  while (size_t n = groove.Next(piece.data(), piece.size() / 2)) {
    bytes.clear();
    EncodeWavSamples(format, piece.data(), 2 * n, bytes);
    if (!files.Write(0, bytes.data(), bytes.size(), error)) return Fail(error);
  }
  const uint8_t pad = 0;
  if (((shape.Frames * 2 * WavBytesPerSample(format)) & 1) && !files.Write(0, &pad, 1, error)) return Fail(error);
  // Each write error returns before this point, so Commit is reached only with all pieces written.
  if (!files.Commit(error)) return Fail(error);
  std::printf("%s: %.2f s stereo %d Hz (%s)\n", Narrow(out).c_str(), seconds, rate, WavOutputName(format));
  return kExitOk;
}

TCommandRegistration reg({"generate", "generate OUT.wav [--seconds S] [--rate HZ] [--format f32|s16|s24]",
                          "write generated test material (a groove with soft and loud parts)", &RunGenerate});

}  // namespace
}  // namespace vantorhost

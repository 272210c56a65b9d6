// vantorhost process: puts a WAV file through the plugin as a workstation would, and
// writes the result.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/HostAudio.h"
#include "host/Session.h"
#include "host/Wav.h"
#include "plugin/CompressorParams.h"

namespace vantorhost {
namespace {

constexpr const char* kUsage =
    "process IN.wav OUT.wav [--set NAME=VALUE]... [--raw INDEX=VALUE]... [--state FILE] [--save-state FILE] "
    "[--block FRAMES] [--format f32|s16|s24] [--no-latency-compensation]";

struct TProcessArgs {
  std::wstring In, Out, State, SaveState;
  std::vector<std::pair<bool, std::string>> Settings;  // (raw?, text) in command-line order
  int32_t Block = 512;
  TWavOutput Format = TWavOutput::Float32;
  bool Compensate = true;
};

int ParseArgs(const TOptions& options, TProcessArgs& a) {
  std::vector<std::wstring> positional;
  const auto& args = options.Args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& s = args[i];
    auto value = [&](std::wstring& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::wstring v;
    if (s == L"--set" || s == L"--raw") {
      if (!value(v)) return UsageError(Narrow(s) + " needs a value");
      a.Settings.push_back({s == L"--raw", Narrow(v)});
    } else if (s == L"--state") {
      if (!value(a.State)) return UsageError("--state needs a file");
    } else if (s == L"--save-state") {
      if (!value(a.SaveState)) return UsageError("--save-state needs a file");
    } else if (s == L"--block") {
      if (!value(v)) return UsageError("--block needs a frame count");
      wchar_t* end = nullptr;
      const long n = wcstol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 1 || n > 65536) return UsageError("--block must be 1 to 65536 frames");
      a.Block = static_cast<int32_t>(n);
    } else if (s == L"--format") {
      if (!value(v) || !ParseWavOutput(Narrow(v), a.Format)) return UsageError("--format must be f32, s16 or s24");
    } else if (s == L"--no-latency-compensation") {
      a.Compensate = false;
    } else if (s.rfind(L"--", 0) == 0) {
      return UsageError("unknown option " + Narrow(s));
    } else {
      positional.push_back(s);
    }
  }
  if (positional.size() != 2) return UsageError(std::string("usage: vantorhost ") + kUsage);
  a.In = positional[0];
  a.Out = positional[1];
  return kExitOk;
}

// The deepest gain reduction: over 10 ms windows where the input is above -60 dBFS,
// the largest drop of the output's level below the input's, beyond the output gain.
double DeepestReduction(const std::vector<float>& in, const std::vector<float>& out, size_t shift,
                        int32_t rate, double makeupDb) {
  const size_t frames = in.size() / 2;
  const size_t window = std::max<size_t>(1, static_cast<size_t>(rate) / 100);
  double deepest = 0;
  for (size_t start = 0; start + window <= frames; start += window) {
    if (start + shift + window > frames) break;
    double ein = 0, eout = 0;
    for (size_t f = start; f < start + window; ++f) {
      ein += in[2 * f] * in[2 * f] + in[2 * f + 1] * in[2 * f + 1];
      const size_t g = f + shift;
      eout += static_cast<double>(out[2 * g]) * out[2 * g] + static_cast<double>(out[2 * g + 1]) * out[2 * g + 1];
    }
    if (ein < 2 * window * 1e-6) continue;  // -60 dBFS
    const double db = 10 * std::log10(std::max(eout, 1e-30) / ein) - makeupDb;
    deepest = std::min(deepest, db);
  }
  return -deepest;
}

int RunProcess(TOptions& options) {
  TProcessArgs a;
  if (int rc = ParseArgs(options, a)) return rc;

  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(a.In, bytes, error)) return Fail(error);
  TAudio input;
  TWavInfo info;
  if (!ReadWav(bytes.data(), bytes.size(), input, error, &info)) return Fail(Narrow(a.In) + ": " + error);
  bytes.clear();
  std::vector<uint8_t> stateBytes;
  if (!a.State.empty() && !ReadFileBytes(a.State, stateBytes, error)) return Fail(error);

  TSession session;
  if (!session.Open(options)) return kExitFailure;
  TPlugCalls* plug = session.Create(1);
  if (!plug) return kExitFailure;

  // A saved state first, then the settings in their order, then the file's rate and a
  // reset so that the coefficients follow it.
  if (!a.State.empty() && !LoadState(*plug, stateBytes, error)) return Fail(error);
  for (const auto& [raw, text] : a.Settings) {
    TSetting s;
    if (!(raw ? ParseRaw(text, s, error) : ParseSet(*plug, text, s, error))) return UsageError(error);
    Apply(*plug, s);
  }
  plug->Command(4, 0, input.SampleRate);
  plug->Command(2, 0, 0);
  const auto lat = session.Host.Latency.find(1);
  const int32_t latency = lat == session.Host.Latency.end() ? 0 : lat->second;

  // The plugin is stereo: a mono file feeds both channels and gives back the left.
  const size_t frames = input.Frames();
  std::vector<float> stereo(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    stereo[2 * f] = input.Samples[f * input.Channels];
    stereo[2 * f + 1] = input.Samples[f * input.Channels + (input.Channels > 1 ? 1 : 0)];
  }
  std::vector<float> rendered;
  const double seconds = RenderStereo(*plug, stereo, a.Block, latency, a.Compensate, rendered);

  TAudio output;
  output.SampleRate = input.SampleRate;
  output.Channels = input.Channels;
  output.Samples.resize(frames * input.Channels);
  for (size_t f = 0; f < frames; ++f)
    for (int32_t c = 0; c < input.Channels; ++c) output.Samples[f * input.Channels + c] = rendered[2 * f + c];

  std::vector<TPendingFile> files(1);
  files[0].Path = a.Out;
  if (!WriteWav(output, a.Format, files[0].Bytes, error)) return Fail(Narrow(a.Out) + ": " + error);
  if (!a.SaveState.empty()) {
    files.push_back({a.SaveState, {}});
    if (!SaveState(*plug, files.back().Bytes, error)) return Fail(error);
  }
  if (!WriteFilesAtomically(files, error)) return Fail(error);

  float peakIn = 0, peakOut = 0;
  for (float x : input.Samples) peakIn = std::max(peakIn, std::fabs(x));
  for (float x : output.Samples) peakOut = std::max(peakOut, std::fabs(x));
  const double makeupDb = plug->Param(vantor::piGain, 0, vantor::PF_GetValue) / 10.0;
  const double reduction =
      DeepestReduction(stereo, rendered, a.Compensate ? 0 : static_cast<size_t>(latency), input.SampleRate, makeupDb);
  const double duration = static_cast<double>(frames) / input.SampleRate;
  char speed[32];
  if (seconds > 0)
    std::snprintf(speed, sizeof speed, "%.0fx realtime", duration / seconds);
  else
    std::snprintf(speed, sizeof speed, "instant");
  std::printf("%s: %.2f s %s %d Hz (%s), peak in %s dBFS, peak out %s dBFS, max gain reduction %.1f dB, %s -> %s (%s)\n",
              Narrow(a.In).c_str(), duration, input.Channels == 1 ? "mono" : "stereo", input.SampleRate,
              WavEncodingName(info.Encoding), DbText(peakIn).c_str(), DbText(peakOut).c_str(), reduction, speed,
              Narrow(a.Out).c_str(), WavOutputName(a.Format));
  return kExitOk;
}

TCommandRegistration reg({"process", kUsage, "put a WAV file through the plugin and write the result", &RunProcess});

}  // namespace
}  // namespace vantorhost

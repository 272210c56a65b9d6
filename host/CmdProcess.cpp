// vantorhost process: puts a WAV file through the plugin as a workstation would, and
// writes the result.
//
// The file streams through in pieces: read, decoded, rendered in host blocks and
// written to a temporary file, so memory stays the same for a file of seconds and one
// of hours. The summary's figures (peaks, deepest gain reduction) are gathered on the
// way; the output and the saved state replace their targets only at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "host/HostAudio.h"
#include "host/Progress.h"
#include "host/Session.h"
#include "host/Wav.h"
#include "plugin/CompressorParams.h"

namespace vantorhost {
namespace {

constexpr const char* kUsage =
    "process IN.wav OUT.wav [--set NAME=VALUE]... [--raw INDEX=VALUE]... [--state FILE] [--save-state FILE] "
    "[--block FRAMES] [--format f32|s16|s24] [--no-latency-compensation] [--progress] [--memory]";

struct TProcessArgs {
  std::wstring In, Out, State, SaveState;
  TSettingTexts Settings;
  int32_t Block = 512;
  TWavOutput Format = TWavOutput::Float32;
  bool Compensate = true;
  bool Progress = false;
  bool Memory = false;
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
    } else if (s == L"--progress") {
      a.Progress = true;
    } else if (s == L"--memory") {
      a.Memory = true;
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
// Output window k starts `shift` frames after input window k. Frames arrive in order,
// the input ahead of the output; only the windows still waiting for their output are
// kept.
class TReductionMeter {
 public:
  TReductionMeter(uint64_t shift, int32_t rate, double makeupDb)
      : skip_(shift),
        window_(std::max<size_t>(1, static_cast<size_t>(rate) / 100)),
        inLeft_(window_),
        outLeft_(window_),
        makeupDb_(makeupDb) {}

  void Input(const float* in, size_t frames) {
    for (size_t k = 0; k < frames; ++k, in += 2) {
      ein_ += in[0] * in[0] + in[1] * in[1];
      if (--inLeft_ == 0) {
        pending_.push_back(ein_);
        ein_ = 0;
        inLeft_ = window_;
      }
    }
  }
  void Output(const float* out, size_t frames) {
    for (size_t k = 0; k < frames; ++k, out += 2) {
      if (skip_ > 0) {
        --skip_;
        continue;
      }
      eout_ += static_cast<double>(out[0]) * out[0] + static_cast<double>(out[1]) * out[1];
      if (--outLeft_ > 0) continue;
      outLeft_ = window_;
      const double ein = pending_.front();
      pending_.pop_front();
      const double eout = eout_;
      eout_ = 0;
      if (ein < 2 * window_ * 1e-6) continue;  // -60 dBFS
      const double db = 10 * std::log10(std::max(eout, 1e-30) / ein) - makeupDb_;
      deepest_ = std::min(deepest_, db);
    }
  }
  // In dB, 0 or more.
  double Deepest() const { return -deepest_; }

 private:
  uint64_t skip_;
  size_t window_, inLeft_, outLeft_;
  double makeupDb_;
  double ein_ = 0, eout_ = 0;
  std::deque<double> pending_;
  double deepest_ = 0;
};

// Rendered frames to the output file: the latency's lead dropped, the file's channels
// kept, encoded and written in large pieces.
class TOutputStream {
 public:
  TOutputStream(TAtomicFiles& files, TWavOutput format, int32_t channels, uint64_t lead, TReductionMeter& meter)
      : files_(files), format_(format), channels_(channels), lead_(lead), meter_(meter) {
    bytes_.reserve(kFlushBytes + 65536 * 8);
  }
  bool Take(const float* frames, size_t count, std::string& error) {
    const size_t drop = static_cast<size_t>(std::min<uint64_t>(lead_, count));
    lead_ -= drop;
    frames += 2 * drop;
    count -= drop;
    meter_.Output(frames, count);
    samples_.resize(count * static_cast<size_t>(channels_));
    for (size_t k = 0; k < count; ++k)
      for (int32_t c = 0; c < channels_; ++c) {
        const float x = frames[2 * k + c];
        peak_ = std::max(peak_, std::fabs(x));
        samples_[k * channels_ + c] = x;
      }
    EncodeWavSamples(format_, samples_.data(), samples_.size(), bytes_);
    return bytes_.size() < kFlushBytes || Flush(error);
  }
  bool Flush(std::string& error) {
    if (!files_.Write(0, bytes_.data(), bytes_.size(), error)) return false;
    bytes_.clear();
    return true;
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  float Peak() const { return peak_; }

 private:
  static constexpr size_t kFlushBytes = 1 << 20;
  TAtomicFiles& files_;
  TWavOutput format_;
  int32_t channels_;
  uint64_t lead_;
  TReductionMeter& meter_;
  std::vector<float> samples_;
  std::vector<uint8_t> bytes_;
  float peak_ = 0;
};

// Frames through the instance in host blocks, as RenderStereo cuts them: the block
// boundaries fall at multiples of the block size from the first frame on, the
// latency's silence included. Each rendered block goes to the output stream.
class TBlockRenderer {
 public:
  TBlockRenderer(const TPlugCalls& plug, int32_t block, TOutputStream& output)
      : plug_(plug), block_(static_cast<size_t>(block)), in_(block_ * 2), out_(block_ * 2), output_(output) {
    QueryPerformanceFrequency(&freq_);
  }
  // Interleaved stereo frames; null for silence.
  bool Push(const float* frames, size_t count, std::string& error) {
    while (count > 0) {
      const size_t n = std::min(count, block_ - fill_);
      if (frames) {
        std::copy(frames, frames + 2 * n, in_.begin() + static_cast<ptrdiff_t>(2 * fill_));
        frames += 2 * n;
      } else {
        std::fill(in_.begin() + static_cast<ptrdiff_t>(2 * fill_), in_.begin() + static_cast<ptrdiff_t>(2 * (fill_ + n)),
                  0.0f);
      }
      fill_ += n;
      count -= n;
      if (fill_ == block_ && !Flush(error)) return false;
    }
    return true;
  }
  // What is left, as one shorter block.
  bool Flush(std::string& error) {
    if (fill_ == 0) return true;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    plug_.Render(in_.data(), out_.data(), static_cast<int32_t>(fill_));
    QueryPerformanceCounter(&t1);
    ticks_ += t1.QuadPart - t0.QuadPart;
    const size_t n = fill_;
    fill_ = 0;
    return output_.Take(out_.data(), n, error);
  }
  double Seconds() const { return static_cast<double>(ticks_) / static_cast<double>(freq_.QuadPart); }

 private:
  const TPlugCalls& plug_;
  size_t block_;
  std::vector<float> in_, out_;
  TOutputStream& output_;
  size_t fill_ = 0;
  LARGE_INTEGER freq_;
  LONGLONG ticks_ = 0;
};

int RunProcess(TOptions& options) {
  TProcessArgs a;
  if (int rc = ParseArgs(options, a)) return rc;

  std::string error;
  TFileSource source;
  TWavLayout layout;
  if (int rc = OpenWavInput(a.In, source, layout)) return rc;

  // A saved state first, then the settings in their order, then the file's rate and a
  // reset so that the coefficients follow it.
  TSession session;
  TPlugCalls* plug = nullptr;
  if (int rc = session.OpenWithSettings(options, a.State, a.Settings, plug)) return rc;
  plug->Command(4, 0, layout.SampleRate);
  plug->Command(2, 0, 0);
  const auto lat = session.Host.Latency.find(1);
  const int32_t latency = lat == session.Host.Latency.end() ? 0 : lat->second;

  const uint64_t frames = layout.Frames;
  const size_t channels = static_cast<size_t>(layout.Channels);
  const uint64_t lead = a.Compensate && latency > 0 ? static_cast<uint64_t>(latency) : 0;
  TAtomicFiles files;
  if (!files.Add(a.Out, error)) return Fail(error);
  std::vector<uint8_t> header;
  const TWavShape shape{layout.SampleRate, layout.Channels, a.Format, frames};
  if (!WavHeaderBytes(shape, header, error)) return Fail(Narrow(a.Out) + ": " + error);
  if (!files.Write(0, header.data(), header.size(), error)) return Fail(error);

  const double makeupDb = plug->Param(vantor::piGain, 0, vantor::PF_GetValue) / 10.0;
  TReductionMeter meter(a.Compensate ? 0 : static_cast<uint64_t>(latency), layout.SampleRate, makeupDb);
  TOutputStream output(files, a.Format, layout.Channels, lead, meter);
  TBlockRenderer renderer(*plug, a.Block, output);
  TProgressLine progress("processing", a.Progress);

  // The file in pieces: decoded, made stereo, rendered, written.
  TPieceReader reader(source, layout);
  float peakIn = 0;
  for (size_t n = 0;;) {
    if (!reader.Next(n, error)) return Fail(Narrow(a.In) + ": " + error);
    if (n == 0) break;
    const float* samples = reader.Samples();
    for (size_t i = 0; i < n * channels; ++i) peakIn = std::max(peakIn, std::fabs(samples[i]));
    meter.Input(reader.Stereo(), n);
    if (!renderer.Push(reader.Stereo(), n, error)) return Fail(error);
    progress.Update(reader.Done(), frames);
  }
  // The latency's silence pushes the last frames out.
  if (!renderer.Push(nullptr, static_cast<size_t>(lead), error) || !renderer.Flush(error)) return Fail(error);
  if ((frames * channels * WavBytesPerSample(a.Format)) & 1) output.Bytes().push_back(0);
  if (!output.Flush(error)) return Fail(error);

  if (!a.SaveState.empty()) {
    std::vector<uint8_t> state;
    if (!SaveState(*plug, state, error)) return Fail(error);
    if (!files.Add(a.SaveState, error) || !files.Write(1, state.data(), state.size(), error)) return Fail(error);
  }
  // The input may be the output's own target.
  source.Close();
  if (!files.Commit(error)) return Fail(error);
  progress.Finish();

  const double reduction = meter.Deepest();
  const double duration = static_cast<double>(frames) / layout.SampleRate;
  const double seconds = renderer.Seconds();
  char speed[32];
  if (seconds > 0)
    std::snprintf(speed, sizeof speed, "%.0fx realtime", duration / seconds);
  else
    std::snprintf(speed, sizeof speed, "instant");
  std::printf("%s: %.2f s %s %d Hz (%s), peak in %s dBFS, peak out %s dBFS, max gain reduction %.1f dB, %s -> %s (%s)\n",
              Narrow(a.In).c_str(), duration, channels == 1 ? "mono" : "stereo", layout.SampleRate,
              WavEncodingName(layout.Info.Encoding), DbText(peakIn).c_str(), DbText(output.Peak()).c_str(), reduction,
              speed, Narrow(a.Out).c_str(), WavOutputName(a.Format));
  if (a.Memory) {
    TPeakMemory memory;
    if (MeasurePeakMemory(memory))
      std::fprintf(stderr, "peak memory: working set %.1f MiB, committed %.1f MiB\n", memory.WorkingSet / 1048576.0,
                   memory.Committed / 1048576.0);
  }
  return kExitOk;
}

constexpr const char* kDetails =
    "\n"
    "Reads PCM 8/16/24/32-bit, IEEE float 32/64-bit and WAVE_FORMAT_EXTENSIBLE files, mono or\n"
    "stereo, and writes the same channels at the same rate (default format: f32). The file's\n"
    "rate reaches the plugin, then a reset. The output lines up with the input: the plugin's\n"
    "latency is compensated unless --no-latency-compensation is given. The output (and the\n"
    "--save-state file) are written through temporary files; on failure nothing is left.\n"
    "Files of any length stream through in constant memory; RF64 files are read, and\n"
    "an output past 4 GiB is written as RF64.\n"
    "\n"
    "  --set NAME=VALUE   Threshold dB, Ratio (4, 4:1), Gain dB, Attack ms, Release ms,\n"
    "                     Type (Hard, Medium, Vintage, Soft, Hard/R ... Soft/R, or 0 to 7);\n"
    "                     names in any case, values inside the knob's range\n"
    "  --raw INDEX=VALUE  a raw parameter value, stored as given (tenths of dB, ratio x 10, ...)\n"
    "  --state FILE       a 32-byte saved state, loaded before --set and --raw\n"
    "  --save-state FILE  the plugin's state after the settings\n"
    "  --block FRAMES     host block size, 1 to 65536 (default 512)\n"
    "  --progress         a progress line on standard error (shown by itself on a\n"
    "                     terminal once processing takes more than a second)\n"
    "  --memory           the process's peak memory on standard error at the end\n";

TCommandRegistration reg({"process", kUsage, "put a WAV file through the plugin and write the result", &RunProcess,
                          kDetails});

}  // namespace
}  // namespace vantorhost

// vantorhost plot: a picture of what the compressor does with the current settings,
// its static curve and, given a sound, its levels and gain reduction over time.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "graphics/QuickFont.h"
#include "host/HostAudio.h"
#include "host/PlotData.h"
#include "host/PlotPicture.h"
#include "host/Progress.h"
#include "host/Session.h"
#include "host/Wav.h"
#include "plugin/CompressorParams.h"
#include "tools/png_out/PngOut.h"
#include "vcl/SysInit.h"

namespace vantorhost {
namespace {

constexpr const char* kUsage =
    "plot OUT.png [--set NAME=VALUE]... [--raw INDEX=VALUE]... [--state FILE] [--progress] [IN.wav]";

// An empty In means that no sound was given; only the static curve is drawn then.
struct TPlotArgs {
  std::wstring Out, In, State;
  TSettingTexts Settings;
  bool Progress = false;
};

// Returns kExitOk to go on, or the result of the usage error; the caller continues only on zero.
int ParseArgs(const TOptions& options, TPlotArgs& a) {
  std::vector<std::wstring> positional;
  const auto& args = options.Args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& s = args[i];
    if (s == L"--set" || s == L"--raw") {
      if (i + 1 >= args.size()) return UsageError(Narrow(s) + " needs a value");
      // The flag marks a setting by raw index. Both kinds share one list, so they keep the order
      // of the command line.
      a.Settings.push_back({s == L"--raw", Narrow(args[++i])});
    } else if (s == L"--state") {
      if (i + 1 >= args.size()) return UsageError("--state needs a file");
      a.State = args[++i];
    } else if (s == L"--progress") {
      a.Progress = true;
    } else if (s.rfind(L"--", 0) == 0) {
      return UsageError("unknown option " + Narrow(s));
    } else {
      positional.push_back(s);
    }
  }
  // The first free argument is the picture and the second, if there is one, the sound; options may
  // stand between them.
  if (positional.empty() || positional.size() > 2) return UsageError(std::string("usage: vantorhost ") + kUsage);
  a.Out = positional[0];
  if (positional.size() == 2) a.In = positional[1];
  return kExitOk;
}

// The toolkit's units for the time of the drawing, with the font cache library.
class TUnitsScope {
 public:
  // Paired with the destructor, so that each return after the scope begins finalizes the units
  // again.
  TUnitsScope() { vcl::InitializeUnits(); }
  ~TUnitsScope() { vcl::FinalizeUnits(); }
  TUnitsScope(const TUnitsScope&) = delete;
  TUnitsScope& operator=(const TUnitsScope&) = delete;
};

// The callback is a plain function without a context argument, so the text is left here for
// RunPlot to put into its error.
std::string missingLibrary;
void RecordLibraryMessage(const wchar_t* text, const wchar_t*) { missingLibrary = Narrow(text); }

// Through a temporary file beside the target, renamed over it when complete.
bool WritePng(const std::wstring& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height,
              std::string& error) {
  // The same folder keeps the rename on one volume, and the process ID keeps two runs with the
  // same target apart: out.png in process 1234 goes through out.png.1234.tmp.
  const std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  if (!pngout::WriteRgb(Narrow(temp), pixels.data(), width, height)) {
    DeleteFileW(temp.c_str());
    error = Narrow(path) + ": cannot be written";
    return false;
  }
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    error = Narrow(path) + ": cannot be written";
    return false;
  }
  return true;
}

// The sound through the compressor core, piece by piece, into the trace.
bool TraceSound(TFileSource& source, const TWavLayout& layout, TLevelTrace& trace, bool forceProgress,
                const std::wstring& path, std::string& error) {
  TPieceReader reader(source, layout);
  TProgressLine progress("plotting", forceProgress);
  for (size_t n = 0;;) {
    if (!reader.Next(n, error)) {
      error = Narrow(path) + ": " + error;
      return false;
    }
    // A piece of 0 frames is the end of the sound; a read error has already returned above.
    if (n == 0) break;
    trace.Push(reader.Stereo(), n);
    progress.Update(reader.Done(), layout.Frames);
  }
  // Reached only when all pieces went in; after a read error the trace is left unfinished and the
  // caller gives up.
  trace.Finish();
  progress.Finish();
  return true;
}

// Opens the sound before the plugin, so that an unusable file ends the command first. The curve
// and the trace are both computed from the same raw values, and the drawing toolkit is started
// last, once the data for the picture is ready.
int RunPlot(TOptions& options) {
  TPlotArgs a;
  if (int rc = ParseArgs(options, a)) return rc;
  std::string error;
  TFileSource source;
  TWavLayout layout;
  if (!a.In.empty())
    if (int rc = OpenWavInput(a.In, source, layout)) return rc;

  // The settings go through the plugin, as in process; the core then takes the raw
  // values the plugin holds.
  TSession session;
  TPlugCalls* plug = nullptr;
  if (int rc = session.OpenWithSettings(options, a.State, a.Settings, plug)) return rc;
  int32_t raw[vantor::kParamCount];
  std::wstring settings;
  for (int32_t i = 0; i < vantor::kParamCount; ++i) {
    raw[i] = plug->Param(i, 0, vantor::PF_GetValue);
    std::string value = ValueTextOf(session.Host, *plug, i);
    while (!value.empty() && value.back() == ' ') value.pop_back();  // an empty unit leaves a space
    // Four spaces separate the entries, with none before the first.
    settings += (i ? L"    " : L"") + Widen(StripCaretCodes(plug->Name(i)) + " " + value);
  }

  TPlotLabels labels;
  labels.Settings = settings;
  labels.SampleRate = a.In.empty() ? 44100 : layout.SampleRate;
  // The first raw value is in tenths of a dB, so -200 goes in as -20.0 when the curve's lower end
  // is chosen.
  const TStaticCurve curve = MeasureStaticCurve(raw, labels.SampleRate, TPlotPicture::CurveFloorDb(raw[0] / 10.0),
                                                TPlotPicture::kCurveTopDb, 0.25);
  // Stays null without a sound; Draw is then given a null pointer, and the closing message leaves
  // out the levels.
  std::unique_ptr<TLevelTrace> trace;
  if (!a.In.empty()) {
    labels.Sound = a.In;
    trace = std::make_unique<TLevelTrace>(raw, layout.SampleRate, layout.Frames, TPlotPicture::kTraceWidth);
    if (!TraceSound(source, layout, *trace, a.Progress, a.In, error)) return Fail(error);
  }

  // Comes before the font cache is loaded and lives until the function returns, so the units
  // outlast the drawing.
  TUnitsScope units;
  // Installed before the load, so that a message raised during it ends up in missingLibrary; if
  // none came, a fixed text is reported.
  vantor::ShowLibraryMessage = &RecordLibraryMessage;
  if (!vantor::LoadFontCache())
    return Fail("cannot draw text: " + (missingLibrary.empty() ? std::string("no font cache library") : missingLibrary));
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  TPlotPicture::Draw(curve, trace.get(), labels, pixels, width, height);
  if (!WritePng(a.Out, pixels, width, height, error)) return Fail(error);
  // front() and back() need a curve with at least one point.
  std::printf("%s: %d x %d, static curve from %.0f to %.0f dBFS", Narrow(a.Out).c_str(), width, height,
              curve.Points.front().InDb, curve.Points.back().InDb);
  if (trace)
    std::printf(", levels and gain reduction of %s (%.2f s)", Narrow(a.In).c_str(),
                static_cast<double>(layout.Frames) / layout.SampleRate);
  std::printf("\n");
  return kExitOk;
}

constexpr const char* kDetails =
    "\n"
    "Draws the compressor's static curve for the settings (output level against input\n"
    "level of a steady tone, the knee shaded, the threshold marked) and, with a WAV file,\n"
    "beside it the input's and the output's peak level and the gain reduction over the\n"
    "file's length, as the compressor renders it. Settings as for process. The picture\n"
    "is written through a temporary file.\n";

TCommandRegistration reg({"plot", kUsage, "draw the static curve, and the levels of a WAV file, as a PNG", &RunPlot,
                          kDetails});

}  // namespace
}  // namespace vantorhost

// vantorhost snapshot: the editor of one instance shown in a host window and
// its picture taken as a workstation takes it (HandleCommand 35 into 24-bit
// bottom-up memory), written as PNG.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include "host/EditorHost.h"
#include "host/HostAudio.h"
#include "host/Session.h"
#include "plugin/CompressorParams.h"
#include "tools/png_out/PngOut.h"

namespace vantorhost {
namespace {

constexpr const char* kUsage =
    "snapshot OUT.png [--set NAME=VALUE]... [--raw INDEX=VALUE]... [--ppi N] "
    "[--hover KNOB] [--state FILE]";

struct TSnapshotArgs {
  std::wstring Out, State;
  TSettingTexts Settings;
  int Ppi = 0;
  std::string Hover;
};

int ParseArgs(const TOptions& options, TSnapshotArgs& a) {
  std::vector<std::wstring> positional;
  const auto& args = options.Args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& s = args[i];
    const bool hasValue = i + 1 < args.size();
    if (s == L"--set" || s == L"--raw") {
      if (!hasValue) return UsageError(Narrow(s) + " needs a value");
      a.Settings.push_back({s == L"--raw", Narrow(args[++i])});
    } else if (s == L"--state") {
      if (!hasValue) return UsageError("--state needs a file");
      a.State = args[++i];
    } else if (s == L"--ppi") {
      if (!hasValue) return UsageError("--ppi needs a number");
      const std::string v = Narrow(args[++i]);
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 96 || n > 384) return UsageError("--ppi takes 96 to 384, not " + v);
      a.Ppi = static_cast<int>(n);
    } else if (s == L"--hover") {
      if (!hasValue) return UsageError("--hover needs a knob's name");
      a.Hover = Narrow(args[++i]);
    } else if (s.rfind(L"--", 0) == 0) {
      return UsageError("unknown option " + Narrow(s));
    } else {
      positional.push_back(s);
    }
  }
  if (positional.size() != 1) return UsageError(std::string("usage: vantorhost ") + kUsage);
  a.Out = positional[0];
  return kExitOk;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The knob of a parameter named like `name` (its name without formatting
// codes), or -1.
int KnobIndex(const TPlugCalls& plug, const std::string& name) {
  for (int32_t i = 0; i < vantor::kParamCount; ++i)
    if (Lower(StripCaretCodes(plug.Name(i))) == Lower(name)) return i;
  return -1;
}

// The pointer rests over a knob: the centre of its design place, scaled as the editor is.
// The knob follows the real pointer (it ends its hover when the pointer is elsewhere), so
// the frame comes onto the screen and the pointer moves there; it goes back afterwards.
class THover {
 public:
  THover(HWND frame, HWND editor, int index) {
    GetCursorPos(&saved_);
    SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    RECT r{};
    GetWindowRect(editor, &r);
    const double scale = (r.right - r.left) / 500.0;
    const int x = static_cast<int>(((index % 3) * 165 + 7 + 23) * scale);
    const int y = static_cast<int>(((index / 3) * 50 + 8 + 20) * scale);
    SetCursorPos(r.left + x, r.top + y);
    SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  }
  ~THover() { SetCursorPos(saved_.x, saved_.y); }
  THover(const THover&) = delete;
  THover& operator=(const THover&) = delete;

 private:
  POINT saved_{};
};

// Through a temporary file beside the target, renamed over it when complete.
bool WritePicture(const std::wstring& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
  const std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  if (!pngout::WriteRgb(Narrow(temp), pixels.data(), width, height) ||
      !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

int RunSnapshot(TOptions& options) {
  TSnapshotArgs a;
  if (int rc = ParseArgs(options, a)) return rc;
  std::string error;
  std::vector<uint8_t> stateBytes;
  if (!a.State.empty() && !ReadFileBytes(a.State, stateBytes, error)) return Fail(error);

  // The settings are read when the library makes its first instance.
  std::unique_ptr<TPpiOverride> ppi;
  if (a.Ppi) {
    ppi = std::make_unique<TPpiOverride>(a.Ppi);
    if (!ppi->Active()) return Fail(ppi->Error);
  }
  TSession session;
  if (!session.Open(options)) return kExitFailure;
  TPlugCalls* plug = session.Create(1);
  if (ppi) ppi->Restore();
  if (!plug) return kExitFailure;
  int hover = -1;
  if (!a.Hover.empty() && (hover = KnobIndex(*plug, a.Hover)) < 0) return UsageError("no knob named " + a.Hover);
  if (int rc = LoadSettings(*plug, a.State.empty() ? nullptr : &stateBytes, a.Settings)) return rc;

  TEditorFrame frame(L"Vantor Compressor", false, false);
  if (!frame.ShowEditor(*plug)) return Fail("the plugin showed no editor");
  TDevHost::PumpMessages(50);
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  {
    std::unique_ptr<THover> over;
    if (hover >= 0) {
      over = std::make_unique<THover>(frame.Frame(), frame.EditorWindow(), hover);
      TDevHost::PumpMessages(800);  // the hover effect fades in over animation ticks (about half a second)
    }
    TDevHost::PumpMessages(50);
    pixels = TakeEditorSnapshot(*plug, width, height);
  }
  frame.HideEditor(*plug);
  if (pixels.empty()) return Fail("the plugin took no snapshot");
  if (!WritePicture(a.Out, pixels, width, height)) return Fail(Narrow(a.Out) + ": cannot be written");
  std::printf("%s: %d x %d editor snapshot%s\n", Narrow(a.Out).c_str(), width, height,
              hover >= 0 ? (", the pointer over " + StripCaretCodes(plug->Name(hover))).c_str() : "");
  return kExitOk;
}

constexpr const char* kDetails =
    "\n"
    "Creates an instance, shows its editor in a host window and takes its "
    "picture the\n"
    "way a workstation does (the snapshot request into 24-bit bottom-up "
    "memory). Settings\n"
    "as for process. --ppi N draws as on a display of N pixels per inch (the "
    "user's saved\n"
    "settings stay as they are); --hover KNOB rests the pointer over a knob "
    "(Threshold,\n"
    "Ratio, Gain, Attack, Release or Type). The picture is written through a "
    "temporary\n"
    "file.\n";

TCommandRegistration reg({"snapshot", kUsage, "take the editor's picture as a host does, as a PNG", &RunSnapshot,
                          kDetails});

}  // namespace
}  // namespace vantorhost
